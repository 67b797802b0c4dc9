/*
 * Drives an engine from a text script, one command a line. run() numbers the lines and hands them
 * to run_line(), which picks the command by its first word and either acts on the engine or, for
 * print and expect, has evaluate() turn engine state into text. Names of objects, or of fields
 * that refer to objects, go through resolve_object(). The first line that is not Ok ends the
 * script, and its status is the result. Reading sounds or messages uses them up, so the order of
 * such lines matters.
 */
#include "app/script_runner.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>
#include <sstream>
#include <vector>

#include "platform/component.h"

namespace karakuri {

// Writes the shortest text that reads back as the same float, so that scripts can compare numbers
// as text: 0.1f gives "0.1", not the digits of its exact value.
std::string format_number(float value) {
  // Negative zero compares equal to 0, so this assignment drops its sign.
  if (value == 0) value = 0;  // no "-0"
#ifdef __EMSCRIPTEN__
  // Emscripten's C++ library has no floating-point to_chars. The same text:
  // the fewest significant digits that read back as the same float, written
  // plain or with an exponent, whichever is shorter (plain on a tie).
  if (!std::isfinite(value)) return std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
  char scientific[64], plain[64];
  int digits = 1;
  // Tries 1 to 8 digits and stops at the first that reads back unchanged. If none does, digits
  // ends at 9, which is enough for every float.
  for (; digits < 9; ++digits) {
    std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, value);
    if (std::strtof(scientific, nullptr) == value) break;
  }
  std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, value);
  // Reads the signed exponent after the e: "1.5e+03" gives 3.
  int exponent = std::atoi(std::strchr(scientific, 'e') + 1);
  // The decimals are the digits that remain behind the point. For 0.25, "2.5e-01" has 2 digits and
  // exponent -1, so 2 - 1 + 1 = 2 decimals. For 1500 the sum is -2, which is raised to 0.
  std::snprintf(plain, sizeof plain, "%.*f", std::max(0, digits - 1 - exponent), value);
  // 10000 ties with "1e+04" at five characters and stays plain; 100000 is longer than "1e+05" and
  // takes the exponent.
  return std::strlen(plain) <= std::strlen(scientific) ? plain : scientific;
#else
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
#endif
}

