#include "solver/solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "app/script_runner.h"
#include "explore/move_manager.h"
#include "platform/catalogue.h"
#include "platform/texts.h"
#include "progress/hint_manager.h"
#include "support/fixture.h"
#include "support/playthrough.h"

namespace karakuri {
namespace {

// A tiny room for the dead-end case: a key to pick up, a well that swallows
// the key for good, and a door that opens with the key.
class KeyRoom : public Component {
 public:
  KeyRoom() : Component("KeyRoom") {
    declare("Key_Go", Key_Go);
    declare("Goal_Go", Goal_Go);
    declare("key", key);
    declare("in_well", in_well);
    bindable("PickKey", [this] {
      if (in_well == 0) key = 1;
    });
    bindable("Well", [this] {
      if (key == 1) {
        key = 0;
        in_well = 1;
      }
    });
    bindable("Door", [this] {
      if (key == 1) Goal_Go->show();
    });
  }
  void start() override {
    key = engine().store().get("KEY_KEY", 0) == 1;
    in_well = engine().store().get("KEY_WELL", 0) == 1;
  }
  void update() override {
    Key_Go->set_active(key == 0 && in_well == 0);
    engine().store().set("KEY_KEY", key);
    engine().store().set("KEY_WELL", in_well);
  }
  ObjectRef Key_Go;
  ObjectRef Goal_Go;
  std::int32_t key = 0, in_well = 0;
};

// Builds the key room as a scene in code and starts it.
std::unique_ptr<testing::Harness> key_room(std::int32_t key, std::int32_t in_well) {
  auto h = std::make_unique<testing::Harness>();
  h->store.set("KEY_KEY", key);
  h->store.set("KEY_WELL", in_well);
  h->store.commit();
  auto root = std::make_unique<SceneObject>("");
  SceneObject& holder = root->add_child(std::make_unique<SceneObject>("Room"));
  auto& room = dynamic_cast<KeyRoom&>(holder.add_component(std::make_unique<KeyRoom>()));
  auto spot = [&](const char* name, float x, const char* method) {
    SceneObject& o = root->add_child(std::make_unique<SceneObject>(name));
    o.set_position(x, 0, 0);
    o.set_size(Size{120, 120});
    o.button() = Button{{Binding{"Room", method}}};
    return &o;
  };
  room.Key_Go = spot("Key", -200, "PickKey");
  spot("WellMouth", 0, "Well");
  spot("Door", 200, "Door");
  room.Goal_Go = &root->add_child(std::make_unique<SceneObject>("Goal"));
  room.Goal_Go->hide();
  h->engine.set_scene("KeyRoom", std::move(root));
  return h;
}

TEST(SolverTest, KeyRoomIsSolvedFromTheStartAndADeadEndOnceTheKeyIsLost) {
  SolverOptions options;
  options.goal = "Goal";
  {
    auto h = key_room(0, 0);
    SolveResult r = solve(h->engine, options);
    ASSERT_TRUE(r.solved) << r.reason;
    std::vector<std::string> taps;
    for (const ProgressStep& s : r.steps)
      for (const RouteStep& t : s.route) taps.push_back(t.ref);
    EXPECT_EQ(taps, (std::vector<std::string>{"Key", "Door"}));
  }
  {
    auto h = key_room(0, 1);
    SolveResult r = solve(h->engine, options);
    EXPECT_FALSE(r.solved);
    EXPECT_NE(r.reason.find("cannot be reached"), std::string::npos) << r.reason;
    EXPECT_NE(r.reason.find("KEY_WELL=1"), std::string::npos) << r.reason;
    EXPECT_NE(r.reason.find("none shows 'Goal'"), std::string::npos) << r.reason;
  }
}

// The buttons the solver may tap are those a tap on their centre reaches,
// as hit testing finds it (a button's hit area larger than its picture
// included): in a small scene where one button's area covers another's
// centre, and in the game after some random play.
void expect_taps_agree_with_hit_testing(Engine& engine, const std::string& where) {
  std::vector<SceneObject*> taps = StepSearch::tappable(engine);
  for (SceneObject* o : taps) {
    Vec3 p = o->world_position();
    EXPECT_EQ(engine.hit_test(p.x, p.y), o) << where << ": " << o->path();
  }
  for_each_object(engine.root(), [&](SceneObject& o) {
    if (!o.button() || std::find(taps.begin(), taps.end(), &o) != taps.end()) return;
    Vec3 p = o.world_position();
    bool out = std::abs(p.x) > Engine::kCanvasWidth / 2 || std::abs(p.y) > Engine::kCanvasHeight / 2;
    if (o.active_in_hierarchy() && !out && engine.hit_test(p.x, p.y) == &o) {
      EXPECT_TRUE(StepSearch::leads_out(*o.button())) << where << ": " << o.path() << " left out";
    }
  });
}

TEST(SolverTest, TheTapsAreThoseHitTestingGivesTheirCentres) {
  auto h = key_room(0, 0);
  // A small button drawn over the well, whose hit area reaches the well's centre.
  SceneObject& over = h->engine.root().add_child(std::make_unique<SceneObject>("Over"));
  over.set_position(0, 50, 0);
  over.set_size(Size{20, 20});
  over.button() = Button{{Binding{"Room", "PickKey"}}, false, Size{120, 120}};
  std::vector<std::string> names;
  for (SceneObject* o : StepSearch::tappable(h->engine)) names.push_back(o->name());
  EXPECT_EQ(names, (std::vector<std::string>{"Key", "Door", "Over"}));
  expect_taps_agree_with_hit_testing(h->engine, "key room");

  testing::Harness game{KARAKURI_CONTENT_DIR};
  ASSERT_TRUE(game.engine.load_scene("GameScene"));
  game.frames(1);
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    random_walk(game.engine, seed + 40, 10);
    expect_taps_agree_with_hit_testing(game.engine, "walk " + std::to_string(seed));
  }
}

// A search passes over the subtrees wholly outside the canvas as they lay
// at its start; once something in one moves or shows another picture, the
// subtree is looked at again. Its taps are those of tappable() throughout.
TEST(SolverTest, TheSearchPassesOverOnlyWhatLiesOutsideTheCanvas) {
  auto h = key_room(0, 0);
  SceneObject& shelf = h->engine.root().add_child(std::make_unique<SceneObject>("Shelf"));
  shelf.set_position(2000, 0, 0);
  SceneObject& box = shelf.add_child(std::make_unique<SceneObject>("Box"));
  box.set_position(0, 300, 0);
  box.set_size(Size{60, 60});
  box.button() = Button{{Binding{"Room", "PickKey"}}};
  StepSearch search(h->engine);
  auto names = [](const std::vector<SceneObject*>& taps) {
    std::vector<std::string> out;
    for (SceneObject* o : taps) out.push_back(o->name());
    return out;
  };
  const std::vector<std::string> room{"Key", "WellMouth", "Door"};
  const std::vector<std::string> with_box{"Key", "WellMouth", "Door", "Box"};
  EXPECT_EQ(names(search.taps_here()), room);
  // The shelf comes on screen: its box is tapped.
  shelf.set_position(0, 0, 0);
  EXPECT_EQ(names(search.taps_here()), with_box);
  // The shelf is off again but the box has moved back onto the canvas.
  shelf.set_position(2000, 0, 0);
  box.set_position(-2000, 300, 0);
  EXPECT_EQ(names(search.taps_here()), with_box);
  box.set_position(0, 300, 0);
  EXPECT_EQ(names(search.taps_here()), room);

  // The game: a search made at the start, asked after random play.
  testing::Harness game{KARAKURI_CONTENT_DIR};
  ASSERT_TRUE(game.engine.load_scene("GameScene"));
  game.frames(1);
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    StepSearch from_here(game.engine);
    EXPECT_EQ(from_here.taps_here(), StepSearch::tappable(game.engine)) << "seed " << seed << ", at once";
    random_walk(game.engine, seed + 60, 12);
    EXPECT_EQ(from_here.taps_here(), StepSearch::tappable(game.engine)) << "seed " << seed << ", after play";
  }
}

