// The colour-vision check: CIEDE2000 against the pairs Sharma, Wu and Dalal
// published with their formula, the simulations merging the colours each
// kind of colour blindness confuses, and the check on small pictures: a
// colour-only pair merges, a mark keeps it apart, marks must agree.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "check.h"
#include "colour.h"

namespace karakuri::colourcheck {
namespace {

struct DeltaCase {
  Lab first, second;
  double expected;
};

TEST(ColourCheck, Ciede2000MatchesThePublishedPairs) {
  const DeltaCase cases[] = {
      {{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
      {{50, 0, 0}, {50, -1, 2}, 2.3669},
      {{50, 2.49, -0.001}, {50, -2.49, 0.0009}, 7.1792},
      {{50, 2.5, 0}, {73, 25, -18}, 27.1492},
      {{50, 2.5, 0}, {50, 3.1736, 0.5854}, 1.0000},
      {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
  };
  for (const DeltaCase& c : cases) {
    EXPECT_NEAR(ciede2000(c.first, c.second), c.expected, 1e-4) << c.expected;
    EXPECT_NEAR(ciede2000(c.second, c.first), c.expected, 1e-4) << c.expected;
  }
}

double delta(Vision v, const Linear& x, const Linear& y) {
  return ciede2000(lab_from_linear(simulate(v, x)), lab_from_linear(simulate(v, y)));
}

struct MergeCase {
  Vision merged_by;
  std::uint32_t first, second;  // sRGB
};

Linear rgb(std::uint32_t c) { return linear_from_srgb8(c >> 16, (c >> 8) & 0xff, c & 0xff); }

TEST(ColourCheck, EachSimulationMergesTheColoursItsEyeConfuses) {
  // Pairs well apart for most eyes that lie on a confusion line of one kind.
  const MergeCase cases[] = {
      {Vision::protanopia, 0xcc4444, 0x4f5a30},    // red and dark olive
      {Vision::deuteranopia, 0xcc4444, 0x6e7a2e},  // red and olive green
      {Vision::tritanopia, 0x5090e0, 0x50a0a0},    // sky blue and teal
  };
  for (const MergeCase& c : cases) {
    EXPECT_GT(delta(Vision::normal, rgb(c.first), rgb(c.second)), 20) << vision_name(c.merged_by);
    EXPECT_LT(delta(c.merged_by, rgb(c.first), rgb(c.second)), 10) << vision_name(c.merged_by);
  }
  // Light and dark stay apart for every eye, and grey stays grey.
  for (Vision v : kVisions) {
    EXPECT_GT(delta(v, rgb(0xf7f1e1), rgb(0x2a1c14)), 60) << vision_name(v);
    EXPECT_LT(delta(Vision::normal, rgb(0x808080), simulate(v, rgb(0x808080))), 1.5) << vision_name(v);
  }
}

// Small pictures of 40 x 40 units rendered at 2x: a square of one colour,
// with an ink square of 16 x 16 units in its middle when `marked`.
class Pictures {
 public:
  Pictures() : dir_(std::filesystem::temp_directory_path() / ("karakuri-colour-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_ / "src");
    std::filesystem::create_directories(dir_ / "png");
  }
  ~Pictures() { std::filesystem::remove_all(dir_); }

  void add(const std::string& name, std::uint32_t colour, bool marked, const std::string& mark_name) {
    std::ofstream(dir_ / "src" / (name + ".svg"))
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"40\">"
        << (mark_name.empty() ? "" : "<g data-mark=\"" + mark_name + "\"/>") << "</svg>";
    std::vector<unsigned char> rgba(80 * 80 * 4);
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 80; ++x) {
        bool ink = marked && x >= 24 && x < 56 && y >= 24 && y < 56;
        std::uint32_t c = ink ? 0x2a1c14 : colour;
        unsigned char* p = &rgba[(y * 80 + x) * 4];
        p[0] = c >> 16 & 0xff, p[1] = c >> 8 & 0xff, p[2] = c & 0xff, p[3] = 0xff;
      }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = 80;
    png.height = 80;
    png.format = PNG_FORMAT_RGBA;
    std::string path = (dir_ / "png" / (name + ".png")).string();
    ASSERT_TRUE(png_image_write_to_file(&png, path.c_str(), 0, rgba.data(), 0, nullptr));
  }

  Report run(const std::string& table) {
    std::ofstream(dir_ / "table.json") << table;
    return run_checks((dir_ / "table.json").string(), Places{(dir_ / "src").string(), (dir_ / "png").string()});
  }

 private:
  std::filesystem::path dir_;
};

std::string pair_table(const std::string& first, const std::string& second, const std::string& marks = "") {
  return R"({"checks": [{"name": "pair", "states": [{"name": "one", "picture": ")" + first + R"(", "means": "red")" +
         (marks.empty() ? "" : R"(, "mark": "circle")") + R"(}, {"name": "two", "picture": ")" + second +
         R"(", "means": "green")" + (marks.empty() ? "" : R"(, "mark": ")" + marks + R"(")") + "}]}]}";
}

TEST(ColourCheck, AColourOnlyPairMergesForDeuteranopiaAndAMarkKeepsItApart) {
  Pictures pictures;
  pictures.add("red", 0xcc4444, false, "circle");
  pictures.add("olive", 0x6e7a2e, false, "");
  pictures.add("olive_marked", 0x6e7a2e, true, "diamond");

  Report plain = pictures.run(pair_table("red", "olive"));
  ASSERT_EQ(plain.pairs.size(), 1u);
  EXPECT_TRUE(plain.faults.empty());
  EXPECT_FALSE(plain.ok());
  EXPECT_DOUBLE_EQ(plain.pairs[0].area[0], 1600);  // every sample, for most eyes
  EXPECT_DOUBLE_EQ(plain.pairs[0].area[2], 0);     // none for deuteranopia

  Report marked = pictures.run(pair_table("red", "olive_marked", "diamond"));
  ASSERT_EQ(marked.pairs.size(), 1u);
  EXPECT_TRUE(marked.ok()) << (marked.faults.empty() ? "" : marked.faults[0]);
  EXPECT_DOUBLE_EQ(marked.pairs[0].area[2], 256);  // the ink square
}

TEST(ColourCheck, MarksMustBeDrawnAndDifferWhereTheMeaningsDo) {
  Pictures pictures;
  pictures.add("red", 0xcc4444, false, "circle");
  pictures.add("blue", 0x4060d0, false, "circle");
  struct Case {
    std::string table, fault;
  };
  const Case cases[] = {
      {pair_table("red", "blue", "circle"), "different states carry the same mark circle"},
      {pair_table("red", "blue", "triangle"), "blue.svg draws no mark data-mark=\"triangle\""},
      {pair_table("red", "nowhere"), "no picture source nowhere.svg"},
      {R"({"checks": [{"name": "alone", "states": [{"name": "one", "picture": "red"}]}]})", "alone: compares no pair"},
      {R"({"checks": [{"name": "same", "states": [{"name": "a", "picture": "red", "means": "red", "mark": "circle"},
                                                {"name": "b", "picture": "blue", "means": "red", "mark": "star"}]}]})",
       "both mean red but carry the marks circle and star"},
  };
  for (const Case& c : cases) {
    Report r = pictures.run(c.table);
    EXPECT_FALSE(r.ok()) << c.fault;
    bool found = false;
    for (const std::string& f : r.faults) found = found || f.find(c.fault) != std::string::npos;
    EXPECT_TRUE(found) << c.fault << "\n" << (r.faults.empty() ? "(no fault)" : r.faults[0]);
  }
}

}  // namespace
}  // namespace karakuri::colourcheck
