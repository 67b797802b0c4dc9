// The hint's check of whether the game is still in the state its search
// started from: each kind of change the search tells states apart by makes
// it say the game moved on, as the search's own key does; a redraw that
// changes nothing the search looks at leaves it the same. And the game's
// hint manager, searching ahead in its thread, starts a new search after
// each change and keeps its search after each redraw.
#include "progress/search_start.h"

#include <gtest/gtest.h>

#include <functional>

#include "explore/move_manager.h"
#include "inventory/item_manager.h"
#include "progress/hint_manager.h"
#include "puzzles/button_pass_manager.h"
#include "support/fixture.h"
#include "support/playthrough.h"

namespace karakuri {
namespace {

using Result = SearchStart::Result;

template <class T>
T& controller(Engine& engine, const char* object) {
  T* c = controller_of<T>(engine.find(object));
  EXPECT_TRUE(c) << object;
  return *c;
}

// An object on screen that a tap reaches, and one hidden with its parent.
SceneObject& on_screen(Engine& engine) { return *StepSearch::tappable(engine).front(); }
SceneObject& hidden(Engine& engine) {
  SceneObject* found = nullptr;
  for_each_object(engine.root(), [&](SceneObject& o) {
    if (!found && o.parent() && !o.parent()->active_in_hierarchy() && o.picture()) found = &o;
  });
  EXPECT_TRUE(found);
  return *found;
}
// A picture other than the one `o` shows.
Picture another_picture(Engine& engine, const SceneObject& o) {
  Picture other = nullptr;
  for_each_object(engine.root(), [&](SceneObject& p) {
    if (!other && p.picture() && p.picture() != o.picture()) other = p.picture();
  });
  return other;
}

struct Case {
  const char* what;
  std::function<void(Engine&)> change;
  Result expected;
};

const Case kCases[] = {
    {"a saved value",
     [](Engine& e) {
       auto& moves = controller<MoveManager>(e, "MoveManager");
       moves.topen[1] ^= 1;
       e.store().set("KEY_T1OPEN", moves.topen[1]);
     },
     Result::Moved},
    {"a saved value that was not there", [](Engine& e) { e.store().set("KEY_NEVER_SAVED", 0); }, Result::Moved},
    {"the view",
     [](Engine& e) {
       auto& moves = controller<MoveManager>(e, "MoveManager");
       moves.wallNo = moves.wallNo == "1" ? "2" : "1";
     },
     Result::Moved},
    {"the selected slot",
     [](Engine& e) {
       auto& items = controller<ItemManager>(e, "ItemManager");
       items.item_Flame_Set = items.item_Flame_Set == 1 ? 2 : 1;
     },
     Result::Moved},
    {"the puzzle board's signal",
     [](Engine& e) { controller<ButtonPassManager>(e, "ButtonPassManager").buttonNo ^= 1; }, Result::Moved},
    {"a pending call", [](Engine& e) { e.schedule(controller<HintManager>(e, "HintManager"), "AAAAHint_close", 1.0); },
     Result::Moved},
    {"an object on screen hidden", [](Engine& e) { on_screen(e).hide(); }, Result::LooksDiffer},
    {"an object on screen moved",
     [](Engine& e) {
       SceneObject& o = on_screen(e);
       o.set_position(o.position().x + 8, o.position().y, o.position().z);
     },
     Result::LooksDiffer},
    {"an object on screen showing another picture",
     [](Engine& e) {
       SceneObject& o = on_screen(e);
       o.set_picture(another_picture(e, o));
     },
     Result::LooksDiffer},
    {"a hidden object shown (the open door of lock 4)", [](Engine& e) { e.find("T4OPEN")->show(); },
     Result::LooksDiffer},
    // Redraws that change nothing the search looks at.
    {"nothing", [](Engine&) {}, Result::Same},
    {"an object on screen changes colour",
     [](Engine& e) {
       on_screen(e).set_color({1, 0.5f, 0.5f, 1});
     },
     Result::Same},
    {"a hidden object moved",
     [](Engine& e) {
       SceneObject& o = hidden(e);
       o.set_position(o.position().x + 8, o.position().y, o.position().z);
       o.set_picture(another_picture(e, o));
     },
     Result::Same},
    // (The ending sets an object's music loop; a search between frames
    // that tries the ending does so on the game's own thread.)
    {"an object's music loop set again", [](Engine& e) { e.find("BGM2")->set_music(e.find("BGM2")->music()); },
     Result::Same},
    {"the hint count",
     [](Engine& e) {
       auto& hints = controller<HintManager>(e, "HintManager");
       e.store().set("KEY_HINTS", ++hints.hints_In);
       hints.tier_In = 1;
     },
     Result::Same},
    {"a saved value changed and changed back",
     [](Engine& e) {
       std::int32_t was = e.store().get("KEY_T1OPEN", 0);
       e.store().set("KEY_T1OPEN", 1 - was);
       e.store().set("KEY_T1OPEN", was);
     },
     Result::Same},
    {"an object moved and moved back",
     [](Engine& e) {
       SceneObject& o = on_screen(e);
       Vec3 was = o.position();
       o.set_position(was.x + 8, was.y, was.z);
       o.set_position(was);
     },
     Result::Same},
};

class SearchStartTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    game_ = new testing::Harness{KARAKURI_CONTENT_DIR};
    testing::play_until(*game_, "# ---- 12.");
    game_->frames(1);
  }
  static void TearDownTestSuite() {
    delete game_;
    game_ = nullptr;
  }
  static testing::Harness* game_;
};
testing::Harness* SearchStartTest::game_ = nullptr;

