#include "progress/hint_manager.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "explore/move_manager.h"
#include "platform/engine.h"
#include "platform/snapshot.h"
#include "platform/texts.h"
#include "progress/hint_worker.h"
#include "progress/search_start.h"

namespace karakuri {

namespace {

constexpr const char* kHintsKey = "KEY_HINTS";
constexpr const char* kPuzzleBoard = "ButtonPassManager";
constexpr const char* kDoorHandler = "AApushButton_Door";

// Whether a tap on `o` calls a handler of the object `holder` (`method`, or any).
bool bound_to(const SceneObject* o, std::string_view holder, std::string_view method = {}) {
  if (!o || !o->button()) return false;
  for (const Binding& b : o->button()->bindings)
    if (b.target == holder && (method.empty() || b.method == method)) return true;
  return false;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// "Hints used: N" in the game's language.
std::string count_text(const HintTexts& texts, int count) {
  return replace_all(content_text(texts.count), "{n}", std::to_string(count));
}

}  // namespace

Hint hint_for(const ProgressStep& step) {
  Hint hint;
  if (step.route.empty()) return hint;
  const RouteStep* target = &step.route.back();
  // A puzzle on the way: the hint is the puzzle, where its first piece is.
  for (const RouteStep& r : step.route)
    if (bound_to(r.object, kPuzzleBoard)) {
      target = &r;
      hint.kind = "puzzle";
      break;
    }
  if (hint.kind.empty()) {
    bool item = false, lock = false;
    for (const SavedChange& c : step.changes) {
      if (c.key.rfind("KEY_HAVEITEM", 0) == 0) item = true;
      if (c.key.rfind("KEY_T", 0) == 0 && c.key.size() > 9 && c.key.substr(c.key.size() - 4) == "OPEN") lock = true;
    }
    if (step.reaches_goal || bound_to(target->object, "MoveManager", kDoorHandler))
      hint.kind = "door";
    else if (item)
      hint.kind = "pickup";
    else if (lock)
      hint.kind = "lock";
    else
      hint.kind = "use";
  }
  hint.view = target->view;
  hint.thing = target->object ? target->object->name() : std::string();
  hint.target = target->object;
  return hint;
}

SolverOptions hint_search_options(Engine& engine) {
  SolverOptions options;
  options.ignored_keys = {kHintsKey};
  if (auto* hints = controller_of<HintManager>(engine.find("HintManager")))
    options.ignored_ints = {&hints->tier_In, &hints->hints_In};
  return options;
}

bool HintTexts::load(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = path + ": cannot read the hint texts";
    return false;
  }
  try {
    nlohmann::json j = nlohmann::json::parse(in);
    thinking = j.at("thinking").get<std::string>();
    none = j.at("none").get<std::string>();
    more = j.at("more").get<std::string>();
    spot = j.at("spot").get<std::string>();
    count = j.at("count").get<std::string>();
    for (const char* kind : {"pickup", "use", "puzzle", "lock", "door"}) {
      auto list = j.at("tiers").at(kind).get<std::vector<std::string>>();
      if (list.size() != 3) {
        error = path + ": tiers." + kind + " must hold three texts";
        return false;
      }
      tiers[kind] = list;
    }
    for (auto& [area, views] : j.at("areas").items())
      for (const auto& v : views) areas[v.get<std::string>()] = area;
    for (auto& [object, name] : j.at("things").items()) things[object] = name.get<std::string>();
  } catch (const nlohmann::json::exception& e) {
    error = path + ": " + e.what();
    return false;
  }
  return true;
}

std::string HintTexts::area_of(const std::string& view) const {
  auto it = areas.find(view);
  return it == areas.end() ? std::string() : it->second;
}

// An exact object name first; else the longest entry ending in '_' that
// the name starts with (one name for all the pieces of a puzzle).
std::string HintTexts::name_of(const std::string& object) const {
  if (auto it = things.find(object); it != things.end()) return it->second;
  std::string best, name;
  for (const auto& [key, value] : things)
    if (!key.empty() && key.back() == '_' && object.rfind(key, 0) == 0 && key.size() > best.size()) {
      best = key;
      name = value;
    }
  return name;
}

std::string HintTexts::tier_text(const Hint& hint, int tier) const {
  auto it = tiers.find(hint.kind);
  if (it == tiers.end() || tier < 0 || tier > 2) return content_text(none);
  // The template and the names each in the game's language.
  std::string text = content_text(it->second[static_cast<std::size_t>(tier)]);
  text = replace_all(text, "{area}", content_text(area_of(hint.view)));
  return replace_all(text, "{thing}", content_text(name_of(hint.thing)));
}

HintManager::HintManager() : Component("HintManager") {
  declare("conect", conect);
  declare("Menu_Go", Menu_Go);
  declare("Hint_Go", Hint_Go);
  declare("HintText_Go", HintText_Go);
  declare("HintMore_Go", HintMore_Go);
  declare("HintRing_Go", HintRing_Go);
  declare("HintCount_Go", HintCount_Go);
  declare("tier_In", tier_In);
  declare("hints_In", hints_In);
  bindable("AAAAHint_open", &HintManager::AAAAHint_open);
  bindable("AAAAHint_more", &HintManager::AAAAHint_more);
  bindable("AAAAHint_close", &HintManager::AAAAHint_close);
}

HintManager::~HintManager() = default;

void HintManager::awake() {
  std::string error;
  if (!texts_.load(engine().content().dir() + "/hints.json", error)) std::cerr << "karakuri: " << error << "\n";
}

void HintManager::start() {
  hints_In = engine().store().get(kHintsKey, 0);
  set_text(HintCount_Go, count_text(texts_, hints_In));
}

void HintManager::set_text(SceneObject* object, const std::string& text) {
  if (!object) return;
  TextStyle style = object->text().value_or(TextStyle{});
  style.string = text;
  object->set_text(style);
}

bool HintManager::settled() const {
  auto hidden = [](const SceneObject* o) { return !o || !o->active(); };
  return engine().pending_calls() == 0 && hidden(Menu_Go) && hidden(Hint_Go) && hidden(HintRing_Go);
}

void HintManager::start_search() {
  drop_search();
  SolverOptions options = hint_search_options(engine());
  start_ = std::make_unique<SearchStart>(engine(), options);
  search_frame_ = engine().frame_index();
  if (search_thread_ && !worker_failed_) {
    if (!worker_) worker_ = std::make_unique<HintWorker>(engine().content());
    worker_->set_room(asked_ ? 0 : search_room_.load());
    request_ = worker_->ask(PortableState::of(engine()));
    return;
  }
  search_ = std::make_unique<StepSearch>(engine(), std::move(options));
  StepSearch* search = search_.get();
  engine().run_between_frames([this, search] {
    if (search->run(kSliceBudget) != StepSearch::Status::Running) return true;
    const std::size_t room = search_room_;
    out_of_room_ = !asked_ && room > 0 && search->memory().total() > room;
    return out_of_room_;
  });
}

bool HintManager::kept_here() {
  if (!start_) return false;
  switch (start_->compare()) {
    case SearchStart::Result::Same:
      return true;
    case SearchStart::Result::Moved:
      return false;
    case SearchStart::Result::LooksDiffer:
      // Whether the screen differs for the search: its own key says, where
      // the search runs in the game's frames and so is at hand. A search in
      // the thread starts anew (the same answer, found again).
      return search_ && search_->starts_here();
  }
  return false;
}

bool HintManager::search_running() const {
  if (!start_ || out_of_room_) return false;
  if (request_) return !answered_;
  return search_ && search_->status() == StepSearch::Status::Running;
}

void HintManager::drop_search() {
  if (request_) {
    if (!answered_) worker_->cancel();
  } else if (search_running()) {
    engine().run_between_frames(nullptr);
  }
  request_ = 0;
  answered_ = false;
  out_of_room_ = false;
  search_.reset();
  start_.reset();
}

void HintManager::collect_answer() {
  if (!request_ || answered_) return;
  std::optional<HintWorker::Answer> answer = worker_->take(request_);
  if (!answer) return;
  if (!answer->error.empty()) {
    // The game's state did not pass to the worker's engine: from now on the
    // searches run between frames, as without a thread.
    std::cerr << "karakuri: the hint's search runs in the game's frames: " << answer->error << "\n";
    worker_failed_ = true;
    request_ = 0;
    start_search();
    return;
  }
  answered_ = true;
  out_of_room_ = answer->out_of_room;
  answer_status_ = answer->status;
  answer_hint_ = answer->hint;
  answer_target_ = answer->target;
}

void HintManager::wait_for_search() {
  if (request_ && !answered_) worker_->wait(request_);
}

void HintManager::AAAAHint_open() {
  if (asked_) return;
  if (Menu_Go) Menu_Go->hide();
  if (HintRing_Go) HintRing_Go->hide();
  asked_ = true;
  // The search is from the game as it stands behind the menu: the kept one
  // when it started here, else a new one. The player waits for it now, so
  // its room is not bounded: one that stopped short of it starts again.
  if (!kept_here() || out_of_room_)
    start_search();
  else if (worker_)
    worker_->set_room(0);
  tier_In = 0;
  asked_at_ = std::chrono::steady_clock::now();
  asked_frame_ = engine().frame_index();
  if (HintMore_Go) HintMore_Go->hide();
  if (Hint_Go) Hint_Go->show();
  if (search_running())
    set_text(HintText_Go, content_text(texts_.thinking));
  else
    show_answer();
}

void HintManager::show_answer() {
  asked_ = false;
  last_wait_seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked_at_).count();
  last_wait_frames_ = engine().frame_index() - asked_frame_;
  if (request_) {
    // The worker's answer names its object by place, the same in this tree.
    found_ = answer_status_ == StepSearch::Status::Found;
    hint_ = found_ ? answer_hint_ : Hint{};
    std::int64_t at = 0;
    for_each_object(engine().root(), [&](SceneObject& o) {
      if (at++ == answer_target_) hint_.target = &o;
    });
  } else {
    found_ = search_ && search_->status() == StepSearch::Status::Found;
    hint_ = found_ ? hint_for(search_->step()) : Hint{};
  }
  if (found_ && !hint_.kind.empty()) {
    ++hints_In;
    engine().store().set(kHintsKey, hints_In);
    set_text(HintCount_Go, count_text(texts_, hints_In));
  }
  show_tier();
}