TEST(SolverTest, ASnapshotPutsTheGameBackExactly) {
  testing::Harness h{KARAKURI_CONTENT_DIR};
  ASSERT_TRUE(h.engine.load_scene("GameScene"));
  h.frames(1);
  Snapshot before = Snapshot::take(h.engine);
  auto* mm = controller_of<MoveManager>(h.engine.find("MoveManager"));
  Vec3 stage = mm->move->position();
  // A wipe into another room leaves delayed calls pending half-way.
  Vec3 p = h.engine.find("AHidari")->world_position();
  ASSERT_TRUE(h.engine.tap(p.x, p.y));
  h.frames(10);
  EXPECT_NE(mm->wallNo, "SYOMEN");
  ASSERT_TRUE(before.restore(h.engine));
  EXPECT_EQ(mm->wallNo, "SYOMEN");
  EXPECT_EQ(mm->move->position(), stage);
  EXPECT_EQ(h.engine.pending_calls(), 0u);
  EXPECT_EQ(h.engine.now(), before.time());
}

// Everything a state holds, written out: each object's looks and each
// component's fields, the store, the clock and the pending calls.
std::string whole_state(Engine& e) {
  std::ostringstream out;
  for_each_object(e.root(), [&](SceneObject& o) {
    const Vec3& p = o.position();
    const Color& c = o.color();
    out << o.name() << ' ' << o.active() << ' ' << p.x << ',' << p.y << ',' << p.z << ' ' << o.picture() << ' ' << c.r
        << ',' << c.g << ',' << c.b << ',' << c.a << ' ' << (o.text() ? o.text()->string : "-") << '\n';
    for (auto& component : o.components()) {
      out << ' ' << component->started();
      for (const Field& f : component->fields()) {
        out << ' ' << f.name << '=';
        switch (f.kind) {
          case FieldKind::Int:
            out << *static_cast<std::int32_t*>(f.target);
            break;
          case FieldKind::Float:
            out << *static_cast<float*>(f.target);
            break;
          case FieldKind::Text:
            out << *static_cast<std::string*>(f.target);
            break;
          case FieldKind::Object:
            out << f.object().get();
            break;
          case FieldKind::IntList:
            for (std::int32_t v : *static_cast<std::vector<std::int32_t>*>(f.target)) out << v << ',';
            break;
          case FieldKind::ObjectList:
            for (SceneObject* v : f.objects()) out << v << ',';
            break;
          default:
            break;
        }
      }
      for (float* v : component->remembered()) out << ' ' << *v;
      out << '\n';
    }
  });
  for (const auto& [key, value] : e.store().entries()) out << key << '=' << value << ' ';
  out << "\nnow " << e.now() << " frame " << e.frame_index() << " calls";
  e.for_each_pending_call([&](const Method& m, double seconds) { out << ' ' << &m << '@' << seconds; });
  return out.str();
}

