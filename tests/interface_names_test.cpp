// The names the scene data and the delayed calls rely on, written out by
// hand for every controller: each button handler is a bindable entry of its
// controller's method table, each delayed step is in the table (bindable or
// private), and each setting is in the field table with the right kind and,
// for lists, at least the entries the code indexes. A scene that binds a
// handler or fills a field by one of these names must load.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/component.h"
#include "support/fixture.h"

namespace karakuri {
namespace {

// A name, or a numbered family of names: '#' in `pattern` stands for each
// number from `first` to `last`.
struct Names {
  // Only the first '#' is replaced. A pattern without one is a single name, and its range is then
  // ignored.
  const char* pattern;
  int first = 0;
  int last = 0;
};

// Turns the table into plain names, keeping the order of the entries and, within a family, rising
// numbers. The settings test depends on that order when it compares positions in the field table.
std::vector<std::string> expand(const std::vector<Names>& table) {
  std::vector<std::string> out;
  for (const Names& n : table) {
    std::string pattern = n.pattern;
    auto hash = pattern.find('#');
    if (hash == std::string::npos) {
      out.push_back(pattern);
      continue;
    }
    // Both ends are included: {"ASaikoro#", 1, 4} gives ASaikoro1, ASaikoro2, ASaikoro3 and
    // ASaikoro4. The number is written without leading zeros. A '#' pattern left with the default
    // range would give one name, ending in 0 here, and a range whose first is above its last gives
    // none, so its names would go unchecked without a failure.
    for (int i = n.first; i <= n.last; ++i)
      out.push_back(pattern.substr(0, hash) + std::to_string(i) + pattern.substr(hash + 1));
  }
  return out;
}

struct Controller {
  // The name the component is created by; it also labels the failures of this controller.
  const char* type;
  // Each of these must be in the method table with bindable access; being present is not enough.
  std::vector<Names> handlers;  // bound to buttons
  // These need only be present in the method table, whatever their access, because a delayed call
  // looks its method up by name.
  std::vector<Names> steps;     // run by name as delayed calls (or private steps named so)
};

// The table is built on the first call and shared afterwards. A name may stand in both lists, as
// Candle_Miss does, and then has to meet the stricter rule for handlers too. The types with two
// empty lists are still created by the test, which shows that they can be added. A family begins
// where its numbering does: Button1_1 is written alone and ButtonPass1_# runs from 2 to 4, because
// the first button of that row has a different name.
const std::vector<Controller>& controllers() {
  static const std::vector<Controller> table = {
      {"TitleManager",
       {{"PushNewGame"}, {"NewGameCheck_Yes"}, {"NewGameCheck_No"}, {"PushLoadGame"}, {"AAPush_Puraibasi"}, {"Song1"}},
       {{"FadeinDelete"}, {"GAMESCENE"}}},
      {"fadein", {}, {}},
      {"fadeout", {}, {}},
      {"MoveManager",
       {
           // Progress reset, second back button, the music flag's own switch.
           {"All"},
           {"AAABack2"},
           {"AABgmOnOff"},
           // Turning and stepping back.
           {"PushButtonRight"},
           {"PushButtonLeft"},
           {"PushButtonBack"},
           // Zoom spots, in declaration order.
           {"AHidari"},
           {"AKakeziku"},
           {"ADenki1"},
           {"ADenki2"},
           {"ADesk"},
           {"ANanamepass"},
           {"ANanamepassup"},
           {"ATokonoma"},
           {"AMaru"},
           {"ASaikoro#", 1, 4},
           {"ANidan"},
           {"ASaikoropass"},
           {"AKakezikupass"},
           {"AHosipass"},
           {"AKusi"},
           {"AKusipass"},
           {"AKusipassup"},
           {"AMakimono"},
           {"AMakimonoopen"},
           {"AZabuton"},
           {"AKimonopass"},
           {"AMannaka"},
           {"AAMigi"},
           {"AAUzumakipassopen"},
           {"AADesk2"},
           {"AAYunomi#", 1, 4},
           {"AAMigisp"},
           {"AAYunomipass"},
           {"AAYunomipassup"},
           {"AAKakeziku2"},
           {"AAKen"},
           {"AAKenup"},
           {"AAKenpass"},
           {"AAUtiwapass"},
           {"AAUtiwapassup"},
           {"AAMigiDenki"},
           {"AAMigiDenkipass"},
           {"AAMigiDenkipassup"},
           {"AAHurin"},
           {"AAHurinhako"},
           {"AAAWaisu"},
           {"AAAGeta"},
           {"AAATourou"},
           {"AAATouroupass"},
           {"AAATouroupassup"},
           {"AAAMon"},
           {"AAAIsidatami"},
           {"AAAIsidatamipass"},
           {"AAAHiraganapass"},
           {"AAAHiraganapassup"},
           {"AAAOrbhako"},
           {"AAAOrbhakoopen"},
           {"AAASasa"},
           {"AAALast"},
           {"AAAHosi"},
           {"AAAKakeziku"},
           {"AAAUe"},
           // Room entries, panel return, last gate, lid, hidden scroll, shortcut.
           {"AIropass"},
           {"AAUzumakipass"},
           {"APanel"},
           {"AAMannaka_modori"},
           {"AAALastopne"},
           {"APanelHuta_1"},
           {"APanelHuta_2"},
           {"AAAKakeziku2"},
           {"AAATest"},
           // Wipes and the door walk.
           {"AAAFADE_0"},
           {"AAAFADE2_0"},
           {"AButton_Move"},
           // Locks.
           {"AButton_Pass_Open#", 1, 16},
           // Menu, music, walkthrough, book.
           {"AAAAMenu_open"},
           {"AAAAMenu_close"},
           {"AAAABGM_ONOFF"},
           {"AAAAKouryaku_Check"},
           {"AAAAKouryaku_Miru"},
           {"AAAAKouryaku_Minai"},
           {"AAAAKouryaku_Open"},
           {"AAAAKouryaku_Close"},
           {"AAAAKouryakuPage1"},
           {"AAAAKouryakuPage2"},
           {"AAPush_Book1_1"},
           {"AAPush_Book1_2"},
           // Ending.
           {"AApushButton_Door"},
           {"AAPush_Another"},
           {"AAPush_Review"},
       },
       {
           {"Display"},
           {"MANNAKA_MODORU"},
           {"LASTOPEN_1"},
           {"LASTOPEN_2"},
           {"FADE_#", 1, 26},
           {"FADE2_#", 1, 26},
           {"MOVE_#", 1, 5},
           {"T4OPEN_1"},
           {"T4OPEN_2"},
           {"KOURYAKU"},
           {"CLEAR_Display"},
           {"congratulation"},
           {"OPENURL"},
       }},
      {"ItemManager",
       {
           {"All"},
           {"Push_Item#Get", 1, 30},
           {"PushItem#sentaku", 1, 10},
           {"Flame_Display"},
           {"AKagi_ari"},
           {"APaku_ari"},
           {"AhHurin_ari"},
           {"ATanzaku_ari"},
           {"AHimo_ari"},
           {"APanel_ari"},
           {"APanel2_ari"},
           {"APanel3_ari"},
           {"AUtiwa_ari"},
           {"Push_Coin_#", 1, 3},
           {"ASet_#", 1, 6},
           {"Push_About_Item"},
           {"Push_About_Item_Change"},
           {"Push_About_Item_End"},
       },
       {{"UTIWA_1"}, {"UTIWA_2"}}},
      {"ButtonPassManager",
       {
           {"Push_Candle_#", 1, 6},   {"Candle_Miss"},           {"APush_Change1_#", 1, 4}, {"APush_Change2_#", 1, 3},
           {"Push_Change3_#", 1, 4},  {"Push_Change4_#", 1, 4},  {"Push_Change5_#", 1, 4},  {"Push_Tentou1_#", 1, 6},
           {"Push_Tentou2_#", 1, 6},  {"Push_Tentou3_#", 1, 6},  {"Push_Tentou4_#", 1, 6},  {"APush_Tika1_#", 1, 3},
           {"APush_Tika2_#", 1, 2},   {"APush_Tika3_#", 1, 2},   {"APush_Tika4_#", 1, 3},   {"APush_Tika5_#", 1, 2},
           {"APush_Tika6_#", 1, 4},   {"APush_Iroiro1_#", 1, 4}, {"APush_Iroiro2_#", 1, 3}, {"APush_Iroiro3_#", 1, 4},
           {"APush_Iroiro4_#", 1, 3}, {"AIroiro_Miss"},          {"Iroiro4_Miss"},          {"Button1_1"},
           {"ButtonPass1_#", 2, 4},   {"AButtonPass2_#", 1, 4},  {"AButtonPass3_#", 1, 4},
       },
       {
           {"Candle_Miss"},
           {"TIKA#_MODORU", 1, 6},
           {"Iroiro#_CHECK", 1, 4},
           {"Button1_MODORU"},
           {"Button2_MODORU"},
           {"ButtonPass3_MODORU"},
       }},
      {"AdMobBanner", {{"PushStartButton"}, {"PushdestroyButton"}}, {}},
      {"AdMobinterstitial", {{"Push_Interstitial"}, {"Push_Interstitial_2"}}, {{"INTER"}}},
      {"ReviewManager", {{"PushButtonReview_0"}}, {{"PushButtonReview_1"}}},
  };
  return table;
}

// A setting: its kind and, for lists, the fewest entries the code indexes
// (object and image lists) or the entries the list is created with
// (integer lists, which are the controller's own state).
struct Setting {
  // Expanded in the same way as the handler names, but only when last is not zero.
  const char* pattern;
  // The kind also decides how entries is used: as a minimum for object and image lists, as an
  // exact length for integer lists, and not at all for the other kinds.
  FieldKind kind;
  // Counts entries, not the highest index, so a list indexed 0..3 needs 4. As it comes before the
  // range, a numbered family of single values has to write the 0 out, as in {"haveItem#", Int, 0,
  // 1, 30}.
  std::size_t entries = 0;
  int first = 0;
  // Zero means that the setting is one plain name. A family must therefore end above zero, or its
  // pattern would be looked up with the '#' still in it.
  int last = 0;
};

struct Settings {
  const char* type;
  // The order matters: the test fails when a setting sits earlier in the field table than the one
  // listed before it. Fields that are not listed here may stand between two that are, so the list
  // need not be complete for the order to hold.
  std::vector<Setting> fields;  // in declaration order
};

// Short names for the kinds keep the rows of the table below readable. Objects stands for
// FieldKind::ObjectList, the list, while Object is a single reference; mixing them up in a row
// makes the kind check fail.
constexpr FieldKind Int = FieldKind::Int;
constexpr FieldKind Float = FieldKind::Float;
constexpr FieldKind IntList = FieldKind::IntList;
constexpr FieldKind Object = FieldKind::Object;
constexpr FieldKind Objects = FieldKind::ObjectList;
constexpr FieldKind Images = FieldKind::Images;
constexpr FieldKind SoundClip = FieldKind::SoundClip;
constexpr FieldKind Text = FieldKind::Text;

// Built once, like the controller table. The sizes follow from the highest index in use:
// about_Item needs 40 because entry 39 is read, and Fade_Sp needs 14 because its midpoint picture
// is entry 13. A family shares one size, so Change1_Sp with 4 and Change2_Sp with 7 have rows of
// their own while Change#_Sp covers 3 to 5 with 6 each. When the code starts to index further into
// a list, raise the number here together with the minimum in the field table.
const std::vector<Settings>& settings() {
  static const std::vector<Settings> table = {
      {"TitleManager",
       {{"Date2", Int},
        {"Fadewall", Object},
        {"NewGameCheck", Object},
        {"Fadeinwall", Object},
        {"GAME", SoundClip},
        {"push2", SoundClip},
        {"song1", SoundClip}}},
      {"fadein", {{"fadetime", Float}}},
      {"fadeout", {{"fadetime", Float}}},
      {"MoveManager",
       {{"Huta_Go", Object},
        {"Menu_Go", Object},
        {"KouryakuCheck_Go", Object},
        {"Kouryaku_Go", Object},
        {"BGMON_Go", Object},
        {"BGMOFF_Go", Object},
        {"KouryakuPageButton1_Go", Object},
        {"KouryakuPageButton2_Go", Object},
        {"T4OPEN", Object},
        {"T4OPEN2", Object},
        {"Kouryaku_Sp", Images, 24},  // pages 0..23
        {"BGMOFF_In", Int},
        {"Kouryaku_In", Int},
        {"KouryakuPage_In", Int},
        {"t#open", Int, 0, 1, 25},
        {"kakure_In", Int},
        {"last_In", Int},
        {"BGM_In", Int},
        {"NoBack_In", Int},
        {"NoBack2_In", Int},
        {"Back2_In", Int},
        {"door", Int},
        {"wallNo", Text},
        {"move", Object},
        {"LeftRightBack", Object},
        {"conect", Object},
        {"conect2", Object},
        {"conect3", Object},
        {"Clear_fadeout", Object},
        {"Clear_fadein", Object},
        {"Title_Clear", Object},
        {"OPENURL_Gamen", Object},
        {"Congratulation", Object},
        {"BGM", Object},
        {"BGM2", Object},
        {"DoorMove_Go", Object},
        {"No_Back", Object},
        {"Fade_Go", Object},
        {"Fade2_Go", Object},
        {"Book1_Go", Object},
        {"PMove_Go", Object},
        {"Last_Go", Object},
        {"DoorMove_Sp", Images, 6},  // closed door and the five walk pictures
        {"Fade_Sp", Images, 14},     // up to the midpoint picture, entry 13
        {"Fade2_Sp", Images, 14},
        {"Book1_Sp", Images, 10},
        {"unlock", SoundClip},
        {"open", SoundClip},
        {"get", SoundClip},
        {"push1", SoundClip},
        {"push2", SoundClip},
        {"lastunlock", SoundClip},
        {"tetugousi_Oto", SoundClip},
        {"clearsong", SoundClip},
        {"book_Oto", SoundClip},
        {"Gi_Oto", SoundClip},
        {"Kusa_Oto", SoundClip},
        {"Kan_Oto", SoundClip},
        {"Kami_Oto", SoundClip},
        {"Husuma_Oto", SoundClip},
        {"Ki_Oto", SoundClip}}},
      {"ItemManager",
       {{"Coin_In", IntList, 3},
        {"Coin_Go", Objects, 3},
        {"Coin_Sp#", Images, 4, 1, 3},  // indexed by the spot's content 0..3
        {"Set_In", IntList, 6},
        {"Set_Go", Objects, 6},
        {"Utiwa_Go", Objects, 2},
        {"Nezi_Go", Object},
        {"NeziHiki_Go", Object},
        {"Nezi2_Go", Object},
        {"Nezi2Hiki_Go", Object},
        {"Rakugaki_Go", Object},
        {"Totte_Go", Object},
        {"TotteHiki_Go", Object},
        {"Totte2_Go", Object},
        {"Totte2Hiki_Go", Object},
        {"Wine_Go", Object},
        {"WineHiki_Go", Object},
        {"Penti_Go", Object},
        {"PentiHiki_Go", Object},
        {"Fire_Go", Object},
        {"FireHiki_Go", Object},
        {"Fire2_Go", Object},
        {"Fire2Hiki_Go", Object},
        {"Yogore_Go", Object},
        {"YogoreHiki_Go", Object},
        {"Tama_Go", Object},
        {"TamaHiki_Go", Object},
        {"TamaHiki_Go2", Object},
        {"Tama2_Go", Object},
        {"Tama2Hiki_Go", Object},
        {"Tama3_Go", Object},
        {"Tama3Hiki_Go", Object},
        {"Tama3Hiki_Go2", Object},
        {"Tama4_Go", Object},
        {"Tama4Hiki_Go", Object},
        {"Tama5_Go", Object},
        {"Tama5Hiki_Go", Object},
        {"Tama6_Go", Object},
        {"Tama6Hiki_Go", Object},
        {"Tama7_Go", Object},
        {"Tama7Hiki_Go", Object},
        {"Tama8_Go", Object},
        {"Tama8Hiki_Go", Object},
        {"Tama9_Go", Object},
        {"Tama9Hiki_Go", Object},
        {"Tama10_Go", Object},
        {"Tama10Hiki_Go", Object},
        {"Panel1_Go", Objects, 3},
        {"Panel1Hiki_Go", Objects, 3},
        {"Panel2_Go", Objects, 3},
        {"Panel2Hiki_Go", Objects, 3},
        {"Panel3_Go", Objects, 3},
        {"Panel3Hiki_Go", Objects, 2},
        {"Kami1_Go", Object},
        {"Kami2_Go", Object},
        {"haveItem#", Int, 0, 1, 30},
        {"tanaopen_In", Int},
        {"tanaopen2_In", Int},
        {"key_In", Int},
        {"key2_In", Int},
        {"candle_In", Int},
        {"fire_In", Int},
        {"fire2_In", Int},
        {"water_In", Int},
        {"water2_In", Int},
        {"yogore_In", Int},
        {"totte_In", Int},
        {"totte2_In", Int},
        {"tama_In", Int},
        {"tama#_In", Int, 0, 2, 10},
        {"Panel1_In", IntList, 3},
        {"Panel2_In", IntList, 3},
        {"Panel3_In", IntList, 2},
        {"rakugaki_In", Int},
        {"nezi_In", Int},
        {"nezi2_In", Int},
        {"wine_In", Int},
        {"penti_In", Int},
        {"kami_In", Int},
        {"NoBack_In", Int},
        {"item_Flame_Set", Int},
        {"Item#_Ari", Object, 0, 1, 30},
        {"Item#_Icon", Object, 0, 1, 10},
        {"Item_Kesi", Objects, 10},
        {"Item_Flame", Object},
        {"Item_Panel", Object},
        {"About_Item", Object},
        {"About_Item_Modori", Object},
        {"conect", Object},
        {"conect2", Object},
        {"conect3", Object},
        {"item#", Images, 4, 1, 10},  // empty slot and the three tiers
        {"ItemGet", SoundClip},
        {"unlock", SoundClip},
        {"open", SoundClip},
        {"push1", SoundClip},
        {"push2", SoundClip},
        {"fire_Oto", SoundClip},
        {"water_Oto", SoundClip},
        {"tuti_Oto", SoundClip},
        {"Enpitu_Oto", SoundClip},
        {"yogore_Oto", SoundClip},
        {"wine_Oto", SoundClip},
        {"Kami_Oto", SoundClip},
        {"Ki_Oto", SoundClip},
        {"about_Item", Images, 40}}},  // items 1..30 and item 17 turned, entry 39
      {"ButtonPassManager",
       {{"buttonNo", Int},
        {"Tentou#_In", IntList, 6, 1, 4},
        {"conect", Object},
        {"conect2", Object},
        {"Candle_Go", Objects, 6},
        {"Candle_In", IntList, 6},
        {"Button#_Go", Object, 0, 1, 3},
        {"Change1_Go", Objects, 4},
        {"Change2_Go", Objects, 3},
        {"Change#_Go", Objects, 4, 3, 5},
        {"Iroiro1_Go", Objects, 4},
        {"Iroiro2_Go", Objects, 3},
        {"Iroiro3_Go", Objects, 4},
        {"Iroiro4_Go", Objects, 3},
        {"Tentou#_Go", Objects, 6, 1, 4},
        {"Tika1_Go", Objects, 3},
        {"Tika2_Go", Objects, 2},
        {"Tika3_Go", Objects, 2},
        {"Tika4_Go", Objects, 3},
        {"Tika5_Go", Objects, 2},
        {"Tika6_Go", Objects, 4},
        {"Button#_Sp", Images, 5, 1, 3},  // idle face and four pressed faces
        {"Change1_Sp", Images, 4},        // faces 0..3 make the cycle
        {"Change2_Sp", Images, 7},
        {"Change#_Sp", Images, 6, 3, 5},
        {"Iroiro1_#_Sp", Images, 3, 1, 4},
        {"Iroiro2_#_Sp", Images, 5, 1, 3},
        {"Iroiro3_#_Sp", Images, 4, 1, 4},
        {"Iroiro4_#_Sp", Images, 4, 1, 3},
        {"push1", SoundClip},
        {"push2", SoundClip},
        {"ki_Oto", SoundClip},
        {"hurin_Oto", SoundClip},
        {"fire", SoundClip}}},
      {"AdMobBanner", {{"conect", Object}, {"Android_Banner", Text}}},
      {"AdMobinterstitial", {{"conect", Object}, {"Android_Interstitial", Text}}},
      {"ReviewManager", {{"conect", Object}}},
  };
  return table;
}

// Where the code differs from the names above on purpose.
struct Exception {
  const char* type;
  // Matched exactly as written: these names are not expanded, so a '#' would have no meaning here
  // and each numbered method needs its own row.
  const char* name;
  bool method;  // a method name (else a field name) that is deliberately not in the table
  // Printed only when the name does turn up in the table, to tell whoever added it why it had been
  // left out.
  const char* reason;
};

// Adding one of these names to its controller's table makes the last test fail, so a deliberate
// change has to remove the row here too. The methods that take a number are reached through
// numbered entries instead: Coin_Change must stay out of the table while Push_Coin_1 to
// Push_Coin_3 must be in it, and the first test checks that other half.
const Exception kExceptions[] = {
    {"TitleManager", "audioSource", false, "the audio player is the controller's own object, not scene data"},
    {"MoveManager", "audioSource", false, "the audio player is the controller's own object, not scene data"},
    {"ItemManager", "audioSource", false, "the audio player is the controller's own object, not scene data"},
    {"ButtonPassManager", "audioSource", false, "the audio player is the controller's own object, not scene data"},
    {"fadein", "image", false, "the faded picture is the component's own object"},
    {"fadein", "time", false, "the fade clock is running state, not a setting"},
    {"fadeout", "image", false, "the faded picture is the component's own object"},
    {"fadeout", "time", false, "the fade clock is running state, not a setting"},
    {"AdMobBanner", "bannerView", false, "a service object created by the holder, not scene data"},
    {"AdMobinterstitial", "_interstitial", false, "a service object created at scene start, not scene data"},
    {"AdMobinterstitial", "RequestInterstitial", true, "runs at scene start; nothing binds or schedules it"},
    {"ItemManager", "Coin_Change", true, "takes the spot number; Push_Coin_1..3 are its entries"},
    {"ItemManager", "SET", true, "takes the place number; ASet_1..6 are its entries"},
    {"ButtonPassManager", "Candle_Change", true, "takes the candle number; Push_Candle_1..6 are its entries"},
    {"ButtonPassManager", "Change1_Change", true, "takes the dial number; the dial handlers are its entries"},
    {"ButtonPassManager", "Change2_Change", true, "takes the dial number"},
    {"ButtonPassManager", "Change3_Change", true, "takes the dial number"},
    {"ButtonPassManager", "Change4_Change", true, "takes the dial number"},
    {"ButtonPassManager", "Change5_Change", true, "takes the dial number"},
    {"ButtonPassManager", "Tentou1_Change", true, "takes the lamp number; the lamp handlers are its entries"},
    {"ButtonPassManager", "Tentou2_Change", true, "takes the lamp number"},
    {"ButtonPassManager", "Tentou3_Change", true, "takes the lamp number"},
    {"ButtonPassManager", "Tentou4_Change", true, "takes the lamp number"},
    {"ButtonPassManager", "Tika1_Change", true, "takes the button number; the step handlers are its entries"},
    {"ButtonPassManager", "Tika2_Change", true, "takes the button number"},
    {"ButtonPassManager", "Tika3_Change", true, "takes the button number"},
    {"ButtonPassManager", "Tika4_Change", true, "takes the button number"},
    {"ButtonPassManager", "Tika5_Change", true, "takes the button number"},
    {"ButtonPassManager", "Tika6_Change", true, "takes the button number"},
};
// `wallNo` is kept private by the view logic but sits in the field table as
// Text, so that scenes and scripts can name the current view; it is listed
// with the settings above.

TEST(InterfaceNames, EveryHandlerIsBindableAndEveryStepIsInTheMethodTable) {
  for (const Controller& controller : controllers()) {
    // The names alone do not tell the controllers apart, as All is a handler of two of them; the
    // trace adds the type to each failure in this round.
    SCOPED_TRACE(controller.type);
    // A new harness each time keeps the component of one controller out of the checks of the next.
    testing::Harness h;
    Component& c = h.add(controller.type);
    for (const std::string& name : expand(controller.handlers)) {
      const Method* m = c.method(name);
      if (!m) {
        // A non-fatal failure, so one run reports all the missing names. The continue is needed
        // because the access check below reads through the pointer.
        ADD_FAILURE() << "no handler " << name;
        continue;
      }
      // A method that is in the table but private would still be found by name, so the access
      // needs a check of its own.
      EXPECT_EQ(m->access, Access::Bindable) << name << " must be callable from a button";
    }
    // Only presence is checked, since a step may be private. A step that is also bound to a button
    // gets its access checked in the loop above.
    for (const std::string& name : expand(controller.steps)) EXPECT_NE(c.method(name), nullptr) << "no step " << name;
  }
}

TEST(InterfaceNames, EverySettingHasItsKindAndItsEntries) {
  for (const Settings& s : settings()) {
    SCOPED_TRACE(s.type);
    testing::Harness h;
    // This component supplies the field table, with the kinds, order and minimum sizes. The second
    // one, made straight from the registry, is used only for the lengths its integer lists are
    // created with.
    Component& c = h.add(s.type);
    // A fresh component, before the fixture's placeholders replace its lists.
    auto made = ComponentRegistry::instance().create(s.type);
    // Must be a reference to the component's own table: the position below is found by subtracting
    // its start from the pointer that field() returns, which is valid only within the same array.
    const auto& table = c.fields();
    // Starts again at zero for each type, so the first listed setting may stand anywhere in the
    // table.
    std::size_t previous = 0;
    for (const Setting& setting : s.fields) {
      // A row with a range becomes its family and any other row a list of one, so the loop below
      // treats both alike. {"t#open", Int, 0, 1, 25} gives t1open to t25open, and each is checked
      // for kind and order.
      std::vector<std::string> names = setting.last ? expand({{setting.pattern, setting.first, setting.last}})
                                                    : std::vector<std::string>{setting.pattern};
      for (const std::string& name : names) {
        const Field* f = c.field(name);
        if (!f) {
          ADD_FAILURE() << "no field " << name;
          // Skipping the rest leaves previous as it was, so a missing field does not also cause a
          // failure of order for the next one.
          continue;
        }
        // Execution goes on after a wrong kind, which is why the cast further down tests the kind
        // of the field again.
        EXPECT_EQ(f->kind, setting.kind) << name;
        std::size_t at = static_cast<std::size_t>(f - table.data());
        // If the list says A, B, C and the table holds A, C, B, the positions are 0, 2, 1: B
        // passes and C is reported. The field named is thus the one where the order breaks, not
        // always the one that was moved.
        EXPECT_GE(at, previous) << name << " is declared out of order";
        // Set even after a failure, so the next field is compared with this one and a single
        // misplaced field is not reported again and again.
        previous = at;
        if (setting.kind == Objects || setting.kind == Images) {
          // The check reads the minimum declared in the field table, not the present length of the
          // list. A larger minimum passes: Coin_Go with three entries accepts 3 or more.
          EXPECT_GE(f->min_size, setting.entries) << name << ": the code indexes " << setting.entries << " entries";
        }
        // The row's kind chooses the check, and the field's own kind protects the cast: target
        // carries no type that could be checked, and reading another kind of field as a vector of
        // integers would be undefined behaviour.
        if (setting.kind == IntList && f->kind == IntList) {
          // The length must match exactly, as the list is the controller's own state: Set_In has
          // to start with 6 entries, neither 5 nor 7. The lookup on made needs no null check,
          // because a component of the same type has just supplied this field.
          EXPECT_EQ(static_cast<const std::vector<std::int32_t>*>(made->field(name)->target)->size(), setting.entries)
              << name << " is created with " << setting.entries << " entries";
        }
      }
    }
  }
}

// The reverse of the two tests above: here a lookup has to come back null. A misspelt name would
// pass unnoticed, since it is not in the table either, so copy the names from the code with care.
TEST(InterfaceNames, IntendedExceptionsStayOutOfTheTables) {
  for (const Exception& e : kExceptions) {
    testing::Harness h;
    Component& c = h.add(e.type);
    // The flag chooses which table is searched, and the other is not looked at. A row with the
    // wrong flag would normally pass without checking anything useful.
    if (e.method) {
      EXPECT_EQ(c.method(e.name), nullptr) << e.type << "." << e.name << ": " << e.reason;
    } else {
      EXPECT_EQ(c.field(e.name), nullptr) << e.type << "." << e.name << ": " << e.reason;
    }
  }
}

}  // namespace
}  // namespace karakuri
