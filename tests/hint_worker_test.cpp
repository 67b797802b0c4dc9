// The hint's search on a second engine in a thread of its own: the player's
// state passes whole into the worker's engine, the threaded hint names the
// step the search between frames names, a newer state stops a stale
// search, and a scene change or the end of the game stops the thread.
// Nothing here sleeps: the tests wait for the worker through its hooks.
#include "progress/hint_worker.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/script_runner.h"
#include "explore/move_manager.h"
#include "platform/texts.h"
#include "support/fixture.h"
#include "support/playthrough.h"

namespace karakuri {
namespace {

using testing::tap;

// Plays full.sim up to (not including) the line that starts with `stop`,
// then one frame more.
void play_to(testing::Harness& h, const std::string& stop) {
  testing::play_until(h, stop);
  h.frames(1);
}

// The hint a search between frames on the game's own engine gives.
Hint in_frame_hint(Engine& engine) {
  StepSearch search(engine, hint_search_options(engine));
  EXPECT_EQ(search.run(), StepSearch::Status::Found);
  return search.status() == StepSearch::Status::Found ? hint_for(search.step()) : Hint{};
}

std::int64_t place_of(Engine& engine, const SceneObject* object) {
  std::int64_t at = 0, found = -1;
  for_each_object(engine.root(), [&](SceneObject& o) {
    if (&o == object) found = at;
    ++at;
  });
  return found;
}

// Where two portable states differ first, or "" when they are the same.
std::string difference(const PortableState& a, const PortableState& b) {
  if (a.scene != b.scene || a.shape != b.shape) return "scene";
  for (std::size_t i = 0; i < a.objects.size(); ++i)
    if (!(a.objects[i] == b.objects[i])) return "object " + std::to_string(i);
  auto first = [](const auto& x, const auto& y, const char* what) -> std::string {
    if (x.size() != y.size()) return std::string(what) + " count";
    for (std::size_t i = 0; i < x.size(); ++i)
      if (!(x[i] == y[i])) return std::string(what) + " " + std::to_string(i);
    return "";
  };
  for (const std::string& d :
       {first(a.ints, b.ints, "int"), first(a.floats, b.floats, "float"), first(a.strings, b.strings, "text"),
        first(a.refs, b.refs, "ref"), first(a.started, b.started, "started"), first(a.calls, b.calls, "call"),
        first(a.store, b.store, "store")})
    if (!d.empty()) return d;
  if (a.taps != b.taps || a.requested_scene != b.requested_scene || a.now != b.now || a.frame_index != b.frame_index ||
      a.next_sequence != b.next_sequence || a.music != b.music)
    return "engine run";
  return "";
}

struct SearchThread {
  explicit SearchThread(bool ahead = false) {
    HintManager::set_search_thread(true);
    HintManager::set_search_ahead(ahead);
  }
  ~SearchThread() {
    HintManager::set_search_thread(false);
    HintManager::set_search_ahead(false);
  }
};

// A state taken from one engine and put into another with the same scene
// is the same state there, and it plays on the same: after the same taps
// both engines are again in one state (no part of the state was left
// behind). States from the middle of a wipe (delayed calls pending), from
// late in the game, and from the ending's fades.
class PortableStateTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PortableStateTest, PassesWholeToASecondEngineAndPlaysOnTheSame) {
  testing::Harness game{KARAKURI_CONTENT_DIR};
  play_to(game, GetParam());
  random_walk(game.engine, 7, 5);
  Vec3 p = game.engine.find("AHidari")->world_position();
  game.engine.tap(p.x, p.y);  // a wipe, if the left arrow shows
  game.frames(5);
  PortableState state = PortableState::of(game.engine);

  testing::Harness second{KARAKURI_CONTENT_DIR};
  ASSERT_TRUE(second.engine.load_scene("GameScene"));
  second.frames(3);
  std::string error;
  ASSERT_TRUE(state.put(second.engine, error)) << error;
  EXPECT_EQ(difference(PortableState::of(second.engine), state), "");
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    random_walk(game.engine, seed, 8);
    random_walk(second.engine, seed, 8);
    game.frames(2);
    second.frames(2);
    EXPECT_EQ(difference(PortableState::of(second.engine), PortableState::of(game.engine)), "")
        << "after walk " << seed;
  }
  // Into an engine that has played on (the worker's engine takes state after
  // state): the state is whole again there.
  ASSERT_TRUE(state.put(second.engine, error)) << error;
  EXPECT_EQ(difference(PortableState::of(second.engine), state), "") << "put again";
}

