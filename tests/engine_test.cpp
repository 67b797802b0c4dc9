// The engine through the headless back end: delayed calls, taps and hit
// testing, scene changes, and the loader's checks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/picture_manifest.h"
#include "platform/texts.h"
#include "support/fixture.h"
#include "support/probe.h"
#include "support/scratch.h"

namespace karakuri::testing {
namespace {

// A small content folder for these tests. The loader cases copy its pictures and sounds but write
// their own scenes.
const std::string kEngineContent = std::string(KARAKURI_TEST_DIR) + "/engine_content";

class EngineScene : public ::testing::Test {
 protected:
  // The Probe type has to be registered before SetUp loads Main, whose Controller carries one;
  // gtest runs this constructor before SetUp.
  EngineScene() : h(kEngineContent) { register_probe(); }
  void SetUp() override { ASSERT_TRUE(h.engine.load_scene("Main")) << h.engine.last_error(); }
  // Looked up afresh on each call, so after a scene change it gives the probe of the new scene. A
  // reference kept from before the change must not be used, since that probe went with its scene.
  Probe& probe() { return *h.object("Controller").component<Probe>(); }
  // The tap goes through hit testing at the object's position, so the object returned is the one
  // that took it, which may be another than the one named. The shield test relies on this.
  SceneObject* tap_centre(const std::string& name) {
    Vec3 p = h.object(name).world_position();
    return h.engine.tap(p.x, p.y);
  }
  Harness h;
};

// ---- Delayed calls ----

TEST_F(EngineScene, DelayedCallsRunInDueOrderWithTiesInSchedulingOrder) {
  Probe& p = probe();
  p.bindable("Mark3", [&] { p.log.push_back(3); });
  p.private_step("Mark4", [&] { p.log.push_back(4); });
  p.invoke("Mark4", 0.5);  // due last
  p.invoke("Mark3", 0.1);
  p.invoke("Secret", 0.1);  // same due time as Mark3, scheduled after it
  h.run_for(1);
  // Secret logs 99. Mark4 was scheduled first and still comes last, so the due time decides, and
  // the order of the invoke calls settles only the tie at 0.1 s.
  EXPECT_EQ(p.log, (std::vector<std::int32_t>{3, 99, 4}));
}

TEST_F(EngineScene, ADelayedCallNeverRunsInTheFrameThatScheduledItNorEarly) {
  Probe& p = probe();
  // Scheduled between frames, as a tap's handler would: the next frame is
  // the frame of that tap, so the call runs in the one after.
  p.invoke("Secret", 0);
  h.frames(1);
  EXPECT_TRUE(p.log.empty());
  h.frames(1);
  EXPECT_EQ(p.log.size(), 1u);
  // A zero-delay call scheduled by a delayed call waits for the next frame.
  p.private_step("Again", [&] {
    // The frame number is logged, not a fixed mark, so the loop below can check that the runs fall
    // in consecutive frames.
    p.log.push_back(static_cast<std::int32_t>(h.engine.frame_index()));
    if (p.log.size() < 4) p.invoke("Again", 0);
  });
  // Drops the 99 left by the first part, which would otherwise count towards the four entries at
  // which the step stops scheduling itself.
  p.log.clear();
  p.invoke("Again", 0);
  // Five frames are just enough: the call was made between frames, so the first of them passes
  // without it, and the runs fall in the second, third, fourth and fifth. One frame fewer would
  // leave three entries.
  h.frames(5);
  ASSERT_EQ(p.log.size(), 4u);
  for (std::size_t i = 1; i < p.log.size(); ++i) EXPECT_EQ(p.log[i], p.log[i - 1] + 1);
  // Not before it is due: 1 s at 60 frames a second is due at frame 60.
  p.log.clear();
  p.invoke("Secret", 1.0);
  h.frames(59);
  EXPECT_TRUE(p.log.empty());
  h.frames(1);
  EXPECT_EQ(p.log, std::vector<std::int32_t>{99});
}

TEST_F(EngineScene, AChainOfShortStepsAdvancesEverySecondFrame) {
  tap_centre("Chainer");
  h.frames(20);
  Probe& p = probe();
  ASSERT_EQ(p.log.size(), 5u);
  // The entries are frame numbers, so a difference of 2 means one frame without a step lies
  // between two steps, as in 10, 12, 14, 16, 18. Those five steps span nine frames, which leaves
  // room within the 20.
  for (std::size_t i = 1; i < p.log.size(); ++i) EXPECT_EQ(p.log[i] - p.log[i - 1], 2);
}

TEST_F(EngineScene, TwoPendingCallsOfOneMethodBothRun) {
  Probe& p = probe();
  p.invoke("Secret", 0.2);
  // The second call has the same name and the same due time, and must neither replace the first
  // nor be merged with it.
  p.invoke("Secret", 0.2);
  h.run_for(0.5);
  EXPECT_EQ(p.log, (std::vector<std::int32_t>{99, 99}));
}

TEST_F(EngineScene, ADelayedCallOfAnUnknownNameIsRefusedWhenScheduled) {
  // Counted beforehand and compared afterwards, so the test holds even when the scene has calls of
  // its own waiting.
  std::size_t pending = h.engine.pending_calls();
  // The name is misspelt on purpose. A wrong name has to show up here, through the result and
  // last_error(), and not later when the call falls due.
  EXPECT_FALSE(h.engine.schedule(probe(), "Secrte", 0.2));
  EXPECT_EQ(h.engine.pending_calls(), pending);
  EXPECT_NE(h.engine.last_error().find("'Secrte' of 'Probe' names no method"), std::string::npos)
      << h.engine.last_error();
}

TEST_F(EngineScene, PendingCallsDieWithTheirScene) {
  probe().invoke("Secret", 0.5);
  tap_centre("Door");
  h.frames(1);  // the scene changes at the end of this frame
  ASSERT_EQ(h.engine.scene_name(), "Next");
  EXPECT_EQ(h.engine.pending_calls(), 0u);
  // One second goes past the 0.5 s at which the dropped call was due, so a call that had survived
  // the change would have run by now.
  h.run_for(1);
  EXPECT_TRUE(probe().log.empty());  // the new scene's probe heard nothing
}

TEST_F(EngineScene, ASceneChangeWaitsForTheGateAndTheSceneRunsOnMeanwhile) {
  bool arrived = false;
  std::vector<std::string> asked;
  // The gate is given the name of the wanted scene and answers whether the change may go ahead. It
  // reads the flag each time it is asked, so setting arrived to true later is enough to let the
  // change through in the next frame.
  h.engine.set_scene_gate([&](const std::string& name) {
    asked.push_back(name);
    return arrived;
  });
  // Due at 0.2 s, inside the 0.5 s for which the change is held: if the held scene stood still,
  // its log would stay empty.
  probe().invoke("Secret", 0.2);
  tap_centre("Door");
  h.run_for(0.5);
  EXPECT_EQ(h.engine.scene_name(), "Main");
  EXPECT_TRUE(h.engine.scene_change_held());
  EXPECT_EQ(probe().log.size(), 1u);  // the held scene's calls still run
  EXPECT_EQ(asked.back(), "Next");
  arrived = true;
  h.frames(1);
  EXPECT_EQ(h.engine.scene_name(), "Next");
  EXPECT_FALSE(h.engine.scene_change_held());
}

// ---- Taps ----

TEST_F(EngineScene, AButtonCallsItsHandlersInOrder) {
  EXPECT_EQ(tap_centre("Twice"), &h.object("Twice"));
  // No frame runs between the tap and this check, so the handlers have to run inside the tap
  // itself and not wait for the next frame.
  EXPECT_EQ(probe().log, (std::vector<std::int32_t>{1, 2}));
}

TEST_F(EngineScene, AShieldTakesTheTapAndTheButtonBeneathHearsNothing) {
  // The tap counts as taken: the result is the shield, not null, and the search does not go on to
  // what lies below it.
  EXPECT_EQ(tap_centre("Shielded"), &h.object("Shield"));
  EXPECT_TRUE(h.sounds().empty());
}

TEST_F(EngineScene, ATapPassesThroughIgnoreTouchToTheButtonBeneath) {
  EXPECT_EQ(tap_centre("Under"), &h.object("Under"));
  EXPECT_EQ(h.sounds(), std::vector<std::string>{"beep"});
}

TEST_F(EngineScene, AMaskedChildIsHittableOnlyInsideTheMask) {
  // "Outside" spans x 70..170 and the window x -100..100.
  EXPECT_EQ(h.engine.hit_test(150, -200), nullptr);
  // What can be tapped is the overlap of the two spans, 70..100. The point 90 lies in it, while
  // 150 is inside the picture but past the edge of the window.
  EXPECT_EQ(h.engine.hit_test(90, -200), &h.object("Outside"));
  EXPECT_EQ(tap_centre("Inside"), &h.object("Inside"));
}

TEST_F(EngineScene, AButtonSmallerThanItsHitSizeTakesTapsAroundItsPicture) {
  // A 60 x 40 picture whose button reaches 96 x 96, in an empty corner.
  auto knob = std::make_unique<SceneObject>("Knob");
  knob->set_position(-300, 560, 0);
  knob->set_size(Size{60, 40});
  // A button without handlers is enough here, since hit testing does not ask whether a tap would
  // do anything.
  knob->button() = Button{};
  knob->button()->hit = Size{96, 96};
  // The tree takes ownership and knob is null from here on, so the object is reached through the
  // returned reference.
  SceneObject& k = h.engine.root().add_child(std::move(knob));
  // The larger hit size must not leak into the drawn rectangle, which keeps the 60 units of the
  // picture.
  Rect drawn = *k.world_rect();
  EXPECT_FLOAT_EQ(drawn.right - drawn.left, 60);
  struct Case {
    float dx, dy;
    bool reached;
  };
  // Half of 96 is 48, so 47 is reached and 49 is not, while the picture alone ends at 30 and 20.
  // The point -47, 47 lies about 66 from the centre and still counts, so the area is a rectangle
  // and not a circle.
  for (Case c : {Case{0, 0, true}, Case{47, 0, true}, Case{-47, 47, true}, Case{0, -47, true}, Case{49, 0, false},
                 Case{0, 49, false}})
    EXPECT_EQ(h.engine.hit_test(-300 + c.dx, 560 + c.dy), c.reached ? &k : nullptr) << c.dx << " " << c.dy;
  // A hit size smaller than the picture never shrinks what takes taps.
  k.button()->hit = Size{20, 20};
  // A hit size of 20 x 20 alone would end 10 units from the centre. The point 29, 19 lies just
  // inside the picture's own half sizes of 30 and 20, so the picture must still count.
  EXPECT_EQ(h.engine.hit_test(-300 + 29, 560 + 19), &k);
}

TEST_F(EngineScene, HiddenParentsHideTheirChildrenFromTaps) {
  h.object("Window").hide();
  EXPECT_EQ(h.engine.hit_test(0, -200), nullptr);
  EXPECT_FALSE(h.object("Inside").active_in_hierarchy());
  // Hiding the window leaves the child's own flag alone; only the question that takes the parents
  // into account changes its answer. Code that wants to know whether something can be seen has to
  // ask active_in_hierarchy().
  EXPECT_TRUE(h.object("Inside").active());
}

TEST_F(EngineScene, KeptObjectsSurviveASceneChangeAndTheRestGoes) {
  SceneObject* lantern = &h.object("Lantern");
  tap_centre("Door");
  h.frames(1);
  ASSERT_EQ(h.engine.scene_name(), "Next");
  // Comparing addresses proves that this is the same object carried over, and not a new one of the
  // same name made by the next scene.
  EXPECT_EQ(h.engine.find("Lantern"), lantern);
  EXPECT_EQ(h.engine.find("Twice"), nullptr);
  EXPECT_NE(h.engine.find("Back"), nullptr);
}

TEST_F(EngineScene, FieldsAreFilledFromTheSceneAndSettings) {
  Probe& p = probe();
  EXPECT_EQ(p.rate, 0.5f);
  EXPECT_EQ(p.other, &h.object("Hidden"));
  EXPECT_EQ(p.label, "https://example.org/hello");
  EXPECT_EQ(p.pics.size(), 2u);
  EXPECT_TRUE(same_picture(p.pics.at(0), h.object("Twice").picture()));
  EXPECT_EQ(p.pics.at(2), nullptr);  // past the end: no picture, never equal
  EXPECT_FALSE(h.object("Twice").shows(p.pics, 2));
}

// ---- Loader errors: each names the file, the object and the field ----

struct LoaderCase {
  // Also becomes the test's name, so it has to be unique among the cases and hold only letters,
  // digits and spaces.
  const char* what;
  const char* scene;              // the objects of a scene file
  const char* message;            // part of the error
  const char* part = nullptr;     // scenes/part.json, if the case needs one
  const char* file = "Bad.json";  // the file the error names
  // gtest finds this function through the argument's type and prints the short description in
  // place of the raw bytes of the struct.
  friend void PrintTo(const LoaderCase& c, std::ostream* os) { *os << c.what; }
};

// A component whose fields the scene must give: a reference and a list of
// at least two objects.
struct Needy : Component {
  ObjectRef door;
  ObjectRefList parts;
  Needy() : Component("Needy") {
    // The names are the keys a scene uses under "fields", and the 2 below is the least length of
    // the list: one object is refused with "has 1 objects; at least 2 are needed".
    declare("door", door);
    declare("parts", parts, 2);
  }
};

class LoaderErrors : public ::testing::TestWithParam<LoaderCase> {};

TEST_P(LoaderErrors, AreReportedWithFileObjectAndField) {
  register_probe();
  // The registry is shared by the whole process and this body runs once for each case, so the same
  // name is added repeatedly, each time with an equivalent factory.
  ComponentRegistry::instance().add("Needy", [] { return std::make_unique<Needy>(); });
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("karakuri-loader-" + std::to_string(::getpid()));
  fs::create_directories(dir / "scenes");
  // Cases may name real pictures such as red, so these must be found for the load to get as far as
  // the fault under test. Overwriting lets the copy succeed over a folder left behind by a run
  // that was cut short.
  fs::copy(kEngineContent + "/pictures", dir / "pictures",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::copy(kEngineContent + "/sounds", dir / "sounds",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  // The unnamed stream is destroyed at the end of the statement, which writes the file out and
  // closes it before the engine reads it.
  std::ofstream(dir / "scenes" / "Bad.json") << GetParam().scene;
  if (GetParam().part) std::ofstream(dir / "scenes" / "part.json") << GetParam().part;
  Harness h(dir.string());
  std::string error;
  EXPECT_FALSE(h.engine.load_scene("Bad", &error));
  EXPECT_NE(error.find(GetParam().file), std::string::npos) << error;
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
  // The folder's name depends on the process alone, so cases run in one process share it. Without
  // this, the part.json of one case would still be there for the next.
  fs::remove_all(dir);
}

// The misspellings cuont, Frist and positon are the faults under test and must stay. In the case
// of the deep include, part.json includes itself, so the error names that file and not Bad.json.
INSTANTIATE_TEST_SUITE_P(
    Kinds, LoaderErrors,
    ::testing::Values(
        LoaderCase{"unknown field",
                   R"({"objects": [{"name": "C", "components": [{"type": "Probe", "fields": {"cuont": 1}}]}]})",
                   "object 'C', field 'cuont': 'Probe' has no field"},
        LoaderCase{
            "unknown handler",
            R"({"objects": [{"name": "C", "components": [{"type": "Probe"}]}, {"name": "B", "button": ["C.Frist"]}]})",
            "object 'B', field 'button': 'C' has no handler named 'Frist'"},
        LoaderCase{
            "private binding",
            R"({"objects": [{"name": "C", "components": [{"type": "Probe"}]}, {"name": "B", "button": ["C.Step"]}]})",
            "'Step' of 'Probe' is a private step"},
        LoaderCase{"missing reference",
                   R"({"objects": [{"name": "C", "components": [{"type": "Probe", "fields": {"other": "Nowhere"}}]}]})",
                   "field 'other': no object named 'Nowhere'"},
        LoaderCase{"short image list",
                   R"({"objects": [{"name": "C", "components": [{"type": "Probe", "fields": {"pics": ["red"]}}]}]})",
                   "field 'pics': image list has 1 entries; at least 2"},
        LoaderCase{"missing picture", R"({"objects": [{"name": "P", "picture": "purple"}]})",
                   "object 'P', field 'picture': no picture 'purple'"},
        LoaderCase{"missing sound",
                   R"({"objects": [{"name": "C", "components": [{"type": "Probe", "fields": {"beep": "boop"}}]}]})",
                   "field 'beep': no sound \"boop\""},
        LoaderCase{"unknown component", R"({"objects": [{"name": "C", "components": [{"type": "Nobody"}]}]})",
                   "no component type 'Nobody'"},
        LoaderCase{
            "bad hit size",
            R"({"objects": [{"name": "C", "components": [{"type": "Probe"}]}, {"name": "B", "button": {"handlers": ["C.First"], "hit": [96]}}]})",
            "object 'B', field 'button.hit': expected [width, height]"},
        LoaderCase{"unknown property", R"({"objects": [{"name": "C", "positon": [0, 0]}]})",
                   "object 'C', field 'positon': unknown property"},
        LoaderCase{
            "missing setting",
            R"({"objects": [{"name": "C", "components": [{"type": "Probe", "fields": {"label": {"setting": "nope"}}}]}]})",
            "no setting 'nope'"},
        LoaderCase{"broken JSON", R"({"objects": [)", "not valid JSON"},
        LoaderCase{
            "absent field",
            R"({"objects": [{"name": "N", "components": [{"type": "Needy", "fields": {"parts": ["N", "N"]}}]}]})",
            "object 'N', field 'door': missing: 'Needy' needs this field"},
        LoaderCase{
            "null for a needed field",
            R"({"objects": [{"name": "N", "components": [{"type": "Needy", "fields": {"door": null, "parts": ["N", "N"]}}]}]})",
            "object 'N', field 'door': 'Needy' needs this field"},
        LoaderCase{
            "short object list",
            R"({"objects": [{"name": "N", "components": [{"type": "Needy", "fields": {"door": "N", "parts": ["N"]}}]}]})",
            "object 'N', field 'parts': has 1 objects; at least 2 are needed"},
        LoaderCase{"include nested too deep", R"({"objects": [{"include": "part"}]})", "include each other too deeply",
                   R"({"objects": [{"include": "part"}]})", "part.json"},
        LoaderCase{"include outside the content folder", R"({"objects": [{"include": "../settings"}]})",
                   "field 'include': expected the name of a scene part under scenes/"},
        LoaderCase{"include by absolute path", R"({"objects": [{"include": "/etc/passwd"}]})",
                   "field 'include': expected the name of a scene part under scenes/"}),
    [](const auto& test) {
      // gtest allows no blanks in a test's name, so "bad hit size" ends it as bad_hit_size.
      std::string name = test.param.what;
      for (char& c : name)
        if (c == ' ') c = '_';
      return name;
    });

TEST_F(EngineScene, AFailedLoadKeepsTheCurrentScene) {
  std::string error;
  EXPECT_FALSE(h.engine.load_scene("Missing", &error));
  EXPECT_EQ(h.engine.scene_name(), "Main");
  EXPECT_NE(h.engine.find("Lantern"), nullptr);  // the survivor went back
  EXPECT_NE(error.find("Missing.json"), std::string::npos);
}

// ---- The script runner ----

TEST_F(EngineScene, AFailingExpectExitsOneAndNamesItsLine) {
  std::istringstream script(
      "press Controller.First\nexpect Controller.log[0] 1\nexpect Controller.count 7\nprint scene\n");
  std::ostringstream out, err;
  ScriptRunner runner(h.engine, out, err);
  // The name t.sim opens no file: the script comes from the stream and the name serves only the
  // messages. Pressing First logs 1, so the second line holds and the third, on count, fails;
  // lines count from 1.
  EXPECT_EQ(runner.run(script, "t.sim"), ScriptRunner::ExpectFailed);
  EXPECT_NE(err.str().find("t.sim:3:"), std::string::npos) << err.str();
  EXPECT_EQ(out.str(), "");  // stopped before the print
}

TEST_F(EngineScene, ClickFailsWhenSomethingElseTakesTheTap) {
  // Unlike press, which names a handler directly, click goes through hit testing as a player's tap
  // does. A tap taken by another object counts as a failed expectation, even though something was
  // hit.
  std::istringstream script("click Shielded\n");
  std::ostringstream out, err;
  ScriptRunner runner(h.engine, out, err);
  EXPECT_EQ(runner.run(script, "t.sim"), ScriptRunner::ExpectFailed);
  EXPECT_NE(err.str().find("reaches 'Shield'"), std::string::npos) << err.str();
}

// ---- The picture manifest ----

TEST(PictureManifest, GivesSizesBoxesAndSolidColours) {
  PictureManifest m;
  std::string error;
  // A line gives the name, width and height, then the box as left, top, width and height, then the
  // files. So views/A is 720 x 900 with a box of 300 x 400 at 10, 20.
  ASSERT_TRUE(
      m.parse("# karakuri picture manifest 1\n"
              "views/A 720 900 10 20 300 400 2x\n"
              "views/B 720 900 0 0 720 900 1.5x\n"
              "ui/wall 720 1280 0 0 720 1280 solid 0b0a12c4\n"
              "en/views/A 720 900 40 60 100 50 2x-patch\n"
              "en/views/B 720 900 40 60 100 50 1.5x-patch\n",
              "m", error))
      << error;
  const PictureEntry* a = m.find("views/A");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->files, PictureEntry::Files::TwoX);
  EXPECT_EQ(a->density, 2);
  EXPECT_EQ(m.find("views/B")->density, 1.5f);
  EXPECT_FALSE(a->patch);
  const PictureEntry* english = m.find("en/views/A");
  ASSERT_TRUE(english);
  EXPECT_TRUE(english->patch);
  // A patch is a flag beside the kind of files, not a kind of its own: "2x-patch" gives TwoX with
  // patch set.
  EXPECT_EQ(english->files, PictureEntry::Files::TwoX);
  EXPECT_EQ(m.find("en/views/B")->density, 1.5f);
  EXPECT_TRUE(m.find("en/views/B")->patch);
  // The leading language folder is dropped, which leads from a patch to the picture it belongs to.
  EXPECT_EQ(PictureManifest::base_of("en/views/A"), "views/A");
  EXPECT_EQ(a->width, 720);
  EXPECT_EQ(a->box_top, 20);
  EXPECT_EQ(a->box_height, 400);
  const PictureEntry* wall = m.find("ui/wall");
  ASSERT_TRUE(wall);
  EXPECT_EQ(wall->files, PictureEntry::Files::Solid);
  // The colour is written as RRGGBBAA and stored in that order, so 0b0a12c4 puts 12, the blue, at
  // index 2 and c4, the alpha, at index 3.
  EXPECT_EQ(wall->rgba[2], 0x12);
  EXPECT_EQ(wall->rgba[3], 0xc4);
  EXPECT_FALSE(m.find("views/C"));
}

TEST(PictureManifest, GivesTheLayersOfALayeredPictureWithTheirPartsSizes) {
  PictureManifest m;
  std::string error;
  ASSERT_TRUE(
      m.parse("wipe/door 364 1280 0 0 364 1280 1x opaque\n"
              "wipe/half 720 1280 0 0 720 1280 layers fill 00000029 168 0 384 1280 picture wipe/door -196 0\n",
              "m", error))
      << error;
  EXPECT_TRUE(m.find("wipe/door")->opaque);
  const PictureEntry* half = m.find("wipe/half");
  ASSERT_TRUE(half);
  EXPECT_EQ(half->files, PictureEntry::Files::Layers);
  // Layers keep the order in which the line lists them. They carry no count or separator: the word
  // fill or picture starts each one and settles how many words follow.
  ASSERT_EQ(half->layers.size(), 2u);
  const PictureLayer& fill = half->layers[0];
  // An empty name is what tells a fill from a picture layer.
  EXPECT_TRUE(fill.picture.empty());
  EXPECT_EQ(fill.rgba[3], 0x29);
  EXPECT_EQ(fill.left, 168);
  EXPECT_EQ(fill.width, 384);
  const PictureLayer& door = half->layers[1];
  EXPECT_EQ(door.picture, "wipe/door");
  // A layer may start outside the picture. The door is 364 wide, so from -196 it reaches to 168,
  // exactly where the fill begins.
  EXPECT_EQ(door.left, -196);
  EXPECT_EQ(door.width, 364);  // the part's own size
  EXPECT_EQ(door.height, 1280);
}

TEST(PictureManifest, WordsAreSplitAtAnyBlankAndNumbersAreWholeWords) {
  PictureManifest m;
  std::string error;
  // The carriage return has to count as a blank, or the last words would read "opaque\r" and
  // "000000ff\r" and be refused.
  ASSERT_TRUE(m.parse("a\t10  20 0 0 10 20\t1.5x opaque\r\nb 4 4 0 0 4 4 solid 000000ff\r\n", "m", error)) << error;
  ASSERT_TRUE(m.find("a"));
  EXPECT_EQ(m.find("a")->height, 20);
  EXPECT_EQ(m.find("a")->density, 1.5f);
  EXPECT_TRUE(m.find("a")->opaque);
  EXPECT_EQ(m.find("b")->rgba[3], 0xff);
  // The whole word must be a number: 10px is an error and is not read as 10 with the rest ignored.
  EXPECT_FALSE(m.parse("a 10px 20 0 0 10 20 1x\n", "m", error));
  EXPECT_NE(error.find("m:1: expected NAME WIDTH"), std::string::npos) << error;
}

TEST(PictureManifest, ATableOfLayeredPicturesBecomesManifestLines) {
  std::vector<std::string> lines;
  std::string error;
  ASSERT_TRUE(
      layered_lines("# the wipe\n\nwipe/open 720 1280\n"
                    "wipe/shut  720 1280   picture wipe/door -2 0\tfill 000000ff 10 0 20 30\n",
                    "t.layers", lines, error))
      << error;
  // The table gives no box, so the whole size is filled in as 0 0 720 1280. A picture without
  // layers becomes "empty 00000000", comments and blank lines give nothing, and runs of blanks or
  // tabs shrink to one space.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "wipe/open 720 1280 0 0 720 1280 empty 00000000",
                       "wipe/shut 720 1280 0 0 720 1280 layers picture wipe/door -2 0 fill 000000ff 10 0 20 30"}));
  lines.clear();
  EXPECT_FALSE(layered_lines("wipe/a 720 1280\nwipe/b 720 1280 picture wipe/door\n", "t.layers", lines, error));
  EXPECT_NE(error.find("t.layers:2: a picture layer of 'wipe/b' is not 'picture NAME LEFT TOP'"), std::string::npos)
      << error;
  EXPECT_FALSE(layered_lines("wipe/a 720\n", "t.layers", lines, error));
  EXPECT_NE(error.find("t.layers:1: expected NAME WIDTH HEIGHT"), std::string::npos) << error;
}

