/*
 * Alpha is the clock's share of fadetime: start() puts the clock at one end and update() moves it
 * by the frame time.
 */
#include "title/fade.h"

namespace karakuri {

Fade::Fade(const char* type_name, bool rising) : Component(type_name), rising_(rising) {
  declare("fadetime", fadetime);
  remember(time);
}

void Fade::start() {
  time = rising_ ? 0.0f : fadetime;
  image_ = &object();
}

void Fade::update() {
  time += rising_ ? frame_time() : -frame_time();
  Color c = image_->color();
  c.a = time / fadetime;
  image_->set_color(c);
}

}  // namespace karakuri