INSTANTIATE_TEST_SUITE_P(Playthrough, PortableStateTest,
                         ::testing::Values("# ---- 2.", "# ---- 12.", "# ---- 21.", "expect shown Clear_fadein 1"));

// A search that tries the ending (the last door's second tap) puts the
// game's music back: the ending's tune is part of the state it restores.
TEST(PortableState, ASearchThroughTheEndingLeavesTheGamesTune) {
  testing::Harness h{KARAKURI_CONTENT_DIR};
  play_to(h, "click LastDoor");
  auto* moves = controller_of<MoveManager>(h.engine.find("MoveManager"));
  ASSERT_EQ(moves->ending_tune, 0);
  StepSearch search(h.engine);
  ASSERT_EQ(search.run(), StepSearch::Status::Found);
  EXPECT_TRUE(search.step().reaches_goal);
  h.frames(1);
  EXPECT_EQ(moves->ending_tune, 0);
  EXPECT_TRUE(h.engine.find("BGM")->active());
  EXPECT_FALSE(h.engine.find("BGM2")->active());
}

TEST(PortableState, IsRefusedByAnotherSceneTree) {
  testing::Harness game{KARAKURI_CONTENT_DIR};
  ASSERT_TRUE(game.engine.load_scene("GameScene"));
  PortableState state = PortableState::of(game.engine);
  testing::Harness title{KARAKURI_CONTENT_DIR};
  ASSERT_TRUE(title.engine.load_scene("TitleScene"));
  std::string error;
  EXPECT_FALSE(state.put(title.engine, error));
  EXPECT_NE(error.find("GameScene"), std::string::npos) << error;
}

// The game asks the worker at the hint button; the hint shown in the frame
// after the worker answered is the step the search between frames gives,
// its ring over the same object.
class ThreadedHint : public ::testing::TestWithParam<const char*> {};

TEST_P(ThreadedHint, NamesTheSameStepAsTheSearchBetweenFrames) {
  SearchThread thread;
  testing::Harness h{KARAKURI_CONTENT_DIR};
  play_to(h, GetParam());
  Hint expected = in_frame_hint(h.engine);
  auto* hints = controller_of<HintManager>(h.engine.find("HintManager"));
  ASSERT_TRUE(hints);
  tap(h.engine, "MenuButton");
  h.frames(1);
  tap(h.engine, "HintButton");
  ASSERT_TRUE(hints->worker());
  EXPECT_TRUE(hints->searching());
  hints->wait_for_search();
  h.frames(1);
  ASSERT_FALSE(hints->searching());
  EXPECT_EQ(hints->hint().kind, expected.kind);
  EXPECT_EQ(hints->hint().thing, expected.thing);
  EXPECT_EQ(hints->hint().view, expected.view);
  EXPECT_EQ(hints->hint().target, expected.target);
  EXPECT_EQ(h.engine.find("HintText")->text()->string, hints->texts().tier_text(expected, 0));
  tap(h.engine, "HintMore");
  h.frames(1);
  tap(h.engine, "HintMore");
  h.frames(1);
  Vec3 at = h.engine.find("HintRing")->world_position();
  EXPECT_EQ(h.engine.hit_test(at.x, at.y), expected.target);
}

INSTANTIATE_TEST_SUITE_P(Playthrough, ThreadedHint,
                         ::testing::Values("# ---- 2.", "# ---- 3.", "# ---- 6.", "# ---- 12."));

// A state the worker cannot take (a scene built in code under the game
// scene's name) is searched between frames instead, and the player still
// gets an answer.
TEST(ThreadedHint, AStateTheWorkerCannotTakeIsSearchedBetweenFrames) {
  SearchThread thread;
  testing::Harness h{KARAKURI_CONTENT_DIR};
  auto& hints = h.add_as<HintManager>("HintManager", "HintManager");
  h.start("GameScene");
  hints.AAAAHint_open();
  ASSERT_NE(hints.request(), 0u);
  hints.wait_for_search();
  h.frames(1);
  EXPECT_EQ(hints.request(), 0u);
  for (int i = 0; i < 600 && hints.searching(); ++i) h.frames(1);
  EXPECT_FALSE(hints.searching());
  EXPECT_EQ(hints.HintText_Go->text()->string, content_text(hints.texts().none));
}

