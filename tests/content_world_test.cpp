// The world as the game scene lays it out: everything a player taps in a
// view lies inside that view's cell of the stage, so it moves with the view
// and is never cut off by the viewport.
#include <gtest/gtest.h>

#include <string>

#include "support/fixture.h"

namespace karakuri::testing {
namespace {

TEST(ContentWorld, EverySpotPickUpAndPieceLiesInsideItsViewCell) {
  Harness h{std::string(KARAKURI_CONTENT_DIR)};
  std::string error;
  ASSERT_TRUE(h.engine.load_scene("GameScene", &error)) << error;
  SceneObject* stage = h.engine.find("move");
  ASSERT_NE(stage, nullptr);
  int checked = 0;
  for (auto& cell : stage->children()) {
    Vec3 c = cell->world_position();
    Rect bounds{c.x - 350, c.y - 300, c.x + 350, c.y + 300};
    for_each_object(*cell, [&](SceneObject& o) {
      if (!o.takes_touch() || !o.button()) return;
      ++checked;
      auto rect = o.world_rect();
      ASSERT_TRUE(rect.has_value()) << o.path() << " takes taps but has no size";
      EXPECT_TRUE(rect->left >= bounds.left && rect->right <= bounds.right && rect->bottom >= bounds.bottom &&
                  rect->top <= bounds.top)
          << o.path() << " reaches outside its view " << cell->name();
    });
  }
  EXPECT_GT(checked, 0) << "no buttons found in the stage";
}

}  // namespace
}  // namespace karakuri::testing
