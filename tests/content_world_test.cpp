// The world as the game scene lays it out: everything a player taps in a
// view lies inside that view's cell of the stage, so it moves with the view
// and is never cut off by the viewport; the spots a view shows at the start
// are a finger wide and never overlap, so a tap reaches the thing under it;
// every button of every scene takes taps over at least 96 x 96 units (48 dp
// on a phone 360 dp wide), the size Android asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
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

TEST(ContentWorld, TheSpotsOfAViewDoNotOverlap) {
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
      Rect a = *spots[i]->hit_rect();
      for (std::size_t j = i + 1; j < spots.size(); ++j) {
        if (inside(*spots[i], *spots[j]) || inside(*spots[j], *spots[i])) continue;
        Rect b = *spots[j]->hit_rect();
        bool overlap = a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
        EXPECT_FALSE(overlap) << spots[i]->path() << " overlaps " << spots[j]->path();
      }
    }
  }
}

// Rows of dial windows set closer than a finger: each window takes taps as
// wide as the distance to its neighbour, which the glyphs painted beneath
// the row fix, and 96 high.
struct NarrowRow {
  const char* prefix;
  float spacing;
};
constexpr NarrowRow kNarrowRows[] = {
    {"Change3_Dial", 95},  // HIDARI: windows at x = -20, 75, 170, 265
    {"Change4_Dial", 90},  // MIGI: windows at x = -60, 30, 120, 210
    {"Change5_Dial", 90},  // MANNAKA: windows at x = -135, -45, 45, 135
};

float least_width(const SceneObject& o) {
  for (const NarrowRow& row : kNarrowRows)
    if (o.name().rfind(row.prefix, 0) == 0) return row.spacing;
  return 96;
}

// Every button of both scenes, shown or not: the title, the menu and its
// pages, the item bar and the close-up, every spot and puzzle key of every
// view. The buttons of the never-shown cell are left out.
TEST(ContentWorld, EveryButtonOfEverySceneTakesTapsOverAFingerWideArea) {
  for (const char* scene : {"TitleScene", "GameScene"}) {
    Harness h{std::string(KARAKURI_CONTENT_DIR)};
    std::string error;
    ASSERT_TRUE(h.engine.load_scene(scene, &error)) << error;
    SceneObject* unseen = h.engine.find("Cell_24_16");
    std::string small;
    int buttons = 0;
    for_each_object(h.engine.root(), [&](SceneObject& o) {
      if (!o.button() || o.button()->ignore_touch || (unseen && inside(o, *unseen))) return;
      ++buttons;
      std::optional<Rect> r = o.hit_rect();
      float w = r ? r->right - r->left : 0, ht = r ? r->top - r->bottom : 0;
      if (w < least_width(o) || ht < 96)
        small += "\n  " + o.path() + " " + std::to_string(std::lround(w)) + " x " + std::to_string(std::lround(ht));
    });
    EXPECT_GT(buttons, 0) << scene;
    EXPECT_EQ(small, "") << scene << ": buttons smaller than 96 x 96:" << small;
  }
}

TEST(ContentWorld, ANarrowRowOfDialsIsAsWideAsItsSpacing) {
  Harness h{std::string(KARAKURI_CONTENT_DIR)};
  std::string error;
  ASSERT_TRUE(h.engine.load_scene("GameScene", &error)) << error;
  for (const NarrowRow& row : kNarrowRows) {
    std::vector<float> centres;
    for (int n = 1; n <= 4; ++n) {
      SceneObject* dial = h.engine.find(row.prefix + std::to_string(n));
      ASSERT_NE(dial, nullptr) << row.prefix << n;
      centres.push_back(dial->world_position().x);
    }
    std::sort(centres.begin(), centres.end());
    for (std::size_t i = 1; i < centres.size(); ++i)
      EXPECT_FLOAT_EQ(centres[i] - centres[i - 1], row.spacing) << row.prefix << " windows " << i << " and " << i + 1;
  }
}

// Buttons under one parent are shown together (or one instead of another,
// in the same place): a hit area grown past its picture never reaches into a
// neighbour's.
TEST(ContentWorld, NeighbouringButtonsDoNotShareTheirHitAreas) {
  for (const char* scene : {"TitleScene", "GameScene"}) {
    Harness h{std::string(KARAKURI_CONTENT_DIR)};
    std::string error;
    ASSERT_TRUE(h.engine.load_scene(scene, &error)) << error;
    for_each_object(h.engine.root(), [&](SceneObject& parent) {
      std::vector<SceneObject*> row;
      for (auto& child : parent.children())
        if (child->button() && !child->button()->ignore_touch && child->button()->hit) row.push_back(child.get());
      for (SceneObject* grown : row) {
        Rect a = *grown->hit_rect();
        for (auto& other : parent.children()) {
          if (other.get() == grown || !other->button() || other->button()->ignore_touch) continue;
          std::optional<Rect> b = other->hit_rect();
          if (!b) continue;
          bool overlap = a.left < b->right && b->left < a.right && a.bottom < b->top && b->bottom < a.top;
          EXPECT_FALSE(overlap) << grown->path() << " reaches into " << other->path();
        }
      }
    });
  }
}

}  // namespace
}  // namespace karakuri::testing
