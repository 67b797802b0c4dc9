// Runs karakuri-sim scripts: one command a line, '#' starts a comment.
//
//   scene NAME            load a scene by name (fresh controllers)
//   store-file PATH       use this SQLite store instead of an in-memory one
//   store-set KEY VALUE   write the store directly
//   press OBJECT.METHOD   call a bindable handler as its button would
//   click OBJECT          tap the centre of OBJECT where it is on screen now
//   tap X Y               tap a canvas point
//   wait SECONDS          advance simulated time frame by frame
//   frames N              advance N frames
//   print EXPR            print the value of EXPR
//   expect EXPR VALUE     fail unless EXPR prints VALUE
//
// Each print writes exactly one line to `out`; messages go to `err`.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine.h"

namespace karakuri {

class ScriptRunner {
 public:
  enum Status { Ok = 0, ExpectFailed = 1, BadInput = 2 };

  ScriptRunner(Engine& engine, std::ostream& out, std::ostream& err);
  ~ScriptRunner();

  // Called after every frame the script runs (the desktop game draws here).
  void set_after_frame(std::function<void()> hook) { after_frame_ = std::move(hook); }

  Status run(std::istream& script, const std::string& name);
  // The most frames one `wait` or `frames` line may run: by default 10
  // million (about two days of game time), past which a line is a typing
  // mistake rather than a test.
  void set_max_frames(long frames) { max_frames_ = frames; }
  Status run_line(const std::string& line, int number, const std::string& name);

  // The text EXPR prints, or nothing with `error` set.
  std::optional<std::string> evaluate(const std::string& expr, std::string& error);
  // OBJECT: a name, a path, or Controller.field / Controller.field[i].
  SceneObject* resolve_object(const std::string& text, std::string& error);

 private:
  void advance(int frames);
  Engine& engine_;
  std::ostream& out_;
  std::ostream& err_;
  std::function<void()> after_frame_;
  std::unique_ptr<Store> own_store_;
  std::size_t messages_seen_ = 0;
  long max_frames_ = 10'000'000;  // messages already printed by `messages`
};

// Shortest text of a number: "-700", "12.5", "0.18".
std::string format_number(float value);

}  // namespace karakuri