void HintManager::update() {
  // A search plays frames of its own: this manager stays out of them.
  if (StepSearch::searching()) return;
  collect_answer();
  // (A search ahead in the thread may have run out of room just before the
  // player asked: it starts again without the bound.)
  if (asked_ && out_of_room_) start_search();
  if (asked_ && !search_running()) show_answer();
  // Searching ahead: a step of progress ends the spot's ring; a settled game
  // whose state is not the kept search's start gets a search of its own.
  if (search_ahead_ && !asked_) {
    // The saved values are looked at only when the store says one changed.
    Store& store = engine().store();
    if (store.revision() != seen_revision_) {
      seen_revision_ = store.revision();
      store.values_into(values_now_);
      Store::Slot hints = store.slot(kHintsKey);
      if (hints < values_now_.size()) values_now_[hints] = {};
      auto same = [](const Store::Value& a, const Store::Value& b) {
        return a.present == b.present && (!a.present || a.value == b.value);
      };
      if (!std::equal(values_now_.begin(), values_now_.end(), seen_values_.begin(), seen_values_.end(), same)) {
        std::swap(seen_values_, values_now_);
        if (HintRing_Go) HintRing_Go->hide();
        if (start_ && !kept_here()) drop_search();
      }
    }
    if (engine().frame_index() % kCheckEvery == 0 && settled() && !kept_here()) start_search();
  }
  // The count on the ending's screen follows a switch of the language.
  if (HintCount_Go && HintCount_Go->active_in_hierarchy()) set_text(HintCount_Go, count_text(texts_, hints_In));
  // The ring belongs to the view it was shown in.
  auto* moves = controller_of<MoveManager>(conect);
  if (HintRing_Go && HintRing_Go->active() && moves && moves->wallNo != hint_.view) HintRing_Go->hide();
}

