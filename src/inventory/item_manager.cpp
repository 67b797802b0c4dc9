// ItemManager: scene start, the frame tick, saved items, the item bar and
// the reset.
#include "inventory/item_manager.h"

#include <array>
#include <string>
#include <tuple>

#include "explore/move_manager.h"
#include "platform/engine.h"

namespace karakuri {

namespace {

using ObjectMember = SceneObject* ItemManager::*;
using ImagesMember = ImageList ItemManager::*;

constexpr std::array<std::int32_t ItemManager::*, 30> kHave = {
    &ItemManager::haveItem1,  &ItemManager::haveItem2,  &ItemManager::haveItem3,  &ItemManager::haveItem4,
    &ItemManager::haveItem5,  &ItemManager::haveItem6,  &ItemManager::haveItem7,  &ItemManager::haveItem8,
    &ItemManager::haveItem9,  &ItemManager::haveItem10, &ItemManager::haveItem11, &ItemManager::haveItem12,
    &ItemManager::haveItem13, &ItemManager::haveItem14, &ItemManager::haveItem15, &ItemManager::haveItem16,
    &ItemManager::haveItem17, &ItemManager::haveItem18, &ItemManager::haveItem19, &ItemManager::haveItem20,
    &ItemManager::haveItem21, &ItemManager::haveItem22, &ItemManager::haveItem23, &ItemManager::haveItem24,
    &ItemManager::haveItem25, &ItemManager::haveItem26, &ItemManager::haveItem27, &ItemManager::haveItem28,
    &ItemManager::haveItem29, &ItemManager::haveItem30};

constexpr std::array<ObjectMember, 30> kAri = {
    &ItemManager::Item1_Ari,  &ItemManager::Item2_Ari,  &ItemManager::Item3_Ari,  &ItemManager::Item4_Ari,
    &ItemManager::Item5_Ari,  &ItemManager::Item6_Ari,  &ItemManager::Item7_Ari,  &ItemManager::Item8_Ari,
    &ItemManager::Item9_Ari,  &ItemManager::Item10_Ari, &ItemManager::Item11_Ari, &ItemManager::Item12_Ari,
    &ItemManager::Item13_Ari, &ItemManager::Item14_Ari, &ItemManager::Item15_Ari, &ItemManager::Item16_Ari,
    &ItemManager::Item17_Ari, &ItemManager::Item18_Ari, &ItemManager::Item19_Ari, &ItemManager::Item20_Ari,
    &ItemManager::Item21_Ari, &ItemManager::Item22_Ari, &ItemManager::Item23_Ari, &ItemManager::Item24_Ari,
    &ItemManager::Item25_Ari, &ItemManager::Item26_Ari, &ItemManager::Item27_Ari, &ItemManager::Item28_Ari,
    &ItemManager::Item29_Ari, &ItemManager::Item30_Ari};

constexpr std::array<ObjectMember, 10> kIcon = {
    &ItemManager::Item1_Icon, &ItemManager::Item2_Icon, &ItemManager::Item3_Icon, &ItemManager::Item4_Icon,
    &ItemManager::Item5_Icon, &ItemManager::Item6_Icon, &ItemManager::Item7_Icon, &ItemManager::Item8_Icon,
    &ItemManager::Item9_Icon, &ItemManager::Item10_Icon};

constexpr std::array<ImagesMember, 10> kSlotPictures = {
    &ItemManager::item1, &ItemManager::item2, &ItemManager::item3, &ItemManager::item4, &ItemManager::item5,
    &ItemManager::item6, &ItemManager::item7, &ItemManager::item8, &ItemManager::item9, &ItemManager::item10};

using IntMember = std::int32_t ItemManager::*;
using IntListMember = std::vector<std::int32_t> ItemManager::*;

#define KK_FIELD(f) \
  std::pair<const char*, decltype(&ItemManager::f)> { #f, &ItemManager::f }

// The display objects that are single references, in declaration order.
constexpr std::array kWorldObjects = {
    KK_FIELD(Nezi_Go),       KK_FIELD(NeziHiki_Go),  KK_FIELD(Nezi2_Go),      KK_FIELD(Nezi2Hiki_Go),
    KK_FIELD(Rakugaki_Go),   KK_FIELD(Totte_Go),     KK_FIELD(TotteHiki_Go),  KK_FIELD(Totte2_Go),
    KK_FIELD(Totte2Hiki_Go), KK_FIELD(Wine_Go),      KK_FIELD(WineHiki_Go),   KK_FIELD(Penti_Go),
    KK_FIELD(PentiHiki_Go),  KK_FIELD(Fire_Go),      KK_FIELD(FireHiki_Go),   KK_FIELD(Fire2_Go),
    KK_FIELD(Fire2Hiki_Go),  KK_FIELD(Yogore_Go),    KK_FIELD(YogoreHiki_Go), KK_FIELD(Tama_Go),
    KK_FIELD(TamaHiki_Go),   KK_FIELD(TamaHiki_Go2), KK_FIELD(Tama2_Go),      KK_FIELD(Tama2Hiki_Go),
    KK_FIELD(Tama3_Go),      KK_FIELD(Tama3Hiki_Go), KK_FIELD(Tama3Hiki_Go2), KK_FIELD(Tama4_Go),
    KK_FIELD(Tama4Hiki_Go),  KK_FIELD(Tama5_Go),     KK_FIELD(Tama5Hiki_Go),  KK_FIELD(Tama6_Go),
    KK_FIELD(Tama6Hiki_Go),  KK_FIELD(Tama7_Go),     KK_FIELD(Tama7Hiki_Go),  KK_FIELD(Tama8_Go),
    KK_FIELD(Tama8Hiki_Go),  KK_FIELD(Tama9_Go),     KK_FIELD(Tama9Hiki_Go),  KK_FIELD(Tama10_Go),
    KK_FIELD(Tama10Hiki_Go)};

// The object lists of the three panels with the fewest entries each needs.
constexpr std::array kPanelObjects = {
    std::tuple{"Panel1_Go", &ItemManager::Panel1_Go, 3}, std::tuple{"Panel1Hiki_Go", &ItemManager::Panel1Hiki_Go, 3},
    std::tuple{"Panel2_Go", &ItemManager::Panel2_Go, 3}, std::tuple{"Panel2Hiki_Go", &ItemManager::Panel2Hiki_Go, 3},
    std::tuple{"Panel3_Go", &ItemManager::Panel3_Go, 3}, std::tuple{"Panel3Hiki_Go", &ItemManager::Panel3Hiki_Go, 2}};

// The world flags that are single integers, in declaration order; the
// panel flags sit between the two groups.
constexpr std::array kFlagsBeforePanels = {
    KK_FIELD(tanaopen_In), KK_FIELD(tanaopen2_In), KK_FIELD(key_In),   KK_FIELD(key2_In),   KK_FIELD(candle_In),
    KK_FIELD(fire_In),     KK_FIELD(fire2_In),     KK_FIELD(water_In), KK_FIELD(water2_In), KK_FIELD(yogore_In),
    KK_FIELD(totte_In),    KK_FIELD(totte2_In),    KK_FIELD(tama_In),  KK_FIELD(tama2_In),  KK_FIELD(tama3_In),
    KK_FIELD(tama4_In),    KK_FIELD(tama5_In),     KK_FIELD(tama6_In), KK_FIELD(tama7_In),  KK_FIELD(tama8_In),
    KK_FIELD(tama9_In),    KK_FIELD(tama10_In)};
constexpr std::array kFlagsAfterPanels = {KK_FIELD(rakugaki_In), KK_FIELD(nezi_In),  KK_FIELD(nezi2_In),
                                          KK_FIELD(wine_In),     KK_FIELD(penti_In), KK_FIELD(kami_In)};

constexpr std::array kUnusedSounds = {KK_FIELD(push2),    KK_FIELD(fire_Oto),   KK_FIELD(water_Oto),
                                      KK_FIELD(tuti_Oto), KK_FIELD(Enpitu_Oto), KK_FIELD(yogore_Oto),
                                      KK_FIELD(wine_Oto)};
#undef KK_FIELD

// A saved world flag: a single integer, or one entry of an integer list.
struct SavedFlag {
  const char* key;
  IntMember scalar;
  IntListMember list;
  int index;
};
constexpr SavedFlag flag(const char* key, IntMember scalar) { return {key, scalar, nullptr, 0}; }
constexpr SavedFlag entry(const char* key, IntListMember list, int index) { return {key, nullptr, list, index}; }

// The 36 world-flag keys in the order they are saved, after the thirty
// "KEY_HAVEITEM" keys.
constexpr std::array kSavedFlags = {flag("KEY_TANAOPEN", &ItemManager::tanaopen_In),
                                    flag("KEY_TANAOPEN2", &ItemManager::tanaopen2_In),
                                    flag("KEY_KEY", &ItemManager::key_In),
                                    flag("KEY_KEY2", &ItemManager::key2_In),
                                    flag("KEY_FIRE", &ItemManager::fire_In),
                                    flag("KEY_FIRE2", &ItemManager::fire2_In),
                                    flag("KEY_WATER", &ItemManager::water_In),
                                    flag("KEY_WATER2", &ItemManager::water2_In),
                                    flag("KEY_YOGORE", &ItemManager::yogore_In),
                                    flag("KEY_TOTTE", &ItemManager::totte_In),
                                    flag("KEY_TOTTE2", &ItemManager::totte2_In),
                                    flag("KEY_CANDLE", &ItemManager::candle_In),
                                    flag("KEY_TAMA", &ItemManager::tama_In),
                                    flag("KEY_TAMA2", &ItemManager::tama2_In),
                                    flag("KEY_TAMA3", &ItemManager::tama3_In),
                                    flag("KEY_TAMA4", &ItemManager::tama4_In),
                                    flag("KEY_TAMA5", &ItemManager::tama5_In),
                                    flag("KEY_TAMA6", &ItemManager::tama6_In),
                                    flag("KEY_TAMA7", &ItemManager::tama7_In),
                                    flag("KEY_TAMA8", &ItemManager::tama8_In),
                                    flag("KEY_TAMA9", &ItemManager::tama9_In),
                                    flag("KEY_TAMA10", &ItemManager::tama10_In),
                                    entry("KEY_PANEL1A", &ItemManager::Panel1_In, 0),
                                    entry("KEY_PANEL1B", &ItemManager::Panel1_In, 1),
                                    entry("KEY_PANEL1C", &ItemManager::Panel1_In, 2),
                                    entry("KEY_PANEL2A", &ItemManager::Panel2_In, 0),
                                    entry("KEY_PANEL2B", &ItemManager::Panel2_In, 1),
                                    entry("KEY_PANEL2C", &ItemManager::Panel2_In, 2),
                                    entry("KEY_PANEL3A", &ItemManager::Panel3_In, 0),
                                    entry("KEY_PANEL3B", &ItemManager::Panel3_In, 1),
                                    flag("KEY_RAKUGAKI", &ItemManager::rakugaki_In),
                                    flag("KEY_NEZI", &ItemManager::nezi_In),
                                    flag("KEY_NEZI2", &ItemManager::nezi2_In),
                                    flag("KEY_WINE", &ItemManager::wine_In),
                                    flag("KEY_PENTI", &ItemManager::penti_In),
                                    flag("KEY_KAMI", &ItemManager::kami_In)};
static_assert(30 + kSavedFlags.size() == ItemManager::kSavedCount);

// A world flag and the objects shown while it is 1.
struct FlagDisplay {
  IntMember flag;
  std::array<ObjectMember, 3> objects;  // unused places are nullptr
};
constexpr std::array<FlagDisplay, 18> kFlagDisplayBeforePanels = {{
    {&ItemManager::rakugaki_In, {&ItemManager::Rakugaki_Go}},
    {&ItemManager::totte_In, {&ItemManager::Totte_Go, &ItemManager::TotteHiki_Go}},
    {&ItemManager::totte2_In, {&ItemManager::Totte2_Go, &ItemManager::Totte2Hiki_Go}},
    {&ItemManager::wine_In, {&ItemManager::Wine_Go, &ItemManager::WineHiki_Go}},
    {&ItemManager::penti_In, {&ItemManager::Penti_Go, &ItemManager::PentiHiki_Go}},
    {&ItemManager::fire_In, {&ItemManager::Fire_Go, &ItemManager::FireHiki_Go}},
    {&ItemManager::fire2_In, {&ItemManager::Fire2_Go, &ItemManager::Fire2Hiki_Go}},
    {&ItemManager::yogore_In, {&ItemManager::Yogore_Go, &ItemManager::YogoreHiki_Go}},
    {&ItemManager::tama_In, {&ItemManager::Tama_Go, &ItemManager::TamaHiki_Go, &ItemManager::TamaHiki_Go2}},
    {&ItemManager::tama2_In, {&ItemManager::Tama2_Go, &ItemManager::Tama2Hiki_Go}},
    {&ItemManager::tama3_In, {&ItemManager::Tama3_Go, &ItemManager::Tama3Hiki_Go, &ItemManager::Tama3Hiki_Go2}},
    {&ItemManager::tama4_In, {&ItemManager::Tama4_Go, &ItemManager::Tama4Hiki_Go}},
    {&ItemManager::tama5_In, {&ItemManager::Tama5_Go, &ItemManager::Tama5Hiki_Go}},
    {&ItemManager::tama6_In, {&ItemManager::Tama6_Go, &ItemManager::Tama6Hiki_Go}},
    {&ItemManager::tama7_In, {&ItemManager::Tama7_Go, &ItemManager::Tama7Hiki_Go}},
    {&ItemManager::tama8_In, {&ItemManager::Tama8_Go, &ItemManager::Tama8Hiki_Go}},
    {&ItemManager::tama9_In, {&ItemManager::Tama9_Go, &ItemManager::Tama9Hiki_Go}},
    {&ItemManager::tama10_In, {&ItemManager::Tama10_Go, &ItemManager::Tama10Hiki_Go}},
}};
constexpr std::array<FlagDisplay, 2> kFlagDisplayAfterPanels = {{
    {&ItemManager::nezi_In, {&ItemManager::Nezi_Go, &ItemManager::NeziHiki_Go}},
    {&ItemManager::nezi2_In, {&ItemManager::Nezi2_Go, &ItemManager::Nezi2Hiki_Go}},
}};

// When the mark over a slot is shown. `first` applies while the slot's
// second item is not held; `second` while the second item is held and the
// third is not (nullptr: never). A lock or door flag reads as 0 when there
// is no exploration controller.
using MarkRule = bool (*)(const ItemManager&, const MoveManager*);
struct UsedUpMark {
  MarkRule first;
  MarkRule second;
};
bool coin_placed(const ItemManager& im, std::int32_t value) {
  for (std::int32_t c : im.Coin_In)
    if (c == value) return true;
  return false;
}
std::int32_t of(const MoveManager* mm, std::int32_t MoveManager::*field) { return mm ? mm->*field : 0; }
constexpr std::array<UsedUpMark, 10> kUsedUpMarks = {{
    {[](auto& im, auto*) { return im.Panel1_In[0] == 1; }, [](auto& im, auto*) { return im.tama3_In == 1; }},
    {[](auto& im, auto*) { return im.Panel1_In[1] == 1; },
     [](auto&, auto* mm) { return of(mm, &MoveManager::t13open) == 1; }},
    {[](auto& im, auto*) { return im.tama_In == 1; }, [](auto& im, auto*) { return im.Panel2_In[1] == 1; }},
    {[](auto& im, auto* mm) { return coin_placed(im, 3) || of(mm, &MoveManager::t7open) == 1; },
     [](auto& im, auto*) { return im.Panel3_In[0] == 1; }},
    {[](auto& im, auto* mm) { return coin_placed(im, 2) || of(mm, &MoveManager::t7open) == 1; },
     [](auto& im, auto*) { return im.Panel3_In[1] == 1; }},
    {[](auto& im, auto* mm) { return coin_placed(im, 1) || of(mm, &MoveManager::t7open) == 1; },
     [](auto& im, auto*) { return im.tama4_In == 1; }},
    {[](auto& im, auto*) { return im.Panel2_In[0] == 1; },
     [](auto&, auto* mm) { return of(mm, &MoveManager::t13open) == 1; }},
    {[](auto& im, auto*) { return im.key_In == 1; }, [](auto&, auto* mm) { return of(mm, &MoveManager::door) == 1; }},
    {[](auto& im, auto* mm) { return of(mm, &MoveManager::t11open) == 1 && im.haveItem17 == 1; }, nullptr},
    {[](auto& im, auto*) { return im.tama2_In == 1; }, nullptr},
}};

// Local positions of the selection frame for item_Flame_Set 0..10: parked
// under the menu button for none, then two rows of five slots, 124 apart so
// that every slot is a finger wide on a phone.
constexpr std::array<Vec3, 11> kFramePositions = {{{290, -505, 0},
                                                   {-248, -250, 0},
                                                   {-124, -250, 0},
                                                   {0, -250, 0},
                                                   {124, -250, 0},
                                                   {248, -250, 0},
                                                   {-248, -374, 0},
                                                   {-124, -374, 0},
                                                   {0, -374, 0},
                                                   {124, -374, 0},
                                                   {248, -374, 0}}};

}  // namespace

void inventory::show_if(SceneObject* object, bool shown) {
  if (object) object->set_active(shown);
}

using inventory::show_if;

ItemManager::ItemManager() : Component("ItemManager") {
  declare("Coin_In", Coin_In);
  declare("Coin_Go", Coin_Go, 3);
  declare("Coin_Sp1", Coin_Sp1, 4);
  declare("Coin_Sp2", Coin_Sp2, 4);
  declare("Coin_Sp3", Coin_Sp3, 4);
  declare("Set_In", Set_In);
  declare("Set_Go", Set_Go, 6);
  declare("Utiwa_Go", Utiwa_Go, 2);
  for (const auto& [name, member] : kWorldObjects) declare(name, this->*member);
  for (const auto& [name, member, size] : kPanelObjects) declare(name, this->*member, size);
  declare("Kami1_Go", Kami1_Go);
  declare("Kami2_Go", Kami2_Go);
  for (int n = 1; n <= 30; ++n) declare("haveItem" + std::to_string(n), have(n));
  for (const auto& [name, member] : kFlagsBeforePanels) declare(name, this->*member);
  declare("Panel1_In", Panel1_In);
  declare("Panel2_In", Panel2_In);
  declare("Panel3_In", Panel3_In);
  for (const auto& [name, member] : kFlagsAfterPanels) declare(name, this->*member);
  declare("NoBack_In", NoBack_In);
  declare("item_Flame_Set", item_Flame_Set);
  for (int n = 1; n <= 30; ++n) declare("Item" + std::to_string(n) + "_Ari", this->*kAri[n - 1]);
  for (int k = 1; k <= 10; ++k) declare("Item" + std::to_string(k) + "_Icon", this->*kIcon[k - 1]);
  declare("Item_Kesi", Item_Kesi, 10);
  declare("Item_Flame", Item_Flame);
  declare("Item_Panel", Item_Panel);
  declare("About_Item", About_Item);
  declare("About_Item_Modori", About_Item_Modori);
  declare("conect", conect);
  declare("conect2", conect2);
  declare("conect3", conect3);
  for (int k = 1; k <= 10; ++k) declare("item" + std::to_string(k), this->*kSlotPictures[k - 1], 5);
  declare("ItemGet", ItemGet);
  declare("unlock", unlock);
  declare("open", open);
  declare("push1", push1);
  for (const auto& [name, member] : kUnusedSounds) declare(name, this->*member);
  declare("Kami_Oto", Kami_Oto);
  declare("Ki_Oto", Ki_Oto);
  declare("about_Item", about_Item, 40);

  bindable("All", &ItemManager::All);
  for (int n = 1; n <= 30; ++n) bindable("Push_Item" + std::to_string(n) + "Get", [this, n] { pick_up(n); });
  for (int k = 1; k <= 10; ++k) bindable("PushItem" + std::to_string(k) + "sentaku", [this, k] { select_slot(k); });
  bindable("Flame_Display", &ItemManager::Flame_Display);
  bindable("Push_About_Item", &ItemManager::Push_About_Item);
  bindable("Push_About_Item_Change", &ItemManager::Push_About_Item_Change);
  bindable("Push_About_Item_End", &ItemManager::Push_About_Item_End);
  add_use_methods();
}

std::int32_t& ItemManager::have(int item) { return this->*kHave[item - 1]; }
std::int32_t ItemManager::have(int item) const { return this->*kHave[item - 1]; }
SceneObject* ItemManager::slot_icon(int slot) const { return this->*kIcon[slot - 1]; }
const ImageList& ItemManager::slot_pictures(int slot) const { return this->*kSlotPictures[slot - 1]; }
SceneObject* ItemManager::pick_up_spot(int item) const { return this->*kAri[item - 1]; }

MoveManager* ItemManager::move_manager() const { return controller_of<MoveManager>(conect); }

void ItemManager::awake() {
  // The code indexes these lists by place. A scene that gives a shorter
  // list (or none) gets the missing places as empty ones, and the missing
  // objects are left alone, instead of reading past the end.
  for (auto [list, length] : {std::pair{&Coin_In, 3}, {&Set_In, 6}, {&Panel1_In, 3}, {&Panel2_In, 3}, {&Panel3_In, 2}})
    if (list->size() < static_cast<std::size_t>(length)) list->resize(length, 0);
  for (const Field& f : fields()) {
    if (f.kind != FieldKind::ObjectList) continue;
    auto& list = *static_cast<std::vector<SceneObject*>*>(f.target);
    if (list.size() < f.min_size) list.resize(f.min_size, nullptr);
  }
}

std::int32_t* ItemManager::saved_value(std::size_t index) {
  if (index < 30) return &have(static_cast<int>(index) + 1);
  const auto& flag = kSavedFlags[index - 30];
  return flag.scalar ? &(this->*flag.scalar) : &(this->*flag.list)[flag.index];
}

void ItemManager::start() {
  Store& store = engine().store();
  slots_.clear();
  for (int n = 1; n <= 30; ++n) slots_.push_back(store.slot("KEY_HAVEITEM" + std::to_string(n)));
  for (const auto& flag : kSavedFlags) slots_.push_back(store.slot(flag.key));
  // Only a stored 1 counts; anything else leaves the value at 0.
  for (std::size_t i = 0; i < kSavedCount; ++i)
    if (store.get(slots_[i], 0) == 1) *saved_value(i) = 1;
  item_Flame_Set = 0;
  audioSource = &object();
  conect = find_object("MoveManager");
  conect2 = find_object("ButtonPassManager");
  // The fan sequence's end state is kept through a restart.
  if (haveItem17 == 1) show_if(Utiwa_Go[1], true);
}

void ItemManager::update() {
  Flame_Display();
  draw_marks();
  draw_slot_pictures();
  draw_pick_up_spots();
  draw_world_flags();
  save();
  draw_board();
  draw_coins();
}

void ItemManager::save() {
  Store& store = engine().store();
  for (std::size_t i = 0; i < kSavedCount; ++i) store.set(slots_[i], *saved_value(i));
}

void ItemManager::All() {
  for (std::size_t i = 0; i < kSavedCount; ++i) *saved_value(i) = 0;
}

// ---- Item bar ----

void ItemManager::pick_up(int item) {
  if (have(item) != 0) return;
  have(item) = 1;
  play(ItemGet);
}

void ItemManager::select_slot(int slot) {
  // An empty slot shows entry 0 of its list and cannot be selected.
  SceneObject* icon = slot_icon(slot);
  if (icon && !icon->shows(slot_pictures(slot), 0)) item_Flame_Set = slot;
  Flame_Display();
}

void ItemManager::Flame_Display() {
  if (item_Flame_Set < 0 || item_Flame_Set >= static_cast<int>(kFramePositions.size()) || !Item_Flame) return;
  Item_Flame->set_position(kFramePositions[item_Flame_Set]);
}

void ItemManager::draw_marks() {
  const MoveManager* mm = move_manager();
  for (int k = 1; k <= 10; ++k) {
    const auto& rule = kUsedUpMarks[k - 1];
    bool first = have(k + 10) == 0 && rule.first(*this, mm);
    bool second = have(k + 10) == 1 && have(k + 20) == 0 && rule.second && rule.second(*this, mm);
    show_if(Item_Kesi[k - 1], first || second);
  }
}

void ItemManager::draw_slot_pictures() {
  // Four passes; a later pass overwrites an earlier one, so the highest
  // tier held wins.
  auto set = [this](int k, int entry) {
    if (SceneObject* icon = slot_icon(k)) icon->set_picture(slot_pictures(k).at(entry));
  };
  for (int k = 1; k <= 10; ++k)
    if (have(k) == 0 && have(k + 10) == 0 && have(k + 20) == 0) set(k, 0);
  for (int k = 1; k <= 10; ++k)
    if (have(k) == 1 && have(k + 10) == 0) set(k, 1);
  for (int k = 1; k <= 10; ++k)
    if (have(k + 10) == 1 && have(k + 20) == 0) set(k, 2);
  for (int k = 1; k <= 10; ++k)
    if (have(k + 20) == 1) set(k, 3);
}

void ItemManager::draw_pick_up_spots() {
  for (int n = 1; n <= 30; ++n) show_if(pick_up_spot(n), have(n) != 1);
}

void ItemManager::draw_world_flags() {
  auto rows = [this](const auto& table) {
    for (const auto& row : table) {
      bool on = this->*row.flag == 1;
      for (ObjectMember member : row.objects)
        if (member) show_if(this->*member, on);
    }
  };
  rows(kFlagDisplayBeforePanels);
  show_if(Panel1_Go[0], Panel1_In[0] == 1);
  show_if(Panel1Hiki_Go[0], Panel1_In[0] == 1);
  show_if(Panel1_Go[1], Panel1_In[1] == 1);
  show_if(Panel1Hiki_Go[1], Panel1_In[1] == 1);
  // The third piece of panel 1 follows the first two, not its own flag.
  show_if(Panel1_Go[2], Panel1_In[0] == 1 && Panel1_In[1] == 1);
  show_if(Panel1Hiki_Go[2], Panel1_In[0] == 1 && Panel1_In[1] == 1);
  for (int i = 0; i < 3; ++i) {
    show_if(Panel2_Go[i], Panel2_In[i] == 1);
    show_if(Panel2Hiki_Go[i], Panel2_In[i] == 1);
  }
  for (int i = 0; i < 2; ++i) {
    show_if(Panel3_Go[i], Panel3_In[i] == 1);
    show_if(Panel3Hiki_Go[i], Panel3_In[i] == 1);
  }
  show_if(Panel3_Go[2], Panel3_In[0] == 1 && Panel3_In[1] == 1);
  rows(kFlagDisplayAfterPanels);
}

void ItemManager::draw_board() {
  for (std::size_t i = 0; i < 6; ++i) show_if(Set_Go[i], Set_In[i] != 0);
}

void ItemManager::draw_coins() {
  const std::array<const ImageList*, 3> lists = {&Coin_Sp1, &Coin_Sp2, &Coin_Sp3};
  for (std::size_t i = 0; i < 3; ++i) {
    std::int32_t value = Coin_In[i];
    if (value >= 0 && value <= 3 && Coin_Go[i]) Coin_Go[i]->set_picture(lists[i]->at(value));
  }
}

}  // namespace karakuri
