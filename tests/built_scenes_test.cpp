// The built scene files the game reads (platform/built_scene.h): the build's
// file of each game scene loads to the same tree as its sources; a damaged
// or foreign file is a load error naming the file, never a crash, and the
// scene on screen stays; scenepack fails on a faulty scene with the
// loader's message and writes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "platform/built_scene.h"
#include "platform/component.h"
#include "platform/scene_object.h"
#include "support/fixture.h"
#include "support/scratch.h"

namespace karakuri::testing {
namespace {

namespace fs = std::filesystem;

// What a tree holds, one line per object: its path, state, picture, size,
// components with their fields' values as the loader set them, and buttons.
std::string describe(Engine& engine) {
  // The text is compared whole, so the order in which objects, components and fields are visited
  // counts as part of the tree.
  std::ostringstream out;
  for_each_object(engine.root(), [&](SceneObject& o) {
    // The size is optional; printing "-" for none keeps an object without a size apart from one of
    // 0x0.
    auto size = o.size();
    out << o.path() << " active=" << o.active() << " pos=" << o.position().x << "," << o.position().y
        << " size=" << (size ? std::to_string(size->width) + "x" + std::to_string(size->height) : "-")
        << " picture=" << (o.picture() ? o.picture()->name : "-");
    // Only the number of bindings is printed, so two buttons bound to different methods look alike
    // here.
    if (o.button()) out << " buttons=" << o.button()->bindings.size();
    for (auto& c : o.components()) {
      out << " [" << c->type_name();
      for (const Field& f : c->fields()) {
        // The field's kind decides what its target is cast to, so each cast must stay under its
        // own kind check. A kind without a branch prints its name and no value.
        out << " " << f.name << "=";
        if (f.kind == FieldKind::Int) out << *static_cast<std::int32_t*>(f.target);
        if (f.kind == FieldKind::Object) {
          SceneObject* ref = f.object();
          // Prints the path and not the address: the two trees live in separate engines, so the
          // addresses differ even when the references agree.
          out << (ref ? ref->path() : "-");
        }
        // A list is described by its length alone; its entries are not compared.
        if (f.kind == FieldKind::ObjectList) out << f.objects().size();
        if (f.kind == FieldKind::Text) out << *static_cast<std::string*>(f.target);
      }
      out << "]";
    }
    out << "\n";
  });
  return out.str();
}

class BuiltGameScene : public ::testing::TestWithParam<const char*> {};

// Loads the same scene in two engines, one from the JSON sources and one from the build's files,
// and compares their descriptions. The built folder must be chosen before load_scene, which reads
// the scene from it.
TEST_P(BuiltGameScene, LoadsToTheTreeOfItsSources) {
  Harness sources{KARAKURI_CONTENT_DIR};
  Harness built{KARAKURI_CONTENT_DIR};
  built.engine.content().use_built_scenes(KARAKURI_BUILT_SCENES_DIR);
  std::string error;
  ASSERT_TRUE(sources.engine.load_scene(GetParam(), &error)) << error;
  ASSERT_TRUE(built.engine.load_scene(GetParam(), &error)) << error;
  std::string expected = describe(sources.engine);
  // Guards the comparison below: two trees that both came out nearly empty would be equal too.
  EXPECT_GT(std::count(expected.begin(), expected.end(), '\n'), 10);
  EXPECT_EQ(describe(built.engine), expected);
}

INSTANTIATE_TEST_SUITE_P(Scenes, BuiltGameScene, ::testing::Values("TitleScene", "GameScene"));

// Binary mode keeps every byte as it is on disk. A file that cannot be opened gives an empty
// string.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A folder of built scene files beside a content folder with a picture.
struct BuiltFolder {
  // Declared before scenes, whose initialiser builds on it.
  std::string content = scratch_content("built-scenes", {});
  fs::path scenes = fs::path(content) / "built";
  // The picture has to exist because the scene "Good" names it, and the folders have to exist
  // before anything is written into them.
  BuiltFolder() {
    fs::create_directories(scenes);
    fs::create_directories(fs::path(content) / "pictures");
    std::ofstream(fs::path(content) / "pictures" / "red.svg") << R"(<svg width="10" height="10"></svg>)";
    write("Good", encode_built_scene(nlohmann::json::parse(R"({"objects": [{"name": "Kept", "picture": "red"}]})")));
  }
  // Replaces a file of the same name. The bytes are written untouched, so a test can store
  // contents that no encoder would produce.
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(scenes / (name + ".scene"), std::ios::binary | std::ios::trunc) << bytes;
  }
};

// One faulty file: its raw bytes and a part of the error expected for them. PrintTo shows only the
// label, which keeps binary data and very long rows out of the test output.
struct Damaged {
  const char* what;
  std::string bytes;
  const char* message;
  friend void PrintTo(const Damaged& c, std::ostream* os) { *os << c.what; }
};

std::string real_game_scene() { return read_bytes(fs::path(KARAKURI_BUILT_SCENES_DIR) / "GameScene.scene"); }

// Builds a file that is wrong only in its depth. A depth of 2 gives the mark, 91, 91 and c0: two
// lists, one inside the other, around a final value.
std::string nested_arrays(std::size_t depth) {
  std::string bytes = "KSC1";
  bytes.append(depth, '\x91');  // a list of one element, again and again
  return bytes + '\xc0';
}

class DamagedBuiltScene : public ::testing::TestWithParam<Damaged> {};

// "Good" is loaded first so that there is a scene to keep. After the failed load the error must
// hold both the full path and the reason, and the old scene's name and object must still be there.
TEST_P(DamagedBuiltScene, IsALoadErrorNamingTheFileAndTheSceneStays) {
  const Damaged& c = GetParam();
  BuiltFolder folder;
  folder.write("Bad", c.bytes);
  Harness h{folder.content};
  h.engine.content().use_built_scenes(folder.scenes.string());
  std::string error;
  ASSERT_TRUE(h.engine.load_scene("Good", &error)) << error;
  EXPECT_FALSE(h.engine.load_scene("Bad", &error));
  EXPECT_NE(error.find((folder.scenes / "Bad.scene").string()), std::string::npos) << error;
  EXPECT_NE(error.find(c.message), std::string::npos) << error;
  EXPECT_EQ(h.engine.scene_name(), "Good");
  EXPECT_NE(h.engine.find("Kept"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedBuiltScene,
    ::testing::Values(
        Damaged{"empty", "", "not a built scene file"},
        Damaged{"JSON text", R"({"objects": []})", "not a built scene file"},
        Damaged{"only the mark", "KSC1", "damaged built scene file"},
        Damaged{"cut after a tenth", real_game_scene().substr(0, real_game_scene().size() / 10),
                "damaged built scene file"},
        Damaged{"cut one byte short", real_game_scene().substr(0, real_game_scene().size() - 1),
                "damaged built scene file"},
        Damaged{"bytes after the end", real_game_scene() + "x", "damaged built scene file"},
        Damaged{"nested without end", nested_arrays(100000), "nested more than"},
        Damaged{"a text that is not UTF-8", "KSC1\x81\xa7objects\x91\x81\xa4name\xa2\xc3\x28", "not UTF-8"},
        Damaged{"a name cut inside a character", "KSC1\x81\xa7objects\x91\x81\xa4name\xa1\xe3", "not UTF-8"},
        Damaged{"a key that is not UTF-8", "KSC1\x81\xa7objects\x91\x81\xa2\xed\xa0\xa4name", "not UTF-8"},
        Damaged{"a position that is not a number",
                encode_built_scene({{"objects", {{{"name", "N"}, {"position", {std::nan(""), 0.0}}}}}}), "not finite"},
        Damaged{"not a scene", encode_built_scene(nlohmann::json::array({1, 2})), "an \"objects\" array"},
        Damaged{"an include left in it",
                encode_built_scene(nlohmann::json::parse(R"({"objects": [{"include": "Good"}]})")),
                "holds its parts already"}));

// "Gone" is never written to the folder. Path and reason are matched as one string, so the reason
// has to follow directly after the file's name.
TEST(BuiltScene, AMissingFileIsNamed) {
  BuiltFolder folder;
  Harness h{folder.content};
  h.engine.content().use_built_scenes(folder.scenes.string());
  std::string error;
  EXPECT_FALSE(h.engine.load_scene("Gone", &error));
  EXPECT_NE(error.find((folder.scenes / "Gone.scene").string() + ": no such scene file"), std::string::npos) << error;
}

// ---- scenepack ----

struct Packed {
  // The exit code, or -1 when the program could not be run or did not exit by itself, for instance
  // after a crash.
  int status;
  // Standard output and standard error together, in the order they arrived.
  std::string output;
};

// Runs the tool through the shell. The two paths are in single quotes, so they may hold spaces but
// no single quote; the scene name is not quoted and must be one plain word.
Packed scenepack(const std::string& content, const std::string& scene, const fs::path& out) {
  std::string command =
      std::string(KARAKURI_SCENEPACK) + " '" + content + "' " + scene + " '" + out.string() + "' 2>&1";
  Packed result{-1, ""};
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) result.output += buffer;
  // Called only after reading to the end: pclose waits for the program, which could otherwise
  // block on a full pipe.
  int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// PartA is included twice, once among an object's children and once through PartB, which covers
// nested and repeated parts. In BadPicture and BadPart the fault lies inside the included part, so
// the error has to name a file other than the scene asked for.
std::string content_with_parts() {
  std::string dir =
      scratch_content("scenepack", {{"Whole", R"({"comment": "a scene of two parts", "objects": [
                                       {"name": "Top", "comment": "left out", "children": [{"include": "PartA"}]},
                                       {"include": "PartB"}]})"},
                                    {"PartA", R"({"objects": [{"name": "A1", "picture": "red"}, {"name": "A2"}]})"},
                                    {"PartB", R"({"objects": [{"name": "B1"}, {"include": "PartA"}]})"},
                                    {"BadPicture", R"({"objects": [{"include": "PartBad"}]})"},
                                    {"PartBad", R"({"objects": [{"name": "Lamp", "picture": "no_such"}]})"},
                                    {"BadPart", R"({"objects": [{"include": "PartNotJson"}]})"},
                                    {"PartNotJson", R"({"objects": [)"},
                                    {"MissingPart", R"({"objects": [{"include": "PartGone"}]})"}});
  fs::create_directories(fs::path(dir) / "pictures");
  std::ofstream(fs::path(dir) / "pictures" / "red.svg") << R"(<svg width="10" height="10"></svg>)";
  return dir;
}

// An include is replaced in place by the objects of its part. PartB becomes B1 followed by PartA's
// A1 and A2, so the top level ends up as Top, B1, A1, A2, while Top's children hold A1 and A2 as
// well.
TEST(Scenepack, WritesTheSceneWithItsPartsInAndNoComments) {
  std::string content = content_with_parts();
  fs::path out = fs::path(content) / "out" / "Whole.scene";
  Packed p = scenepack(content, "Whole", out);
  ASSERT_EQ(p.status, 0) << p.output;
  nlohmann::json doc;
  std::string error;
  ASSERT_TRUE(decode_built_scene(read_bytes(out), out.string(), doc, error)) << error;
  EXPECT_EQ(doc, nlohmann::json::parse(R"({"objects": [
                   {"name": "Top", "children": [{"name": "A1", "picture": "red"}, {"name": "A2"}]},
                   {"name": "B1"}, {"name": "A1", "picture": "red"}, {"name": "A2"}]})"));
}