struct BadManifest {
  const char* text;
  const char* message;
};
// These cases have no name function, so gtest numbers them; the printed message is what tells a
// failing one apart.
void PrintTo(const BadManifest& c, std::ostream* os) { *os << c.message; }
class PictureManifestErrors : public ::testing::TestWithParam<BadManifest> {};

TEST_P(PictureManifestErrors, NameTheLineAndWhatIsWrong) {
  PictureManifest m;
  std::string error;
  EXPECT_FALSE(m.parse(GetParam().text, "manifest.txt", error));
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
  // Good lines before the bad one are dropped as well: in the second case 'a' is valid, yet
  // nothing of it may stay.
  EXPECT_EQ(m.size(), 0u);
}

// In the second case the box of b starts at 5 and is 10 wide, so it ends at 15, past the width of
// 10. The last two cases hold the rule that a layer draws a listed picture that has no layers
// itself.
INSTANTIATE_TEST_SUITE_P(
    Lines, PictureManifestErrors,
    ::testing::Values(BadManifest{"a 10 10 0 0 10\n", "manifest.txt:1: expected NAME WIDTH"},
                      BadManifest{"a 10 10 0 0 10 10 1x\nb 10 10 5 0 10 10 1x\n",
                                  "manifest.txt:2: the box of 'b' does not lie within its size"},
                      BadManifest{"a 10 10 0 0 10 10 3x\n", "unknown FILES '3x' of 'a'"},
                      BadManifest{"a 10 10 0 0 10 10 1.x5\n", "unknown FILES '1.x5' of 'a'"},
                      BadManifest{"a 10 10 0 0 10 10 0.5x\n", "unknown FILES '0.5x' of 'a'"},
                      BadManifest{"a 10 10 0 0 10 10 solid\n", "'a' is solid but has no colour"},
                      BadManifest{"a 10 10 0 0 10 10 1x\na 10 10 0 0 10 10 1x\n", "'a' is listed twice"},
                      BadManifest{"a 10 10 0 0 10 10 1x clear\n", "unknown word 'clear' after"},
                      BadManifest{"a 10 10 0 0 10 10 layers\n", "'a' has no layers"},
                      BadManifest{"a 10 10 0 0 10 10 layers dots 1 2\n", "unknown layer 'dots'"},
                      BadManifest{"a 10 10 0 0 10 10 layers fill red 0 0 5 5\n",
                                  "a fill layer of 'a' is not 'fill RRGGBBAA"},
                      BadManifest{"b 9 9 0 0 9 9 1x\na 10 10 0 0 10 10 layers picture c 0 0\n",
                                  "manifest.txt:2: 'a' draws the picture 'c', which is not listed"},
                      BadManifest{"b 9 9 0 0 9 9 layers fill 000000ff 0 0 1 1\n"
                                  "a 10 10 0 0 10 10 layers picture b 0 0\n",
                                  "'a' draws the picture 'b', which is layered itself"}));

