/*
 * Checks how a fade drives its object's alpha: linear in the time the object has been shown, not
 * clamped at either end, and paused while hidden. The tests build a scene in a Harness, run engine
 * time and read the colour back.
 */
#include <gtest/gtest.h>

#include "support/fixture.h"
#include "title/fade.h"

namespace karakuri {
namespace {

struct FadeCase {
  const char* type;
  float fadetime;
  double after;
  float alpha;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FadeCase.
void PrintTo(const FadeCase& c, std::ostream* os) {
  *os << c.type << " over " << c.fadetime << " s, at " << c.after << " s";
}

class FadeTest : public ::testing::TestWithParam<FadeCase> {};

TEST_P(FadeTest, AlphaFollowsTheTimeShownWithoutClamping) {
  const FadeCase& c = GetParam();
  testing::Harness h;
  auto& fade = h.add_as<Fade>(c.type, "Wall");
  fade.fadetime = c.fadetime;
  // Three different channel values, compared exactly below, show that the fade touches alpha
  // alone.
  h.object("Wall").set_color({0.2f, 0.4f, 0.6f, 1});
  h.start();
  h.run_for(c.after);
  Color color = h.object("Wall").color();
  EXPECT_NEAR(color.a, c.alpha, 1e-3);
  EXPECT_EQ(color.r, 0.2f);
  EXPECT_EQ(color.g, 0.4f);
  EXPECT_EQ(color.b, 0.6f);
}

// A fadein expects 1 - after / fadetime, so 3 s of 2 gives -0.5; a fadeout expects after /
// fadetime, so 6 s of 4 gives 1.5.
INSTANTIATE_TEST_SUITE_P(Times, FadeTest,
                         ::testing::Values(FadeCase{"fadein", 2, 1, 0.5f}, FadeCase{"fadein", 2, 2, 0},
                                           FadeCase{"fadein", 2, 3, -0.5f}, FadeCase{"fadeout", 4, 1, 0.25f},
                                           FadeCase{"fadeout", 4, 6, 1.5f}));

TEST(Fade, StartsWhenFirstShownAndPausesWhileHidden) {
  testing::Harness h;
  auto& fade = h.add_as<Fade>("fadein", "Wall");
  fade.fadetime = 2;
  SceneObject& wall = h.object("Wall");
  wall.hide();
  h.start();
  h.run_for(3);
  EXPECT_EQ(wall.color().a, 1);  // not started while hidden

  wall.show();
  h.frames(1);
  EXPECT_NEAR(wall.color().a, (2 - 1 / 60.0) / 2,
              1e-4);  // the first frame already counts
  h.run_for(1 - 1 / 60.0);
  EXPECT_NEAR(wall.color().a, 0.5, 1e-3);

  wall.hide();
  h.run_for(5);
  EXPECT_NEAR(wall.color().a, 0.5, 1e-3);
  wall.show();
  // Shown for 1.5 s in all, so (2 - 1.5) / 2 = 0.25; a restart would give 0.75.
  h.run_for(0.5);
  EXPECT_NEAR(wall.color().a, 0.25, 1e-3);  // continues, does not restart
}

// The engine keeps lists of what ticks and what plays music; objects added
// to or removed from a running scene must join and leave them.
TEST(Fade, AnObjectAddedToARunningSceneTicksAndOneRemovedStops) {
  testing::Harness h;
  h.add_as<Fade>("fadein", "Wall");
  h.start();
  h.frames(1);

  auto late = std::make_unique<SceneObject>("Late");
  auto fade = ComponentRegistry::instance().create("fadein");
  ASSERT_TRUE(fade);
  auto& late_fade = dynamic_cast<Fade&>(late->add_component(std::move(fade)));
  // The scene has already started, so the test itself gives the component its owner and engine.
  late_fade.attach(late.get(), &h.engine);
  late_fade.fadetime = 2;
  Sound song = h.engine.sounds().intern("song");
  late->set_music(song);
  SceneObject& added = h.engine.root().add_child(std::move(late));
  h.run_for(1);
  EXPECT_NEAR(added.color().a, 0.5, 1e-3);
  EXPECT_EQ(h.audio.music, song);

  // The returned pointer keeps the object alive, so its alpha can still be read; 0.5 after another
  // second proves that it no longer ticks.
  std::unique_ptr<SceneObject> removed = h.engine.root().remove_child(&added);
  h.run_for(1);
  EXPECT_NEAR(removed->color().a, 0.5, 1e-3);
  EXPECT_EQ(h.audio.music, nullptr);
}

}  // namespace
}  // namespace karakuri