// Searching ahead in the thread: the answer is ready at the tap, and a step
// of progress drops it for a search from the new state.
TEST(ThreadedHint, SearchedAheadIsReadyAtTheTapAndProgressReplacesIt) {
  SearchThread thread(true);
  testing::Harness h{KARAKURI_CONTENT_DIR};
  play_to(h, "# ---- 2.");
  auto* hints = controller_of<HintManager>(h.engine.find("HintManager"));
  for (int step = 0; step < 2; ++step) {
    h.frames(HintManager::kCheckEvery);  // the next check starts the search ahead
    ASSERT_NE(hints->request(), 0u);
    std::uint64_t request = hints->request();
    hints->wait_for_search();
    h.frames(1);
    EXPECT_FALSE(hints->search_running());
    Hint expected = in_frame_hint(h.engine);
    tap(h.engine, "MenuButton");
    h.frames(1);
    tap(h.engine, "HintButton");
    h.frames(1);
    EXPECT_EQ(hints->last_wait_frames(), 0);
    EXPECT_EQ(hints->request(), request) << "the answer searched ahead was not used";
    EXPECT_EQ(hints->hint().thing, expected.thing);
    EXPECT_EQ(hints->hint().target, expected.target);
    tap(h.engine, "HintClose");
    h.frames(1);
    // The solver's next step, taken: progress.
    StepSearch next(h.engine);
    ASSERT_EQ(next.run(), StepSearch::Status::Found);
    next.apply_result();
    h.frames(1);
    EXPECT_NE(hints->request(), request) << "the answer for the old state was kept";
  }
}

// A search ahead that outgrows its room stops with no answer and is not
// started again from the same state; the tap searches anew without the
// bound and shows the solver's next step. In the thread and between frames.
class HintSearchRoom : public ::testing::TestWithParam<bool> {};

TEST_P(HintSearchRoom, ASearchAheadThatOutgrowsItStopsAndTheTapSearchesWithoutIt) {
  struct Settings {
    explicit Settings(bool thread) {
      HintManager::set_search_thread(thread);
      HintManager::set_search_ahead(true);
      HintManager::set_search_room(1);  // less than any search holds after a slice
    }
    ~Settings() {
      HintManager::set_search_room(0);
      HintManager::set_search_ahead(false);
      HintManager::set_search_thread(false);
    }
  } settings(GetParam());
  testing::Harness h{KARAKURI_CONTENT_DIR};
  play_to(h, "# ---- 7.");  // a search of thousands of states
  auto* hints = controller_of<HintManager>(h.engine.find("HintManager"));
  for (int i = 0; i < 600 && !hints->out_of_room(); ++i) {
    hints->wait_for_search();
    h.frames(1);
  }
  ASSERT_TRUE(hints->out_of_room());
  EXPECT_FALSE(hints->search_running());
  const std::int64_t from = hints->search_frame();
  h.frames(3 * HintManager::kCheckEvery);
  EXPECT_EQ(hints->search_frame(), from) << "searched ahead again from the same state";

  Hint expected = in_frame_hint(h.engine);
  tap(h.engine, "MenuButton");
  h.frames(1);
  tap(h.engine, "HintButton");
  h.frames(1);
  for (int i = 0; i < 60 * 120 && hints->searching(); ++i) {
    hints->wait_for_search();
    h.frames(1);
  }
  ASSERT_FALSE(hints->searching());
  EXPECT_GT(hints->search_frame(), from);
  EXPECT_EQ(hints->hint().kind, expected.kind);
  EXPECT_EQ(hints->hint().thing, expected.thing);
  EXPECT_EQ(hints->hint().target, expected.target);
  EXPECT_EQ(h.engine.find("HintText")->text()->string, hints->texts().tier_text(expected, 0));
}

INSTANTIATE_TEST_SUITE_P(InTheThreadAndBetweenFrames, HintSearchRoom, ::testing::Bool());