TEST(PictureManifest, ContentTakesPicturesAndSizesFromIt) {
  const std::string dir = scratch_content("manifest", {});
  std::ofstream(dir + "/manifest.txt") << "# karakuri picture manifest 1\nui/only 30 40 0 0 30 40 1x\n";
  Content content(kEngineContent);
  std::string error;
  ASSERT_TRUE(content.use_manifest(dir + "/manifest.txt", error)) << error;
  EXPECT_TRUE(content.has_picture("ui/only"));
  EXPECT_EQ(content.picture_size("ui/only"), std::make_optional(std::make_pair(30.0f, 40.0f)));
  EXPECT_FALSE(content.has_picture("red"));  // a source alone does not count any more
  EXPECT_FALSE(content.use_manifest(dir + "/missing.txt", error));
  EXPECT_NE(error.find("cannot read the picture manifest"), std::string::npos) << error;
}

TEST(PictureManifest, WithoutOneTheSourcesLayeredPicturesExist) {
  const std::string dir = scratch_content("layered", {});
  std::filesystem::create_directories(dir + "/pictures/wipe");
  std::ofstream(dir + "/pictures/wipe/doors.layers") << "# doors\nwipe/shut 720 1280 fill 000000ff 0 0 720 1280\n";
  std::ofstream(dir + "/pictures/wipe/bad.layers") << "wipe/odd 720\n";
  Content content(dir);
  // A picture goes by the name in the table's line, not by its file: wipe/shut comes from
  // doors.layers.
  EXPECT_TRUE(content.has_picture("wipe/shut"));
  EXPECT_EQ(content.picture_size("wipe/shut"), std::make_optional(std::make_pair(720.0f, 1280.0f)));
  // The line in bad.layers lacks a height, so it gives no picture, and it must not keep the tables
  // beside it from being read.
  EXPECT_FALSE(content.has_picture("wipe/odd"));
  EXPECT_FALSE(content.has_picture("wipe/open"));
}

}  // namespace
}  // namespace karakuri::testing