// The first line where `a` and `b` differ, both ways, or "" when equal.
std::string first_difference(const std::string& a, const std::string& b) {
  std::istringstream in_a(a), in_b(b);
  std::string line_a, line_b;
  while (true) {
    bool more_a = static_cast<bool>(std::getline(in_a, line_a));
    bool more_b = static_cast<bool>(std::getline(in_b, line_b));
    if (!more_a && !more_b) return "";
    if (!more_a || !more_b || line_a != line_b) return line_a + "\n  instead of\n" + line_b;
  }
}

// A state set keeps states as changes from where it started and puts back
// only what changed: restored in any order, each state is whole again, also
// after the game played on without telling the set.
TEST(SolverTest, AStateSetPutsBackEveryStateItTookInAnyOrder) {
  testing::Harness h{KARAKURI_CONTENT_DIR};
  ASSERT_TRUE(h.engine.load_scene("GameScene"));
  h.frames(1);
  StateSet states(h.engine);
  std::vector<StateSet::State> taken;
  std::vector<std::string> expected;
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    random_walk(h.engine, seed, 6);
    h.frames(3);  // a fade half-way leaves colours that differ
    taken.push_back(states.take());
    expected.push_back(whole_state(h.engine));
  }
  ASSERT_NE(expected.front(), expected.back());
  for (std::size_t order : {11, 0, 5, 6, 2, 9, 1, 10, 3, 8, 4, 7, 0}) {
    random_walk(h.engine, static_cast<std::uint32_t>(order + 100), 2);  // played on untold
    ASSERT_TRUE(states.restore(taken[order]));
    std::string now = whole_state(h.engine);
    EXPECT_EQ(first_difference(now, expected[order]), "") << "state " << order;
  }
}