struct Fault {
  const char* scene;
  const char* file;  // the file the message names, under scenes/
  const char* message;
  friend void PrintTo(const Fault& c, std::ostream* os) { *os << c.scene; }
};

class ScenepackFault : public ::testing::TestWithParam<Fault> {};

// The status must be exactly 1, which a crash, reported as -1, cannot satisfy. The check for
// ".partial" makes sure that no half-written file stays beside the output either.
TEST_P(ScenepackFault, FailsWithTheLoadersMessageAndWritesNothing) {
  const Fault& c = GetParam();
  std::string content = content_with_parts();
  fs::path out = fs::path(content) / "out" / (std::string(c.scene) + ".scene");
  Packed p = scenepack(content, c.scene, out);
  EXPECT_EQ(p.status, 1) << p.output;
  EXPECT_NE(p.output.find("scenepack: " + content + "/scenes/" + c.file), std::string::npos) << p.output;
  EXPECT_NE(p.output.find(c.message), std::string::npos) << p.output;
  EXPECT_FALSE(fs::exists(out));
  EXPECT_FALSE(fs::exists(out.string() + ".partial"));
}

// A broken part is blamed on its own file, but a part that does not exist is blamed on the scene
// that includes it, MissingPart.json.
INSTANTIATE_TEST_SUITE_P(Scenes, ScenepackFault,
                         ::testing::Values(Fault{"BadPicture", "PartBad.json",
                                                 "object 'Lamp', field 'picture': no picture 'no_such'"},
                                           Fault{"BadPart", "PartNotJson.json", "not valid JSON"},
                                           Fault{"MissingPart", "MissingPart.json", "no scene part"},
                                           Fault{"Nothing", "Nothing.json", "no such scene file"}));

}  // namespace
}  // namespace karakuri::testing