namespace karakuri {
namespace {

TEST(Messages, TheBannerShowsTheNewestForItsTimeFromWhenItIsShown) {
  double now = 10;
  // The banner reads the time through this function when something is shown, while visible() is
  // told the time. The variable is held by reference and so has to outlive the banner.
  MessageBanner banner([&] { return now; });
  EXPECT_EQ(banner.visible(0), "");
  banner.show("one");
  banner.show("two");
  // Drawn or not in between, its time runs from the show.
  EXPECT_EQ(banner.visible(10 + MessageBanner::kSeconds - 0.1), "two");
  std::uint64_t showing = banner.revision();
  // The end is exclusive: at exactly kSeconds after the show the text is gone. The older "one"
  // does not come back, since a new message replaces the last and does not queue.
  EXPECT_EQ(banner.visible(10 + MessageBanner::kSeconds), "");
  // The revision also moves on when the text runs out, so code that redraws only on a new revision
  // notices the disappearance too.
  EXPECT_NE(banner.revision(), showing);
  now = 100;
  banner.show("three");
  EXPECT_EQ(banner.visible(100), "three");
}

TEST(Messages, EveryPlayerTextIsWritten) {
  // Relies on the values of Text running from 0 without gaps, with Count after the last. A row
  // counts as unwritten when it is empty or a lone question mark.
  for (int i = 0; i < static_cast<int>(Text::Count); ++i) {
    const std::string& t = text(static_cast<Text>(i));
    EXPECT_TRUE(!t.empty() && t != "?") << "no text for row " << i;
  }
}

}  // namespace
}  // namespace karakuri

