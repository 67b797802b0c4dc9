// Fade overlays: `fadein` takes its object's picture from opaque to clear
// over `fadetime` seconds, `fadeout` from clear to opaque.
//
// A fade starts the first time its object is shown and runs only while the
// object is shown, so hiding it pauses the fade and showing it again carries
// on. Alpha is driven on and on without clamping (the renderer draws it
// clamped); red, green and blue are read back every frame, so a colour set
// elsewhere survives.
#pragma once

#include "platform/component.h"

namespace karakuri {

class Fade : public Component {
 public:
  // `rising` is true for fadeout (alpha goes up), false for fadein.
  Fade(const char* type_name, bool rising);

  Phase phase() const override { return Phase::Fade; }
  void start() override;
  void update() override;

  float fadetime = 1;  // length of the fade in seconds; must be above 0
  float time = 0;      // the fade clock

 private:
  bool rising_;
  SceneObject* image_ = nullptr;
};

}  // namespace karakuri