// A search puts the engine back from the state it just took: only the
// fields either state changes are written then. Taking into a used state
// leaves nothing of what it held.
TEST(SolverTest, AStateSetPutsBackAStateFromTheOneTheEngineIsIn) {
  testing::Harness h{KARAKURI_CONTENT_DIR};
  ASSERT_TRUE(h.engine.load_scene("GameScene"));
  h.frames(1);
  StateSet states(h.engine);
  std::vector<StateSet::State> taken(8);
  std::vector<std::string> expected;
  StateSet::State used;
  for (std::uint32_t seed = 1; seed <= taken.size(); ++seed) {
    random_walk(h.engine, seed + 20, 8);
    states.take_into(used);  // the same room taken into again and again
    taken[seed - 1] = used;
    expected.push_back(whole_state(h.engine));
  }
  const std::pair<std::size_t, std::size_t> moves[] = {{7, 0}, {0, 5}, {5, 2}, {2, 2}, {2, 7}, {7, 3}, {3, 1}, {1, 6}};
  for (auto [from, to] : moves) {
    ASSERT_TRUE(states.restore(taken[from]));
    ASSERT_TRUE(states.restore(taken[to], &taken[from]));
    EXPECT_EQ(first_difference(whole_state(h.engine), expected[to]), "") << "from " << from << " to " << to;
    // And onwards from there, as the search goes: play, take, go back.
    random_walk(h.engine, static_cast<std::uint32_t>(from * 10 + to), 1);
    states.take_into(used);
    ASSERT_TRUE(states.restore(taken[from], &used));
    EXPECT_EQ(first_difference(whole_state(h.engine), expected[from]), "") << "back to " << from;
  }
}

// A state set passes over the object references while none was written
// since it last looked: a reference or a list entry written by anyone (here
// by the test, behind the set's back) is still taken and put back.
TEST(SolverTest, AStateSetSeesEveryReferenceWritten) {
  testing::Harness h{KARAKURI_CONTENT_DIR};
  ASSERT_TRUE(h.engine.load_scene("GameScene"));
  h.frames(1);
  const Field* ref = nullptr;
  const Field* list = nullptr;
  for_each_object(h.engine.root(), [&](SceneObject& o) {
    for (auto& c : o.components())
      for (const Field& f : c->fields()) {
        if (f.kind == FieldKind::Object && f.object() && !ref) ref = &f;
        if (f.kind == FieldKind::ObjectList && !f.objects().empty() && !list) list = &f;
      }
  });
  ASSERT_TRUE(ref && list);
  SceneObject* const was = ref->object();
  SceneObject* const first_was = list->objects()[0];
  SceneObject& other = *h.engine.root().children().front();
  StateSet states(h.engine);
  const StateSet::State start = states.take();
  const std::string start_whole = whole_state(h.engine);
  ASSERT_TRUE(start.refs.empty() && start.object_lists.empty());

  ref->object() = &other;
  list->objects().set(0, &other);
  StateSet::State moved = states.take();
  ASSERT_EQ(moved.refs.size(), 1u);
  EXPECT_EQ(moved.refs[0].second, &other);
  ASSERT_EQ(moved.object_lists.size(), 1u);
  EXPECT_EQ(moved.object_lists[0].second[0], &other);
  const std::string moved_whole = whole_state(h.engine);

  // Back from the state the engine is in, and again from one it is not in.
  ASSERT_TRUE(states.restore(start, &moved));
  EXPECT_EQ(ref->object().get(), was);
  EXPECT_EQ(list->objects()[0], first_was);
  EXPECT_EQ(first_difference(whole_state(h.engine), start_whole), "");
  ASSERT_TRUE(states.restore(moved));
  EXPECT_EQ(first_difference(whole_state(h.engine), moved_whole), "");
  EXPECT_EQ(states.take().refs.size(), 1u);

  // Written and written back: the same as at the start.
  ref->object() = was;
  list->objects().set(0, first_was);
  ref->object() = &other;
  ref->object() = was;
  StateSet::State back = states.take();
  EXPECT_TRUE(back.refs.empty() && back.object_lists.empty());
}