namespace karakuri {
namespace {

// A tick memo tells a tick that may be passed over from one that must run:
// after a run, any change to a value read, to a list read, to a watched
// object or to what a reference names means the tick runs again.
TEST(TickMemo, EveryChangeToWhatATickReadsOrSetsMakesItRunAgain) {
  struct Reads {
    std::int32_t a = 0, b = 0;
    std::vector<std::int32_t> list{1, 2};
    ObjectRef ref;
  };
  // Shared by all the cases, so changes add up: first stays hidden and set stays moved afterwards.
  // That does no harm, because each case builds a new memo and calls ran() before its change,
  // which takes the state of that moment as the one to compare with.
  SceneObject first("first"), second("second"), set("set");
  struct Case {
    const char* name;
    std::function<void(Reads&)> change;
  };
  // The empty function marks the case without a change. It is needed as a counterpart: a memo that
  // reported a change every time would pass all the others.
  const std::vector<Case> cases = {
      {"nothing", nullptr},
      {"a value", [](Reads& r) { r.b = 3; }},
      {"a list entry", [](Reads& r) { r.list[1] = 5; }},
      {"a list's length", [](Reads& r) { r.list.push_back(0); }},
      {"a watched object", [&](Reads&) { set.set_position(1, 0, 0); }},
      {"the object a reference names", [&](Reads&) { first.hide(); }},
      {"a reference", [&](Reads& r) { r.ref = &second; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reads r;
    r.ref = &first;
    // Declared after r, so it is destroyed first and never outlives the values it was told to
    // read.
    TickMemo memo;
    memo.reads(r.a);
    memo.reads(r.b);
    memo.reads(r.list);
    memo.reads(r.ref);
    memo.watches(set);
    // Before the first ran() there is nothing to compare with, and the answer has to be false so
    // that the first tick runs.
    EXPECT_FALSE(memo.same()) << "never run yet";
    memo.ran();
    EXPECT_TRUE(memo.same());
    if (c.change) c.change(r);
    EXPECT_EQ(memo.same(), !c.change);
    // Takes the changed state as the new one to compare with, so a single change makes the tick
    // run once and not in every frame after it.
    memo.ran();
    EXPECT_TRUE(memo.same());
    // After a reference changed, the object it names now is the one watched.
    if (r.ref == &second) {
      second.hide();
      EXPECT_FALSE(memo.same());
    }
  }
}

}  // namespace
}  // namespace karakuri