void HintManager::show_tier() {
  bool have = found_ && !hint_.kind.empty();
  set_text(HintText_Go, have ? texts_.tier_text(hint_, tier_In) : content_text(texts_.none));
  if (HintMore_Go) {
    HintMore_Go->set_active(have && tier_In < 2);
    set_text(HintMore_Go, content_text(tier_In == 1 ? texts_.spot : texts_.more));
  }
}

void HintManager::AAAAHint_more() {
  if (asked_ || !found_ || hint_.kind.empty()) return;
  if (tier_In == 0) {
    tier_In = 1;
    show_tier();
    return;
  }
  // The last tier: the view where the spot is, with the ring over it.
  tier_In = 2;
  auto* moves = controller_of<MoveManager>(conect);
  if (moves && !hint_.view.empty() && moves->wallNo != hint_.view) {
    moves->wallNo = hint_.view;
    moves->Display();
  }
  if (Hint_Go) Hint_Go->hide();
  if (HintRing_Go && hint_.target) {
    Vec3 p = hint_.target->world_position();
    HintRing_Go->set_position(p.x, p.y, 0);
    HintRing_Go->show();
  }
}

void HintManager::AAAAHint_close() {
  // A search still running goes on: its answer is kept for this state.
  asked_ = false;
  if (Hint_Go) Hint_Go->hide();
}

}  // namespace karakuri
