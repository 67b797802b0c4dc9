// What the game expects the player to see next, so that a back end can get
// it ready in idle time: the views a tap leads to from the current one, and
// the game scene built while the title shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "explore/move_manager.h"
#include "inventory/item_manager.h"
#include "platform/component.h"
#include "platform/scene_object.h"
#include "support/fixture.h"
#include "support/scratch.h"
#include "title/title_manager.h"

namespace karakuri {
namespace {

std::vector<std::string> names(const std::vector<const SceneObject*>& objects) {
  std::vector<std::string> out;
  for (const SceneObject* o : objects) out.push_back(o ? o->name() : "(null)");
  return out;
}

// From a view (with the lock flags set as given): the cells of the views
// ahead, nearest first: back, the zoom spots on the view in scene order, the
// other side of a room change, turning right and left.
struct Ahead {
  const char* view;
  std::vector<int> open_locks;
  std::vector<std::string> cells;
  bool key_turned = false;  // the key has turned in the spiral box
};
void PrintTo(const Ahead& c, std::ostream* os) {
  *os << c.view;
  for (int lock : c.open_locks) *os << " lock " << lock << " open";
  if (c.key_turned) *os << " key turned";
}

class ViewsAhead : public ::testing::TestWithParam<Ahead> {};

TEST_P(ViewsAhead, AreTheViewsATapLeadsTo) {
  testing::Harness h{KARAKURI_CONTENT_DIR};
  std::string error;
  ASSERT_TRUE(h.engine.load_scene("GameScene", &error)) << error;
  auto* mm = dynamic_cast<MoveManager*>(h.engine.find("MoveManager")->components().front().get());
  ASSERT_NE(mm, nullptr);
  for (int lock : GetParam().open_locks) mm->topen[lock] = 1;
  auto* items = dynamic_cast<ItemManager*>(h.engine.find("ItemManager")->components().front().get());
  ASSERT_NE(items, nullptr);
  items->key_In = GetParam().key_turned ? 1 : 0;
  mm->wallNo = GetParam().view;
  mm->Display();
  EXPECT_EQ(names(h.engine.shown_next()), GetParam().cells);
}

INSTANTIATE_TEST_SUITE_P(
    Views, ViewsAhead,
    ::testing::Values(
        Ahead{"SYOMEN", {}, {"Cell_HIDARI", "Cell_MANNAKA", "Cell_MIGI"}},
        // The colour-locked passage shows its closed entrance, and once lock 1
        // is open the wipe into the room.
        Ahead{"HIDARI", {}, {"Cell_SYOMEN", "Cell_IROPASS", "Cell_HIDARIHEYA"}},
        Ahead{"HIDARI", {1}, {"Cell_SYOMEN", "Cell_HIDARIHEYA"}},
        // The spiral box, closed or with its lid raised once the key turned
        // in it; the fusuma is locked (a cue) until lock 8 opens the wipe.
        Ahead{"MIGI", {}, {"Cell_SYOMEN", "Cell_UZUMAKIPASS", "Cell_MIGIHEYA"}},
        Ahead{"MIGI", {}, {"Cell_SYOMEN", "Cell_UZUMAKIPASSOPEN", "Cell_MIGIHEYA"}, true},
        Ahead{"MANNAKA", {}, {"Cell_SYOMEN", "Cell_PANEL", "Cell_NIWA"}},
        Ahead{"WALL_FRONT", {}, {"Cell_WALL_RIGHT", "Cell_WALL_LEFT"}},
        Ahead{"DESK", {}, {"Cell_KAKEZIKU", "Cell_MAKIMONO", "Cell_NANAMEPASS", "Cell_ZABUTON", "Cell_DENKI2"}},
        // The passage behind lock 2 leads to its open view once the lock is open.
        Ahead{"DESK", {2}, {"Cell_KAKEZIKU", "Cell_MAKIMONO", "Cell_NANAMEPASSOPEN", "Cell_ZABUTON", "Cell_DENKI2"}}));

TEST(NextScene, TheTitleLetsTheGameSceneBeBuiltAheadAndItStartsFromTheStoreAsItIsThen) {
  testing::Harness h{KARAKURI_CONTENT_DIR};
  std::string error;
  ASSERT_TRUE(h.engine.load_scene("TitleScene", &error)) << error;
  EXPECT_TRUE(h.engine.next_scene_to_prepare());
  EXPECT_EQ(names(h.engine.shown_next()), std::vector<std::string>{});
  h.engine.prepare_next_scene();
  EXPECT_FALSE(h.engine.next_scene_to_prepare());
  // The built scene is what the title expects to be seen next, whole.
  std::vector<const SceneObject*> next = h.engine.shown_next();
  ASSERT_EQ(next.size(), 1u);
  const SceneObject* built = next.back();
  // Nothing of it has started: a lock opened after it was built is there
  // when the game scene starts.
  h.store.set("KEY_T1OPEN", 1);
  h.engine.request_scene("GameScene");
  h.engine.frame();
  ASSERT_EQ(h.engine.scene_name(), "GameScene");
  EXPECT_EQ(&h.engine.root(), built);
  auto* mm = dynamic_cast<MoveManager*>(h.engine.find("MoveManager")->components().front().get());
  ASSERT_NE(mm, nullptr);
  EXPECT_EQ(mm->topen[1], 1);
  EXPECT_EQ(mm->wallNo, "SYOMEN");
  // The game scene expects nothing after it.
  EXPECT_FALSE(h.engine.next_scene_to_prepare());
}

std::vector<std::string> names(const std::vector<Sound>& sounds) {
  std::vector<std::string> out;
  for (Sound s : sounds) out.push_back(s ? s->name : "(null)");
  return out;
}

// What the player may hear next: the title's sounds while it shows, and the
// game scene's music loop once the scene is built ahead, the loop the game
// scene then starts with.
TEST(NextScene, TheTitlesSoundsAndTheGameScenesMusicAreHeardNext) {
  testing::Harness h{KARAKURI_CONTENT_DIR};
  std::string error;
  ASSERT_TRUE(h.engine.load_scene("TitleScene", &error)) << error;
  EXPECT_EQ(names(h.engine.heard_next()), (std::vector<std::string>{"GAME", "push2", "song1"}));
  EXPECT_EQ(h.engine.music_next(), nullptr) << "nothing is built ahead yet";
  h.engine.prepare_next_scene();
  Sound loop = h.engine.music_next();
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->name, "bgm_loop");
  h.engine.request_scene("GameScene");
  h.engine.frame();
  ASSERT_EQ(h.engine.scene_name(), "GameScene");
  EXPECT_EQ(h.audio.music, loop);
  EXPECT_EQ(h.engine.music_next(), nullptr) << "the game scene expects none after it";
  // The game's sounds, each once, none of them the music loop.
  std::vector<std::string> heard = names(h.engine.heard_next());
  EXPECT_GT(heard.size(), 10u);
  for (const std::string& name : heard) {
    EXPECT_EQ(std::count(heard.begin(), heard.end(), name), 1) << name;
    EXPECT_NE(name, "bgm_loop");
  }
}

TEST(NextScene, OneThatCannotBeBuiltIsReportedWhenItLoads) {
  testing::Harness h{testing::scratch_content("ahead", {{"GameScene", R"({"objects": [{"name": 1}]})"}})};
  h.add_as<TitleManager>("TitleManager");
  h.start("TitleScene");
  EXPECT_TRUE(h.engine.next_scene_to_prepare());
  h.engine.prepare_next_scene();
  EXPECT_FALSE(h.engine.next_scene_to_prepare());
  EXPECT_EQ(h.engine.shown_next().size(), 0u);
  std::string error;
  EXPECT_FALSE(h.engine.load_scene("GameScene", &error));
  EXPECT_NE(error.find("GameScene"), std::string::npos) << error;
  EXPECT_EQ(h.engine.scene_name(), "TitleScene");
}

TEST(NextScene, OneWhoseFileIsStillToComeIsBuiltOnceItIsThere) {
  const std::string dir = testing::scratch_content("ahead-later", {});
  testing::Harness h{dir};
  h.add_as<TitleManager>("TitleManager");
  h.start("TitleScene");
  h.engine.prepare_next_scene();
  EXPECT_TRUE(h.engine.next_scene_to_prepare());
  EXPECT_EQ(h.engine.shown_next().size(), 0u);
  std::ofstream(dir + "/scenes/GameScene.json") << R"({"objects": [{"name": "Marker"}]})";
  h.engine.prepare_next_scene();
  EXPECT_FALSE(h.engine.next_scene_to_prepare());
  ASSERT_EQ(h.engine.shown_next().size(), 1u);
  const SceneObject& built = *h.engine.shown_next().back();
  ASSERT_EQ(built.children().size(), 1u);
  EXPECT_EQ(built.children().front()->name(), "Marker");
}

}  // namespace
}  // namespace karakuri