// A search passes over the frames after a press that changed nothing: the
// state set tells so from what counts its own changes (objects, the store,
// references) and by comparing the rest, so any change made by anyone is
// seen, and only the state restored or taken last can be the one it is in.
TEST(SolverTest, AStateSetTellsWhetherTheEngineIsStillInTheStateLeft) {
  testing::Harness h{KARAKURI_CONTENT_DIR};
  ASSERT_TRUE(h.engine.load_scene("GameScene"));
  h.frames(1);
  std::map<FieldKind, const Field*> first;  // the first field of each kind
  Component* component = nullptr;
  for_each_object(h.engine.root(), [&](SceneObject& o) {
    for (auto& c : o.components()) {
      if (!component && !c->methods().empty()) component = c.get();
      for (const Field& f : c->fields())
        if (f.kind != FieldKind::IntList || !static_cast<std::vector<std::int32_t>*>(f.target)->empty())
          first.try_emplace(f.kind, &f);
    }
  });
  for (FieldKind kind : {FieldKind::Int, FieldKind::Float, FieldKind::Text, FieldKind::IntList, FieldKind::Object})
    ASSERT_TRUE(first.count(kind)) << static_cast<int>(kind);
  ASSERT_NE(component, nullptr);
  SceneObject& other = *h.engine.root().children().front();
  struct Case {
    const char* what;
    std::function<void()> change;
    bool still;
  };
  const std::vector<Case> cases = {
      {"nothing", [] {}, true},
      {"an object moved", [&] { other.set_position(other.position().x + 1, 0, 0); }, false},
      {"an object hidden", [&] { other.set_active(!other.active()); }, false},
      {"an integer", [&] { ++*static_cast<std::int32_t*>(first[FieldKind::Int]->target); }, false},
      {"an integer set to what it was",
       [&] {
         auto* v = static_cast<std::int32_t*>(first[FieldKind::Int]->target);
         *v = *v;
       },
       true},
      {"a float", [&] { *static_cast<float*>(first[FieldKind::Float]->target) += 0.5f; }, false},
      {"a text", [&] { *static_cast<std::string*>(first[FieldKind::Text]->target) += "x"; }, false},
      {"a list entry", [&] { ++static_cast<std::vector<std::int32_t>*>(first[FieldKind::IntList]->target)->at(0); },
       false},
      {"a reference", [&] { first[FieldKind::Object]->object() = &other; }, false},
      {"a saved value", [&] { h.engine.store().set("KEY_SOLVER_TEST", 1); }, false},
      {"a delayed call", [&] { component->invoke(component->methods().front().name, 1.0); }, false},
      {"the started flag", [&] { component->mark_started(!component->started()); }, false},
      {"a music loop set", [&] { other.set_music(other.music()); }, false},
  };
  StateSet states(h.engine);
  const StateSet::State start = states.take();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(states.restore(start));
    EXPECT_TRUE(states.still_in(start));
    c.change();
    EXPECT_EQ(states.still_in(start), c.still);
  }
  // Only the state left last: another one the engine also holds is not.
  ASSERT_TRUE(states.restore(start));
  StateSet::State copy = start;
  EXPECT_FALSE(states.still_in(copy));
}