// The check against the search's own key, from a start in the middle of
// the game, after each change.
TEST_F(SearchStartTest, SaysMovedForEachChangeTheSearchSeesAndSameForARedraw) {
  Engine& engine = game_->engine;
  for (const Case& c : kCases) {
    Snapshot before = Snapshot::take(engine);
    const std::size_t slots = engine.store().size();
    SolverOptions options = hint_search_options(engine);
    SearchStart start(engine, options);
    StepSearch search(engine, options);
    ASSERT_EQ(start.compare(), Result::Same) << c.what << ": before the change";
    c.change(engine);
    EXPECT_EQ(start.compare(), c.expected) << c.what;
    EXPECT_EQ(search.starts_here(), c.expected == Result::Same) << c.what << ": the search's key";
    // Asked again, it says the same.
    EXPECT_EQ(start.compare(), c.expected) << c.what << ": again";
    ASSERT_TRUE(before.restore(engine));
    // (A value saved for the first time leaves its slot in the store, which
    // the search counts too.)
    if (engine.store().size() == slots) {
      EXPECT_EQ(start.compare(), Result::Same) << c.what << ": put back";
    }
  }
}

// The game searching ahead in the thread: a change starts a search from
// the new state at the next check (once no call is pending); a redraw
// keeps the search in hand.
TEST_F(SearchStartTest, TheHintSearchedAheadStartsAnewOnEachChangeAndNotOnARedraw) {
  HintManager::set_search_thread(true);
  HintManager::set_search_ahead(true);
  Engine& engine = game_->engine;
  auto& hints = controller<HintManager>(engine, "HintManager");
  for (const Case& c : kCases) {
    Snapshot before = Snapshot::take(engine);
    game_->frames(HintManager::kCheckEvery);
    std::uint64_t request = hints.request();
    ASSERT_NE(request, 0u) << c.what << ": no search ahead";
    c.change(engine);
    game_->frames(HintManager::kCheckEvery);
    // While a call is pending the game is not settled: no search starts
    // until it has run.
    if (c.expected == Result::Same || engine.pending_calls() > 0)
      EXPECT_EQ(hints.request(), request) << c.what << ": searched again";
    else
      EXPECT_NE(hints.request(), request) << c.what << ": the search from before was kept";
    ASSERT_TRUE(before.restore(engine));
  }
  HintManager::set_search_ahead(false);
  HintManager::set_search_thread(false);
}

}  // namespace
}  // namespace karakuri
