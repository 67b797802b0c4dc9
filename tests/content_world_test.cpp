// The world as the game scene lays it out: everything a player taps in a
// view lies inside that view's cell of the stage, so it moves with the view
// and is never cut off by the viewport; the spots a view shows at the start
// are a finger wide and never overlap, so a tap reaches the thing under it.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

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

bool inside(const SceneObject& inner, const SceneObject& outer) {
  for (const SceneObject* p = inner.parent(); p; p = p->parent())
    if (p == &outer) return true;
  return false;
}

TEST(ContentWorld, TheSpotsOfAViewAreAFingerWideAndDoNotOverlap) {
  Harness h{std::string(KARAKURI_CONTENT_DIR)};
  std::string error;
  ASSERT_TRUE(h.engine.load_scene("GameScene", &error)) << error;
  SceneObject* stage = h.engine.find("move");
  ASSERT_NE(stage, nullptr);
  for (auto& cell : stage->children()) {
    // Cells named by their grid place ("Cell_24_16") hold no view: never shown.
    const std::string& name = cell->name();
    if (name.size() > 5 && std::isdigit(static_cast<unsigned char>(name[5]))) continue;
    std::vector<SceneObject*> spots;
    for_each_object(*cell, [&](SceneObject& o) {
      if (o.takes_touch() && o.button() && o.active_in_hierarchy()) spots.push_back(&o);
    });
    for (std::size_t i = 0; i < spots.size(); ++i) {
      Rect a = *spots[i]->world_rect();
      // A row of dial windows is as wide as the windows' spacing allows.
      bool dial = spots[i]->name().find("_Dial") != std::string::npos;
      EXPECT_GE(a.right - a.left, dial ? 90.0f : 96.0f) << spots[i]->path();
      EXPECT_GE(a.top - a.bottom, dial ? 90.0f : 96.0f) << spots[i]->path();
      for (std::size_t j = i + 1; j < spots.size(); ++j) {
        if (inside(*spots[i], *spots[j]) || inside(*spots[j], *spots[i])) continue;
        Rect b = *spots[j]->world_rect();
        bool overlap = a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
        EXPECT_FALSE(overlap) << spots[i]->path() << " overlaps " << spots[j]->path();
      }
    }
  }
}

}  // namespace
}  // namespace karakuri::testing
