// The game's own scenes, loaded from the real content folder: they load
// without a fault, every controller has all its references, pictures and
// sounds, and every button is large enough to hit with a finger.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/scene_object.h"
#include "support/fixture.h"

namespace karakuri {
namespace {

// Scene units, compared with width and height separately and without rounding, so 88 x 88 passes
// and 200 x 87 fails.
constexpr float kSmallestButton = 88;

class ContentScene : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    std::string error;
    // A fatal failure in SetUp makes gtest skip the test body, so the tests below can walk the
    // tree without asking whether a scene is there.
    ASSERT_TRUE(h.engine.load_scene(GetParam(), &error)) << error;
  }

  // Calls f(object, component, field) for every field of every component.
  template <class F>
  void each_field(F&& f) {
    for_each_object(h.engine.root(), [&](SceneObject& o) {
      for (auto& c : o.components())
        for (const Field& field : c->fields()) f(o, *c, field);
    });
  }

  testing::Harness h{KARAKURI_CONTENT_DIR};
};

std::string where(const SceneObject& o, const Field& f) { return o.path() + "." + f.name; }

TEST_P(ContentScene, EveryReferenceIsSet) {
  std::vector<std::string> unset;
  each_field([&](SceneObject& o, Component&, const Field& f) {
    if (f.kind == FieldKind::Object && !f.object()) unset.push_back(where(o, f));
    if (f.kind == FieldKind::ObjectList) {
      const ObjectRefList& list = f.objects();
      // The length and the entries are judged apart: a list of two that needs three and has a null
      // second entry is reported twice, as too short and as [1].
      if (list.size() < f.min_size) unset.push_back(where(o, f) + " (too short)");
      for (std::size_t i = 0; i < list.size(); ++i)
        if (!list[i]) unset.push_back(where(o, f) + "[" + std::to_string(i) + "]");
    }
  });
  EXPECT_EQ(unset, std::vector<std::string>{});
}

TEST_P(ContentScene, EveryImageListAndSoundIsSet) {
  std::vector<std::string> unset;
  each_field([&](SceneObject& o, Component&, const Field& f) {
    // The cast itself checks nothing, so the kind has to be tested first; && keeps the target
    // untouched for other kinds.
    if (f.kind == FieldKind::SoundClip && !*static_cast<Sound*>(f.target)) unset.push_back(where(o, f));
    if (f.kind == FieldKind::Images) {
      auto& list = *static_cast<ImageList*>(f.target);
      if (list.size() < f.min_size) unset.push_back(where(o, f) + " (too short)");
      for (std::size_t i = 0; i < list.size(); ++i)
        if (!list.at(i)) unset.push_back(where(o, f) + "[" + std::to_string(i) + "]");
    }
  });
  EXPECT_EQ(unset, std::vector<std::string>{});
}

TEST_P(ContentScene, EveryButtonIsLargeEnough) {
  std::vector<std::string> small;
  for_each_object(h.engine.root(), [&](SceneObject& o) {
    if (!o.button() || o.button()->ignore_touch) return;
    auto size = o.size();
    // A button without a size is reported as too small and not skipped; testing that first also
    // guards the two reads that follow.
    if (!size || size->width < kSmallestButton || size->height < kSmallestButton) small.push_back(o.path());
  });
  EXPECT_EQ(small, std::vector<std::string>{});
}

// The scene name also ends the test's name, where gtest takes only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Scenes, ContentScene, ::testing::Values("TitleScene", "GameScene"),
                         [](const auto& test) { return std::string(test.param); });

}  // namespace
}  // namespace karakuri