namespace {

std::vector<std::string> split(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// "name[3]" -> ("name", 3); "name" -> ("name", -1); bad index -> false.
bool split_index(const std::string& text, std::string& name, long& index) {
  // Stays -1 when there are no brackets, which callers read as "no index given".
  index = -1;
  std::size_t open = text.find('[');
  if (open == std::string::npos) {
    name = text;
    return true;
  }
  if (text.back() != ']') return false;
  name = text.substr(0, open);
  // For "name[3]" the bracket is at 4 and the size is 7, so one character is taken from position
  // 5.
  std::string digits = text.substr(open + 1, text.size() - open - 2);
  if (digits.empty()) return false;
  auto r = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  // The digits must be used up entirely, so "3x" fails. Negative numbers fail too, which keeps -1
  // free for its special meaning.
  return r.ec == std::errc() && r.ptr == digits.data() + digits.size() && index >= 0;
}

// The field `name` on any component of `object`.
const Field* find_field(SceneObject& object, const std::string& name, Component** owner) {
  // The first component with a field of that name wins. The result points into that component and
  // must not be kept beyond its life.
  for (auto& c : object.components())
    if (const Field* f = c->field(name)) {
      if (owner) *owner = c.get();
      return f;
    }
  return nullptr;
}

std::string object_name(const SceneObject* o) { return o ? o->name() : "none"; }

// How many words of the script an expression takes.
std::size_t expression_words(const std::vector<std::string>& w, std::size_t at) {
  // Zero means that nothing follows the command, and the caller answers with its usage line.
  if (at >= w.size()) return 0;
  const std::string& head = w[at];
  if (head == "sounds" || head == "messages" || head == "scene") return 1;
  if (head == "shown" || head == "pos" || head == "picture" || head == "store") return 2;
  // These counts must agree with the need() calls in evaluate(); otherwise expect would split the
  // line in the wrong place between expression and value.
  if (head == "index") return 3;
  return 1;
}

}  // namespace

ScriptRunner::ScriptRunner(Engine& engine, std::ostream& out, std::ostream& err)
    : engine_(engine), out_(out), err_(err) {
  // Recording has to be on before the first command, or the sounds expression would miss what was
  // played.
  engine_.record_sounds(true);
}

ScriptRunner::~ScriptRunner() = default;

void ScriptRunner::advance(int frames) {
  for (int i = 0; i < frames; ++i) {
    engine_.frame();
    // The hook, if set, runs after each single frame, not once for the whole stretch.
    if (after_frame_) after_frame_();
  }
}

// Accepts OBJECT, OBJECT.FIELD for a single reference and OBJECT.FIELD[i] for a list of
// references. A null result comes with a message in `error`.
SceneObject* ScriptRunner::resolve_object(const std::string& text, std::string& error) {
  std::size_t dot = text.find('.');
  if (dot == std::string::npos) {
    SceneObject* o = engine_.find(text);
    if (!o) error = "no object named '" + text + "' in scene '" + engine_.scene_name() + "'";
    return o;
  }
  std::string holder = text.substr(0, dot), field_name;
  long index;
  if (!split_index(text.substr(dot + 1), field_name, index)) {
    error = "bad index in '" + text + "'";
    return nullptr;
  }
  SceneObject* o = engine_.find(holder);
  if (!o) {
    error = "no object named '" + holder + "'";
    return nullptr;
  }
  const Field* f = find_field(*o, field_name, nullptr);
  if (!f) {
    error = "'" + holder + "' has no field '" + field_name + "'";
    return nullptr;
  }
  SceneObject* ref = nullptr;
  // A single reference must come without an index and a list must have one; other mixtures fall to
  // the error below.
  if (f->kind == FieldKind::Object && index < 0) {
    ref = f->object();
  } else if (f->kind == FieldKind::ObjectList && index >= 0) {
    const ObjectRefList& list = f->objects();
    // An index past the end leaves the reference null, so it is reported like an empty entry.
    if (static_cast<std::size_t>(index) < list.size()) ref = list[static_cast<std::size_t>(index)];
  } else {
    error = "'" + text + "' is not an object reference";
    return nullptr;
  }
  if (!ref) error = "'" + text + "' refers to no object";
  return ref;
}

std::optional<std::string> ScriptRunner::evaluate(const std::string& expr, std::string& error) {
  std::vector<std::string> w = split(expr);
  if (w.empty()) {
    error = "missing expression";
    return std::nullopt;
  }
  const std::string& head = w[0];
  // Here n counts the head word too, hence n - 1 in the message.
  auto need = [&](std::size_t n) {
    if (w.size() == n) return true;
    error = "'" + head + "' takes " + std::to_string(n - 1) + " argument(s)";
    return false;
  };
  if (head == "scene") {
    if (!need(1)) return std::nullopt;
    return engine_.scene_name();
  }
  if (head == "sounds") {
    if (!need(1)) return std::nullopt;
    std::string text;
    for (const PlayedSound& p : engine_.sound_log()) {
      const std::string& label = p.label;
      text += (text.empty() ? "" : " ") + label;
    }
    // Clearing makes each reading report only the sounds since the previous one.
    engine_.clear_sound_log();
    // The dash stands for nothing, because expect needs at least one word to compare with.
    return text.empty() ? "-" : text;
  }
  if (head == "messages") {
    if (!need(1)) return std::nullopt;
    // Message texts can be read only if the engine was given the recording kind of message
    // service.
    auto* recorded = dynamic_cast<RecordingMessages*>(&engine_.messages());
    if (!recorded) {
      error = "the messages are not recorded here";
      return std::nullopt;
    }
    std::string text;
    // Starts after the messages already reported. Unlike the sound log, the list itself is kept
    // and only the mark moves.
    for (std::size_t i = messages_seen_; i < recorded->shown.size(); ++i)
      text += (text.empty() ? "" : " | ") + recorded->shown[i];
    std::replace(text.begin(), text.end(), '\n', ' ');  // a print is one line
    messages_seen_ = recorded->shown.size();
    return text.empty() ? "-" : text;
  }
  if (head == "store") {
    if (!need(2)) return std::nullopt;
    // Tells a missing key from one that holds 0, which get() with its default of 0 could not.
    if (!engine_.store().contains(w[1])) return std::string("none");
    return std::to_string(engine_.store().get(w[1], 0));
  }
  if (head == "shown" || head == "pos" || head == "picture") {
    if (!need(2)) return std::nullopt;
    SceneObject* o = resolve_object(w[1], error);
    if (!o) return std::nullopt;
    if (head == "shown") return std::string(o->active_in_hierarchy() ? "1" : "0");
    if (head == "picture") return o->picture() ? o->picture()->name : std::string("none");
    // Reads position(), whereas click uses world_position(), so the two may differ for an object
    // below a parent.
    const Vec3& p = o->position();
    return format_number(p.x) + " " + format_number(p.y) + " " + format_number(p.z);
  }
  if (head == "index") {
    if (!need(3)) return std::nullopt;
    SceneObject* o = resolve_object(w[1], error);
    if (!o) return std::nullopt;
    std::size_t dot = w[2].find('.');
    // A list written without a dot leaves the holder null and ends in the error below.
    SceneObject* holder = dot == std::string::npos ? nullptr : engine_.find(w[2].substr(0, dot));
    const Field* f = holder ? find_field(*holder, w[2].substr(dot + 1), nullptr) : nullptr;
    if (!f || f->kind != FieldKind::Images) {
      error = "'" + w[2] + "' is not an image list (write Controller.field)";
      return std::nullopt;
    }
    return std::to_string(static_cast<ImageList*>(f->target)->index_of(o->picture()));
  }
  // OBJECT.FIELD or OBJECT.FIELD[i]
  if (!need(1)) return std::nullopt;
  std::size_t dot = head.find('.');
  if (dot == std::string::npos) {
    error = "unknown expression '" + head + "'";
    return std::nullopt;
  }
  SceneObject* o = engine_.find(head.substr(0, dot));
  if (!o) {
    error = "no object named '" + head.substr(0, dot) + "'";
    return std::nullopt;
  }
  std::string name;
  long index;
  if (!split_index(head.substr(dot + 1), name, index)) {
    error = "bad index in '" + head + "'";
    return std::nullopt;
  }
  const Field* f = find_field(*o, name, nullptr);
  if (!f) {
    error = "'" + o->name() + "' has no field '" + name + "'";
    return std::nullopt;
  }
  auto out_of_range = [&](std::size_t size) {
    error =
        "index " + std::to_string(index) + " is past the end of '" + name + "' (" + std::to_string(size) + " entries)";
    return std::nullopt;
  };
  // With no index, -1 turns into a huge number here, so the list cases test index < 0 before they
  // use i.
  auto i = static_cast<std::size_t>(index);
  switch (f->kind) {
    case FieldKind::Int:
      // An index on a single value leaves the switch for the shared error at the end.
      if (index >= 0) break;
      return std::to_string(*static_cast<std::int32_t*>(f->target));
    case FieldKind::Float:
      if (index >= 0) break;
      return format_number(*static_cast<float*>(f->target));
    case FieldKind::Text:
      if (index >= 0) break;
      return *static_cast<std::string*>(f->target);
    case FieldKind::SoundClip: {
      if (index >= 0) break;
      Sound s = *static_cast<Sound*>(f->target);
      return s ? s->name : std::string("none");
    }
    case FieldKind::Object:
      if (index >= 0) break;
      return object_name(f->object());
    case FieldKind::IntList: {
      auto& list = *static_cast<std::vector<std::int32_t>*>(f->target);
      // A list of integers may be read whole. It is joined with single spaces, the same way expect
      // joins its expected words.
      if (index < 0) {
        std::string text;
        for (auto v : list) text += (text.empty() ? "" : " ") + std::to_string(v);
        return text;
      }
      if (i >= list.size()) return out_of_range(list.size());
      return std::to_string(list[i]);
    }
    case FieldKind::ObjectList: {
      const ObjectRefList& list = f->objects();
      if (index < 0) break;
      if (i >= list.size()) return out_of_range(list.size());
      return object_name(list[i]);
    }
    case FieldKind::Images: {
      auto& list = *static_cast<ImageList*>(f->target);
      if (index < 0) break;
      if (i >= list.size()) return out_of_range(list.size());
      return list.at(i) ? list.at(i)->name : std::string("none");
    }
  }
  // Reached by each mismatch of field kind and index; the sign of the index tells which of the two
  // it was.
  error = index >= 0 ? "'" + name + "' is not a list" : "'" + name + "' is a list: give an index";
  return std::nullopt;
}

ScriptRunner::Status ScriptRunner::run_line(const std::string& raw, int number, const std::string& name) {
  // Cuts at the first #, even inside a word. Without one, find() returns npos and the whole line
  // is kept.
  std::string line = raw.substr(0, raw.find('#'));
  std::vector<std::string> w = split(line);
  if (w.empty()) return Ok;
  std::string where = name + ":" + std::to_string(number) + ": ";
  // Both helpers report to the error stream; they differ in the status, which separates a faulty
  // script from a game that did not behave as expected.
  auto bad = [&](const std::string& what) {
    err_ << where << what << "\n";
    return BadInput;
  };
  auto failed = [&](const std::string& what) {
    err_ << where << what << "\n";
    return ExpectFailed;
  };
  auto number_arg = [&](const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // Refuses text with anything left after the number, and also infinities and NaN.
    return end && *end == '\0' && std::isfinite(value);
  };
  const std::string& cmd = w[0];

  if (cmd == "scene") {
    if (w.size() != 2) return bad("usage: scene NAME");
    std::string error;
    if (!engine_.load_scene(w[1], &error)) return bad(error);
    return Ok;
  }
  if (cmd == "store-file") {
    if (w.size() != 2) return bad("usage: store-file PATH");
    auto store = std::make_unique<SqliteStore>(w[1]);
    // Checked before the engine is switched, so a store that cannot be used leaves the present one
    // in place.
    if (store->notice() == Text::StoreUnusable) return bad("store-file: " + store->problem());
    // The engine must move to the new store first: the assignment below destroys the store of an
    // earlier store-file line, which the engine was using until now.
    engine_.set_store(*store);
    own_store_ = std::move(store);
    return Ok;
  }
  if (cmd == "store-set") {
    double value;
    // The limits make the cast to 32 bits exact; "1.5" is refused by the floor test.
    if (w.size() != 3 || !number_arg(w[2], value) || value != std::floor(value) || std::abs(value) > 2147483647.0)
      return bad("usage: store-set KEY INTEGER");
    engine_.store().set(w[1], static_cast<std::int32_t>(value));
    engine_.store().commit();
    return Ok;
  }
  if (cmd == "press") {
    // Splits at the last dot, so the object part may itself contain dots.
    std::size_t dot = w.size() == 2 ? w[1].rfind('.') : std::string::npos;
    if (dot == std::string::npos) return bad("usage: press OBJECT.METHOD");
    std::string holder = w[1].substr(0, dot), method = w[1].substr(dot + 1);
    SceneObject* o = engine_.find(holder);
    if (!o) return bad("no object named '" + holder + "'");
    for (auto& c : o->components())
      if (const Method* m = c->method(method)) {
        if (m->access != Access::Bindable) return bad("'" + method + "' is a private step, not a handler");
        // Runs a copy, so the callable stays alive even if the handler destroys the component that
        // holds it. No visibility or hit test is made, unlike for click.
        auto run = m->run;
        run();
        return Ok;
      }
    return bad("'" + holder + "' has no handler named '" + method + "'");
  }
  if (cmd == "click") {
    if (w.size() != 2) return bad("usage: click OBJECT");
    std::string error;
    SceneObject* o = resolve_object(w[1], error);
    if (!o) return bad(error);
    // The tap goes to the object's centre, after checks that a player could reach it there: shown,
    // inside the canvas and not covered by something else.
    Vec3 p = o->world_position();
    std::string at = "(" + format_number(p.x) + ", " + format_number(p.y) + ")";
    if (!o->active_in_hierarchy()) return failed("cannot click '" + w[1] + "': it is hidden");
    if (std::abs(p.x) > Engine::kCanvasWidth / 2 || std::abs(p.y) > Engine::kCanvasHeight / 2)
      return failed("cannot click '" + w[1] + "': its centre " + at + " is off screen");
    // The hit must be this very object; a different one, even a child of it, fails the line and is
    // named in the message.
    SceneObject* hit = engine_.hit_test(p.x, p.y);
    if (hit != o)
      return failed("cannot click '" + w[1] + "': the tap at " + at + " reaches " +
                    (hit ? "'" + (hit->path().empty() ? hit->name() : hit->path()) + "'" : std::string("nothing")));
    engine_.tap(p.x, p.y);
    return Ok;
  }
  if (cmd == "tap") {
    double x, y;
    if (w.size() != 3 || !number_arg(w[1], x) || !number_arg(w[2], y)) return bad("usage: tap X Y");
    engine_.tap(static_cast<float>(x), static_cast<float>(y));
    return Ok;
  }
  const double kMaxFrames = static_cast<double>(max_frames_);
  if (cmd == "wait") {
    double seconds;
    if (w.size() != 2 || !number_arg(w[1], seconds) || seconds < 0) return bad("usage: wait SECONDS");
    // Rounds to whole frames: with 1/60 s a frame, 0.5 seconds is 30 frames and 0.001 seconds is
    // none. The limit is tested while the count is still a double, before the cast to int.
    double frames = std::round(seconds / engine_.frame_time());
    if (frames > kMaxFrames)
      return bad("wait: at most " + format_number(static_cast<float>(kMaxFrames * engine_.frame_time())) +
                 " seconds a line");
    advance(static_cast<int>(frames));
    return Ok;
  }
  if (cmd == "frames") {
    double n;
    if (w.size() != 2 || !number_arg(w[1], n) || n < 0 || n != std::floor(n)) return bad("usage: frames N");
    if (n > kMaxFrames) return bad("frames: at most " + std::to_string(max_frames_) + " frames a line");
    advance(static_cast<int>(n));
    return Ok;
  }
  if (cmd == "print" || cmd == "expect") {
    std::size_t words = expression_words(w, 1);
    if (words == 0) return bad("usage: " + cmd + " EXPR" + (cmd == "expect" ? " VALUE" : ""));
    std::string expr;
    // The bound on w.size() covers an expression cut short, such as "print shown"; evaluate() then
    // reports the missing argument.
    for (std::size_t i = 1; i < 1 + words && i < w.size(); ++i) expr += (expr.empty() ? "" : " ") + w[i];
    std::string error;
    auto value = evaluate(expr, error);
    if (!value) return bad(error);
    if (cmd == "print") {
      out_ << *value << "\n";
      return Ok;
    }
    if (w.size() <= 1 + words) return bad("usage: expect EXPR VALUE");
    std::string expected;
    // In "expect pos Door 0 -20 0" the expression takes two words and "0 -20 0" is the expected
    // text.
    for (std::size_t i = 1 + words; i < w.size(); ++i) expected += (expected.empty() ? "" : " ") + w[i];
    // Compares text, not numbers: a value of 1 does not match "1.0".
    if (*value != expected) return failed("expected " + expr + " to be '" + expected + "', it is '" + *value + "'");
    return Ok;
  }
  return bad("unknown command '" + cmd + "'");
}

ScriptRunner::Status ScriptRunner::run(std::istream& script, const std::string& name) {
  std::string line;
  int number = 0;
  while (std::getline(script, line)) {
    // Blank and comment lines count too, so the numbers in messages match the file.
    ++number;
    Status s = run_line(line, number, name);
    if (s != Ok) return s;
  }
  return Ok;
}

}  // namespace karakuri