// A newer state stops the stale search after the slice in hand; the
// answer is the newer state's, and the stale one is never answered.
TEST(HintWorker, ANewerStateStopsAStaleSearch) {
  testing::Harness late{KARAKURI_CONTENT_DIR};
  play_to(late, "# ---- 7.");  // a search of thousands of states
  testing::Harness early{KARAKURI_CONTENT_DIR};
  play_to(early, "# ---- 2.");
  Hint expected = in_frame_hint(early.engine);

  HintWorker worker(early.engine.content());
  worker.hold(true);
  std::uint64_t stale = worker.ask(PortableState::of(late.engine));
  worker.wait_held(stale);
  std::uint64_t fresh = worker.ask(PortableState::of(early.engine));
  worker.hold(false);
  ASSERT_TRUE(worker.wait(fresh));
  EXPECT_FALSE(worker.take(stale));
  std::optional<HintWorker::Answer> answer = worker.take(fresh);
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->error.empty()) << answer->error;
  EXPECT_EQ(answer->status, StepSearch::Status::Found);
  EXPECT_EQ(answer->hint.thing, expected.thing);
  EXPECT_EQ(answer->hint.kind, expected.kind);
  EXPECT_EQ(answer->target, place_of(early.engine, expected.target));
  std::vector<HintWorker::Cancelled> cancelled = worker.cancelled();
  ASSERT_EQ(cancelled.size(), 1u);
  EXPECT_EQ(cancelled[0].request, stale);
  EXPECT_GT(cancelled[0].states, 0u);

  // A cancel drops the request in hand: it is not answered.
  worker.hold(true);
  std::uint64_t dropped = worker.ask(PortableState::of(late.engine));
  worker.wait_held(dropped);
  worker.cancel();
  EXPECT_FALSE(worker.wait(dropped));
  worker.hold(false);
}

// A state the worker's engine cannot take (another tree under the game
// scene's name) is answered with the reason, not searched.
TEST(HintWorker, AStateItCannotTakeIsAnsweredWithTheReason) {
  testing::Harness game{KARAKURI_CONTENT_DIR};
  game.add_object("Lone");
  game.start("GameScene");
  HintWorker worker(game.engine.content());
  std::uint64_t request = worker.ask(PortableState::of(game.engine));
  ASSERT_TRUE(worker.wait(request));
  std::optional<HintWorker::Answer> answer = worker.take(request);
  ASSERT_TRUE(answer);
  EXPECT_NE(answer->error.find("does not fit"), std::string::npos) << answer->error;
  EXPECT_NE(answer->status, StepSearch::Status::Found);
}

// The language switching on the game's thread while the worker's engine
// shows messages (picked-up items) in its search: the texts are guarded.
TEST(HintWorker, TheLanguageSwitchesWhileTheWorkerSearches) {
  testing::Harness h{KARAKURI_CONTENT_DIR};
  play_to(h, "# ---- 7.");
  Hint expected = in_frame_hint(h.engine);
  Catalogue en;
  std::string error;
  ASSERT_TRUE(read_language(KARAKURI_CONTENT_DIR, Language::English, en, error)) << error;
  HintWorker worker(h.engine.content());
  std::uint64_t request = worker.ask(PortableState::of(h.engine));
  for (int i = 0; i < 40; ++i) {
    set_text_language(Language::English, en);
    set_text_language(Language::Japanese, {});
  }
  ASSERT_TRUE(worker.wait(request));
  std::optional<HintWorker::Answer> answer = worker.take(request);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->hint.thing, expected.thing);
}

// A scene change in the middle of a search (the HintManager goes with its
// scene) and the end of the game (the engine goes) each stop the worker's
// thread; the game plays on.
TEST(HintWorker, ASceneChangeOrTheEndStopsTheThreadCleanly) {
  SearchThread thread;
  for (bool scene_change : {true, false}) {
    auto h = std::make_unique<testing::Harness>(KARAKURI_CONTENT_DIR);
    play_to(*h, "# ---- 7.");
    auto* hints = controller_of<HintManager>(h->engine.find("HintManager"));
    tap(h->engine, "MenuButton");
    h->frames(1);
    tap(h->engine, "HintButton");
    ASSERT_TRUE(hints->worker());
    hints->worker()->hold(true);
    hints->worker()->wait_held(hints->request());
    EXPECT_EQ(HintWorker::threads(), 1);
    if (scene_change) {
      ASSERT_TRUE(h->engine.load_scene("TitleScene"));
      EXPECT_EQ(HintWorker::threads(), 0);
      h->frames(60);
      EXPECT_EQ(h->engine.scene_name(), "TitleScene");
    }
    h.reset();
    EXPECT_EQ(HintWorker::threads(), 0);
  }
}

}  // namespace
}  // namespace karakuri