// The bytes of `v` (floats compared to the bit: a -0 is not a 0).
template <class T>
std::string bits(const T& v) {
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

// Every part of a state written out to the bit.
std::string state_bits(const StateSet::State& s) {
  std::ostringstream out;
  for (const auto& [i, o] : s.objects)
    out << 'o' << i << bits(o.position) << o.picture << bits(o.color) << o.active
        << (o.text ? o.text->string + bits(o.text->font_size) + bits(o.text->color) : "-");
  for (const auto& [i, v] : s.ints) out << 'i' << i << ' ' << v;
  for (const auto& [i, v] : s.floats) out << 'f' << i << bits(v);
  for (const auto& [i, v] : s.texts) out << 't' << i << ' ' << v << '\0';
  for (const auto& [i, v] : s.refs) out << 'r' << i << v;
  for (const auto& [i, v] : s.int_lists) {
    out << 'l' << i;
    for (std::int32_t x : v) out << ' ' << x;
  }
  for (const auto& [i, v] : s.object_lists) {
    out << 'L' << i;
    for (SceneObject* x : v) out << ' ' << x;
  }
  for (const auto& [i, v] : s.started) out << 's' << i << v;
  for (const Store::Value& v : s.store) out << 'v' << v.present << ' ' << v.value;
  for (const EngineRun::PendingCall& c : s.run.calls)
    out << 'c' << bits(c.due) << ' ' << c.sequence << ' ' << c.frame << ' ' << c.method;
  for (const auto& [x, y] : s.run.taps) out << 'T' << bits(x) << bits(y);
  out << 'R' << s.run.requested_scene.value_or("-") << bits(s.run.now) << ' ' << s.run.frame_index << ' '
      << s.run.next_sequence << ' ' << s.run.music;
  return out.str();
}

// A search keeps the states it has yet to search from packed, one after
// another: read back in the order written, each is the state taken to the
// bit (a -0 stays a -0, a saved value that is negative or new, a text),
// packs again to the same bytes and puts the game back as it was.
TEST(SolverTest, APackedStateUnpacksToTheStateTaken) {
  testing::Harness h{KARAKURI_CONTENT_DIR};
  ASSERT_TRUE(h.engine.load_scene("GameScene"));
  h.frames(1);
  StateSet states(h.engine);
  SceneObject& odd = *h.engine.find("MoveManager");
  std::vector<std::uint8_t> packed;
  std::vector<std::size_t> ends;
  std::vector<StateSet::State> taken;
  std::vector<std::string> expected;
  for (std::uint32_t seed = 1; seed <= 10; ++seed) {
    random_walk(h.engine, seed + 40, 5);
    h.frames(static_cast<int>(seed % 3) * 2);  // a fade or a wipe half-way: colours, places, pending calls
    const Vec3 was = odd.position();
    if (seed == 4) {
      odd.set_active(!odd.active());
      odd.set_position(1, was.y, 1);  // (a -0 over a 0 is no change)
      odd.set_position(-0.0f, was.y, -0.0f);
      odd.set_text(TextStyle{"札", 20, Color{1, 0, 0.5f, 1}});
      h.engine.store().set("KEY_T1OPEN", -70000);
      h.engine.store().set("PACK_TEST_NEW", -1);
    }
    taken.push_back(states.take());
    states.pack(taken.back(), packed);
    ends.push_back(packed.size());
    if (seed == 4) {
      // The engine's setters, like a restore, take a -0 for a 0: the rest
      // of the game is compared without it.
      odd.set_position(1, was.y, 1);
      odd.set_position(was);
    }
    expected.push_back(whole_state(h.engine));
  }
  ASSERT_NE(state_bits(taken[3]).find(bits(-0.0f)), std::string::npos);
  const std::uint8_t* at = packed.data();
  StateSet::State back;  // unpacked into the same room again and again
  for (std::size_t i = 0; i < taken.size(); ++i) {
    const std::uint8_t* start = at;
    at = states.unpack(at, back);
    ASSERT_EQ(at, packed.data() + ends[i]) << "state " << i;
    EXPECT_EQ(state_bits(back), state_bits(taken[i])) << "state " << i;
    std::vector<std::uint8_t> again;
    states.pack(back, again);
    EXPECT_EQ(again, std::vector<std::uint8_t>(start, at)) << "state " << i;
    if (i == 3) continue;
    ASSERT_TRUE(states.restore(back));
    EXPECT_EQ(first_difference(whole_state(h.engine), expected[i]), "") << "state " << i;
  }
}

using testing::play_until;
using testing::tap;

class HintTest : public ::testing::TestWithParam<const char*> {};

TEST_P(HintTest, TheHintNamesTheSolversNextStepAndRingsWhatAClickHits) {
  testing::Harness h{KARAKURI_CONTENT_DIR};
  play_until(h, GetParam());
  h.frames(1);
  auto* hints = controller_of<HintManager>(h.engine.find("HintManager"));
  ASSERT_TRUE(hints);
  // What the solver says from here.
  StepSearch search(h.engine);
  ASSERT_EQ(search.run(), StepSearch::Status::Found);
  Hint expected = hint_for(search.step());
  auto saved = h.store.entries();

  tap(h.engine, "MenuButton");
  h.frames(1);
  tap(h.engine, "HintButton");
  for (int i = 0; i < 60 * 120 && hints->searching(); ++i) h.frames(1);
  ASSERT_FALSE(hints->searching());
  EXPECT_EQ(hints->hint().thing, expected.thing);
  EXPECT_EQ(hints->hint().kind, expected.kind);
  EXPECT_FALSE(hints->texts().name_of(expected.thing).empty()) << expected.thing;
  EXPECT_FALSE(hints->texts().area_of(expected.view).empty()) << expected.view;
  EXPECT_TRUE(h.engine.find("Hint_Go")->active());

  tap(h.engine, "HintMore");
  h.frames(1);
  tap(h.engine, "HintMore");
  h.frames(1);
  SceneObject* ring = h.engine.find("HintRing");
  EXPECT_TRUE(ring->active_in_hierarchy());
  EXPECT_EQ(controller_of<MoveManager>(h.engine.find("MoveManager"))->wallNo, expected.view);
  Vec3 at = ring->world_position();
  EXPECT_EQ(h.engine.hit_test(at.x, at.y), expected.target);

  // Only the hint count changed in the store.
  auto after = h.store.entries();
  std::erase_if(after, [](auto& e) { return e.first == "KEY_HINTS"; });
  EXPECT_EQ(after, saved);
  EXPECT_EQ(h.store.get("KEY_HINTS", 0), 1);
}

INSTANTIATE_TEST_SUITE_P(Playthrough, HintTest, ::testing::Values("# ---- 2.", "# ---- 3.", "# ---- 6.", "# ---- 12."));

// The hint searched ahead during play, as the game runs it.
struct SearchAhead {
  SearchAhead() { HintManager::set_search_ahead(true); }
  ~SearchAhead() { HintManager::set_search_ahead(false); }
};

// Frames until the kept search is done (or a bound is reached).
void settle_search(testing::Harness& h, HintManager& hints) {
  for (int i = 0; i < 60 * 120 && (hints.search_frame() < 0 || hints.search_running()); ++i) h.frames(1);
  ASSERT_GE(hints.search_frame(), 0);
  ASSERT_FALSE(hints.search_running());
}

// What a tap-time search from the state now says, then the hint the game
// shows after the menu and the hint button, and the frames it waited.
void expect_ready_hint(testing::Harness& h, HintManager& hints, const std::string& where) {
  Hint expected;
  {
    StepSearch search(h.engine);
    ASSERT_EQ(search.run(), StepSearch::Status::Found) << where;
    expected = hint_for(search.step());
  }
  std::int64_t searched_from = hints.search_frame();
  tap(h.engine, "MenuButton");
  h.frames(1);
  tap(h.engine, "HintButton");
  h.frames(1);
  EXPECT_FALSE(hints.searching()) << where;
  EXPECT_EQ(hints.last_wait_frames(), 0) << where;
  EXPECT_EQ(hints.search_frame(), searched_from) << where << ": the kept answer was not used";
  EXPECT_EQ(hints.hint().kind, expected.kind) << where;
  EXPECT_EQ(hints.hint().thing, expected.thing) << where;
  EXPECT_EQ(hints.hint().view, expected.view) << where;
  EXPECT_EQ(h.engine.find("HintText")->text()->string, hints.texts().tier_text(expected, 0)) << where;
  tap(h.engine, "HintClose");
  h.frames(1);
}

// Searched ahead from a point of progress, the hint shows on the first
// frame after the tap and says what a search at the tap says; a step of
// progress drops the kept answer and the next one is searched from the new
// state; so does a move that makes no progress.
TEST(HintAhead, TheReadyHintShowsAtOnceAndAMoveDropsIt) {
  testing::Harness h{KARAKURI_CONTENT_DIR};
  play_until(h, "# ---- 2.");
  SearchAhead ahead;
  h.frames(1);
  auto* hints = controller_of<HintManager>(h.engine.find("HintManager"));
  ASSERT_TRUE(hints);
  settle_search(h, *hints);
  expect_ready_hint(h, *hints, "before stage 2");

  // Progress: the solver's next step, taken.
  std::int64_t old_search = hints->search_frame();
  {
    StepSearch step(h.engine);
    ASSERT_EQ(step.run(), StepSearch::Status::Found);
    step.apply_result();
  }
  h.frames(1);
  settle_search(h, *hints);
  EXPECT_GT(hints->search_frame(), old_search);
  expect_ready_hint(h, *hints, "a step later");

  // No progress, only the view moves: the answer searched before is dropped.
  old_search = hints->search_frame();
  auto* moves = controller_of<MoveManager>(h.engine.find("MoveManager"));
  std::string view = moves->wallNo;
  // Any tap that moves the view and sets nothing.
  for (SceneObject* o : StepSearch::tappable(h.engine))
    if (o->button() && !o->button()->bindings.empty() && o->button()->bindings[0].method.rfind("PushButton", 0) == 0) {
      h.engine.press(*o);
      break;
    }
  h.frames(60);  // the move's wipe, then the next check
  settle_search(h, *hints);
  ASSERT_NE(moves->wallNo, view) << "no arrow moved the view";
  EXPECT_GT(hints->search_frame(), old_search);
  expect_ready_hint(h, *hints, "after a move");
}

HintTexts hint_texts() {
  HintTexts texts;
  std::string error;
  EXPECT_TRUE(texts.load(std::string(KARAKURI_CONTENT_DIR) + "/hints.json", error)) << error;
  return texts;
}

// Every text of the hint table is in the catalogues' template (so every
// language translates it; the catalogue test checks the languages).
TEST(HintTexts, EveryTextIsInTheTemplate) {
  HintTexts texts = hint_texts();
  Catalogue pot;
  std::string error;
  ASSERT_TRUE(pot.read(std::string(KARAKURI_CONTENT_DIR) + "/locale/karakuri.pot", error)) << error;
  std::set<std::string> ids;
  for (const CatalogueEntry& e : pot.entries())
    if (e.context.empty()) ids.insert(e.id);
  std::vector<std::string> all = {texts.thinking, texts.none, texts.more, texts.spot, texts.count};
  for (const auto& [kind, tiers] : texts.tiers) all.insert(all.end(), tiers.begin(), tiers.end());
  for (const auto& [view, area] : texts.areas) all.push_back(area);
  for (const auto& [object, name] : texts.things) all.push_back(name);
  std::string missing;
  for (const std::string& t : all)
    if (!ids.count(t)) missing += "\n  " + t;
  EXPECT_TRUE(missing.empty()) << "not in karakuri.pot:" << missing;
}

// The tiers read in the language chosen: the template, the area and the
// name each from the catalogue.
TEST(HintTexts, TiersFollowTheLanguage) {
  HintTexts texts = hint_texts();
  Catalogue en;
  std::string error;
  ASSERT_TRUE(read_language(KARAKURI_CONTENT_DIR, Language::English, en, error)) << error;
  set_text_language(Language::English, std::move(en));
  struct Case {
    Hint hint;
    int tier;
    const char* english;
  } cases[] = {
      {{"pickup", "SYOMEN", "Item1_Ari"}, 0, "Have a look around the hallway."},
      {{"pickup", "SYOMEN", "Item1_Ari"}, 1, "Something to pick up: Crane piece."},
      {{"pickup", "SYOMEN", "Item1_Ari"}, 2, "Tap where the ring glows."},
      {{"use", "UZUMAKIPASS", "Keyhole"}, 1, "Try something you carry on the keyhole."},
      {{"puzzle", "HIDARIHEYA", "Tentou1_Lamp3"}, 0, "There is a puzzle you can solve in the left room (the study)."},
      {{"puzzle", "HIDARIHEYA", "Tentou1_Lamp3"}, 1, "Set the lamp panel as a clue somewhere shows."},
      {{"lock", "MIGIHEYA", "Change4_Dial1"}, 0, "There is a lock you can open in the right room (the tea room)."},
      {{"door", "LAST", "LastDoor"}, 1, "Open the gate doors and go outside."},
  };
  for (const Case& c : cases) EXPECT_EQ(texts.tier_text(c.hint, c.tier), c.english) << c.hint.kind << " " << c.tier;
  EXPECT_EQ(content_text(texts.more), "Tell me more");
  set_text_language(Language::Japanese, {});
  EXPECT_EQ(texts.tier_text(cases[0].hint, 0), "廊下を調べてみましょう。");
}

}  // namespace
}  // namespace karakuri
