// ItemManager: scene start, the frame tick, saved items, the item bar and
// the reset.
#include "inventory/item_manager.h"

#include <array>
#include <string>
#include <tuple>

#include "explore/move_manager.h"
#include "platform/engine.h"
#include "platform/texts.h"

namespace karakuri {

namespace {

using ObjectMember = ObjectRef ItemManager::*;

using IntMember = std::int32_t ItemManager::*;
using IntListMember = std::vector<std::int32_t> ItemManager::*;

#define KK_FIELD(f) \
  std::pair<const char*, decltype(&ItemManager::f)> { #f, &ItemManager::f }

// The display objects that are single references, in declaration order
// (the ball objects, two numbered families, sit between Yogore and Panel).
constexpr std::array kWorldObjectsBeforeBalls = {
    KK_FIELD(Nezi_Go),       KK_FIELD(NeziHiki_Go), KK_FIELD(Nezi2_Go),     KK_FIELD(Nezi2Hiki_Go),
    KK_FIELD(Rakugaki_Go),   KK_FIELD(Totte_Go),    KK_FIELD(TotteHiki_Go), KK_FIELD(Totte2_Go),
    KK_FIELD(Totte2Hiki_Go), KK_FIELD(Wine_Go),     KK_FIELD(WineHiki_Go),  KK_FIELD(Penti_Go),
    KK_FIELD(PentiHiki_Go),  KK_FIELD(Fire_Go),     KK_FIELD(FireHiki_Go),  KK_FIELD(Fire2_Go),
    KK_FIELD(Fire2Hiki_Go),  KK_FIELD(Yogore_Go),   KK_FIELD(YogoreHiki_Go)};

// How many entries each panel's lists need, panels 1..3: its pieces
// (Panel<n>_Go), their room pictures (Panel<n>Hiki_Go) and its places
// (Panel<n>_In; panel 3 has two). On panels 1 and 3 the third piece shows
// once the first two places are filled, not by a place of its own.
struct PanelSize {
  std::size_t pieces, hiki, places;
  bool third_follows_first_two;
};
constexpr std::array<PanelSize, ItemManager::kPanels> kPanelSizes = {
    {{3, 3, 3, true}, {3, 3, 3, false}, {3, 2, 2, true}}};
const PanelSize& panel_size(int n) { return kPanelSizes[static_cast<std::size_t>(n - 1)]; }

// The world flags that are single integers, in declaration order; the
// ball flags and the panel flags sit between the two groups.
constexpr std::array kFlagsBeforeBalls = {KK_FIELD(tanaopen_In), KK_FIELD(tanaopen2_In), KK_FIELD(key_In),
                                          KK_FIELD(key2_In),     KK_FIELD(candle_In),    KK_FIELD(fire_In),
                                          KK_FIELD(fire2_In),    KK_FIELD(water_In),     KK_FIELD(water2_In),
                                          KK_FIELD(yogore_In),   KK_FIELD(totte_In),     KK_FIELD(totte2_In)};
constexpr std::array kFlagsAfterPanels = {KK_FIELD(rakugaki_In), KK_FIELD(nezi_In),  KK_FIELD(nezi2_In),
                                          KK_FIELD(wine_In),     KK_FIELD(penti_In), KK_FIELD(kami_In)};

constexpr std::array kUnusedSounds = {KK_FIELD(push2),    KK_FIELD(fire_Oto),   KK_FIELD(water_Oto),
                                      KK_FIELD(tuti_Oto), KK_FIELD(Enpitu_Oto), KK_FIELD(yogore_Oto),
                                      KK_FIELD(wine_Oto)};
#undef KK_FIELD

// The saved world flags other than the balls and panels, each with its key,
// in save order: the first group comes before the balls.
constexpr std::array<std::pair<const char*, IntMember>, 12> kSavedBeforeBalls = {{
    {"KEY_TANAOPEN", &ItemManager::tanaopen_In},
    {"KEY_TANAOPEN2", &ItemManager::tanaopen2_In},
    {"KEY_KEY", &ItemManager::key_In},
    {"KEY_KEY2", &ItemManager::key2_In},
    {"KEY_FIRE", &ItemManager::fire_In},
    {"KEY_FIRE2", &ItemManager::fire2_In},
    {"KEY_WATER", &ItemManager::water_In},
    {"KEY_WATER2", &ItemManager::water2_In},
    {"KEY_YOGORE", &ItemManager::yogore_In},
    {"KEY_TOTTE", &ItemManager::totte_In},
    {"KEY_TOTTE2", &ItemManager::totte2_In},
    {"KEY_CANDLE", &ItemManager::candle_In},
}};
constexpr std::array<std::pair<const char*, IntMember>, 6> kSavedAfterPanels = {{
    {"KEY_RAKUGAKI", &ItemManager::rakugaki_In},
    {"KEY_NEZI", &ItemManager::nezi_In},
    {"KEY_NEZI2", &ItemManager::nezi2_In},
    {"KEY_WINE", &ItemManager::wine_In},
    {"KEY_PENTI", &ItemManager::penti_In},
    {"KEY_KAMI", &ItemManager::kami_In},
}};

// A world flag and the objects shown while it is 1.
struct FlagDisplay {
  IntMember flag;
  std::array<ObjectMember, 3> objects;  // unused places are nullptr
};
constexpr std::array<FlagDisplay, 8> kFlagDisplayBeforeBalls = {{
    {&ItemManager::rakugaki_In, {&ItemManager::Rakugaki_Go}},
    {&ItemManager::totte_In, {&ItemManager::Totte_Go, &ItemManager::TotteHiki_Go}},
    {&ItemManager::totte2_In, {&ItemManager::Totte2_Go, &ItemManager::Totte2Hiki_Go}},
    {&ItemManager::wine_In, {&ItemManager::Wine_Go, &ItemManager::WineHiki_Go}},
    {&ItemManager::penti_In, {&ItemManager::Penti_Go, &ItemManager::PentiHiki_Go}},
    {&ItemManager::fire_In, {&ItemManager::Fire_Go, &ItemManager::FireHiki_Go}},
    {&ItemManager::fire2_In, {&ItemManager::Fire2_Go, &ItemManager::Fire2Hiki_Go}},
    {&ItemManager::yogore_In, {&ItemManager::Yogore_Go, &ItemManager::YogoreHiki_Go}},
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
std::int32_t lock_open(const MoveManager* mm, int lock) { return mm ? mm->topen[lock] : 0; }
std::int32_t of(const MoveManager* mm, std::int32_t MoveManager::*field) { return mm ? mm->*field : 0; }
constexpr std::array<UsedUpMark, 10> kUsedUpMarks = {{
    {[](auto& im, auto*) { return im.Panel_In[1][0] == 1; }, [](auto& im, auto*) { return im.tama_In[3] == 1; }},
    {[](auto& im, auto*) { return im.Panel_In[1][1] == 1; }, [](auto&, auto* mm) { return lock_open(mm, 13) == 1; }},
    {[](auto& im, auto*) { return im.tama_In[1] == 1; }, [](auto& im, auto*) { return im.Panel_In[2][1] == 1; }},
    {[](auto& im, auto* mm) { return coin_placed(im, 3) || lock_open(mm, 7) == 1; },
     [](auto& im, auto*) { return im.Panel_In[3][0] == 1; }},
    {[](auto& im, auto* mm) { return coin_placed(im, 2) || lock_open(mm, 7) == 1; },
     [](auto& im, auto*) { return im.Panel_In[3][1] == 1; }},
    {[](auto& im, auto* mm) { return coin_placed(im, 1) || lock_open(mm, 7) == 1; },
     [](auto& im, auto*) { return im.tama_In[4] == 1; }},
    {[](auto& im, auto*) { return im.Panel_In[2][0] == 1; }, [](auto&, auto* mm) { return lock_open(mm, 13) == 1; }},
    {[](auto& im, auto*) { return im.key_In == 1; }, [](auto&, auto* mm) { return of(mm, &MoveManager::door) == 1; }},
    {[](auto& im, auto* mm) { return lock_open(mm, 11) == 1 && im.haveItem[17] == 1; }, nullptr},
    {[](auto& im, auto*) { return im.tama_In[2] == 1; }, nullptr},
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

void inventory::show_if(SceneObject* object, bool shown) { object->set_active(shown); }

using inventory::show_if;

ItemManager::ItemManager() : Component("ItemManager") {
  declare("Coin_In", Coin_In, kCoinSpots);
  declare("Coin_Go", Coin_Go, kCoinSpots);
  for (int n = 1; n <= Coin_Sp.count; ++n) declare(numbered_name("Coin_Sp", n, ""), Coin_Sp[n], kCoinPictures);
  declare("Set_In", Set_In, kBoardPlaces);
  declare("Set_Go", Set_Go, kBoardPlaces);
  declare("Utiwa_Go", Utiwa_Go, kFanSteps);
  for (const auto& [name, member] : kWorldObjectsBeforeBalls) declare(name, this->*member);
  for (int n = 1; n <= Tama_Go.count; ++n) {
    declare(numbered_name("Tama", n, "_Go", "Tama_Go"), Tama_Go[n]);
    declare(numbered_name("Tama", n, "Hiki_Go", "TamaHiki_Go"), TamaHiki_Go[n]);
    if (n == 1) declare("TamaHiki_Go2", TamaHiki_Go2);
    if (n == 3) declare("Tama3Hiki_Go2", Tama3Hiki_Go2);
  }
  for (int n = 1; n <= kPanels; ++n) {
    declare(numbered_name("Panel", n, "_Go"), Panel_Go[n], panel_size(n).pieces);
    declare(numbered_name("Panel", n, "Hiki_Go"), PanelHiki_Go[n], panel_size(n).hiki);
  }
  declare("Kami1_Go", Kami1_Go);
  declare("Kami2_Go", Kami2_Go);
  for (int n = 1; n <= haveItem.count; ++n) declare(numbered_name("haveItem", n, ""), haveItem[n]);
  for (const auto& [name, member] : kFlagsBeforeBalls) declare(name, this->*member);
  for (int n = 1; n <= tama_In.count; ++n) declare(numbered_name("tama", n, "_In", "tama_In"), tama_In[n]);
  for (int n = 1; n <= kPanels; ++n) declare(numbered_name("Panel", n, "_In"), Panel_In[n], panel_size(n).places);
  for (const auto& [name, member] : kFlagsAfterPanels) declare(name, this->*member);
  declare("NoBack_In", NoBack_In);
  declare("item_Flame_Set", item_Flame_Set);
  for (int n = 1; n <= Item_Ari.count; ++n) declare(numbered_name("Item", n, "_Ari"), Item_Ari[n]);
  for (int k = 1; k <= Item_Icon.count; ++k) declare(numbered_name("Item", k, "_Icon"), Item_Icon[k]);
  declare("Item_Kesi", Item_Kesi, kSlots);
  declare("Item_Flame", Item_Flame);
  declare("Item_Panel", Item_Panel);
  declare("About_Item", About_Item);
  declare("About_Item_Modori", About_Item_Modori);
  declare("conect", conect);
  declare("conect2", conect2);
  declare("conect3", conect3);
  for (int k = 1; k <= item.count; ++k) declare(numbered_name("item", k, ""), item[k], kSlotPictures);
  declare("ItemGet", ItemGet);
  declare("unlock", unlock);
  declare("open", open);
  declare("push1", push1);
  for (const auto& [name, member] : kUnusedSounds) declare(name, this->*member);
  declare("Kami_Oto", Kami_Oto);
  declare("Ki_Oto", Ki_Oto);
  declare("about_Item", about_Item, kCloseUps);

  bindable("All", &ItemManager::All);
  for (int n = 1; n <= 30; ++n) bindable("Push_Item" + std::to_string(n) + "Get", [this, n] { pick_up(n); });
  for (int k = 1; k <= 10; ++k) bindable("PushItem" + std::to_string(k) + "sentaku", [this, k] { select_slot(k); });
  bindable("Flame_Display", &ItemManager::Flame_Display);
  bindable("Push_About_Item", &ItemManager::Push_About_Item);
  bindable("Push_About_Item_Change", &ItemManager::Push_About_Item_Change);
  bindable("Push_About_Item_End", &ItemManager::Push_About_Item_End);
  add_use_methods();
}

MoveManager* ItemManager::move_manager() const { return controller_of<MoveManager>(conect); }

// The 66 saved values in store-key order: the items, the world flags, the
// balls and the panels' places, then the remaining world flags.
std::vector<ItemManager::SavedValue> ItemManager::saved_values() {
  std::vector<SavedValue> saved;
  for (int n = 1; n <= haveItem.count; ++n) saved.push_back({numbered_name("KEY_HAVEITEM", n, ""), &haveItem[n]});
  for (const auto& [key, member] : kSavedBeforeBalls) saved.push_back({key, &(this->*member)});
  for (int n = 1; n <= tama_In.count; ++n) saved.push_back({numbered_name("KEY_TAMA", n, "", "KEY_TAMA"), &tama_In[n]});
  // The panels' places are saved as "KEY_PANEL1A" .. "KEY_PANEL3B".
  for (int n = 1; n <= kPanels; ++n)
    for (std::size_t i = 0; i < panel_size(n).places; ++i)
      saved.push_back({numbered_name("KEY_PANEL", n, std::string(1, static_cast<char>('A' + i))), &Panel_In[n].at(i)});
  for (const auto& [key, member] : kSavedAfterPanels) saved.push_back({key, &(this->*member)});
  return saved;
}

void ItemManager::start() {
  Store& store = engine().store();
  saved_.clear();
  for (auto& [key, value] : saved_values()) {
    saved_.push_back({store.slot(key), value});
    // Only a stored 1 counts; anything else leaves the value at 0.
    if (store.get(saved_.back().slot, 0) == 1) *value = 1;
  }
  item_Flame_Set = 0;
  audioSource = &object();
  watch_inputs();
  saved_revision_ = 0;
  // The fan sequence's end state is kept through a restart.
  if (haveItem[items::kFoldedNote] == 1) show_if(Utiwa_Go[1], true);
}

void ItemManager::watch_inputs() {
  drawn_.clear();
  drawn_.reads_fields(*this, {&item_Flame_Set, &Item_Flame});
  framed_.clear();
  framed_.reads(item_Flame_Set);
  framed_.reads(Item_Flame);
  drawn_from_ = move_manager();
  if (drawn_from_) {
    for (const std::int32_t& lock : drawn_from_->topen) drawn_.reads(lock);
    drawn_.reads(drawn_from_->door);
  }
}

void ItemManager::update() {
  // The draw does not change the fields: when it runs, the fields are as
  // the save below finds them.
  bool same = drawn_.same();
  bool framed = framed_.same();
  if ((!same || !framed) && move_manager() != drawn_from_) {
    watch_inputs();
    same = drawn_.same();  // takes the values read anew, for ran()
    framed = framed_.same();
  }
  if (!framed) {
    Flame_Display();
    framed_.ran();
  }
  if (!same) {
    draw_marks();
    draw_slot_pictures();
    draw_pick_up_spots();
    draw_world_flags();
    draw_board();
    draw_coins();
    drawn_.ran();
  }
  save(same && framed);
}

void ItemManager::save(bool fields_as_saved) {
  Store& store = engine().store();
  if (fields_as_saved && store.revision() == saved_revision_) return;
  store.set_each(saved_);
  saved_revision_ = store.revision();
}

void ItemManager::All() {
  for (auto& [key, value] : saved_values()) *value = 0;
}

// ---- Item bar ----

void ItemManager::pick_up(int found) {
  if (haveItem[found] != 0) return;
  haveItem[found] = 1;
  play(ItemGet);
  announce(found);
}

void ItemManager::announce(int found) {
  if (found >= 1 && found <= items::kGateKey)
    engine().messages().show(text(Text::ItemFound, text(nth(Text::Item1, found))));
}

void ItemManager::select_slot(int slot) {
  // An empty slot shows entry 0 of its list and cannot be selected.
  SceneObject* icon = Item_Icon[slot];
  if (!icon->shows(item[slot], 0)) item_Flame_Set = slot;
  Flame_Display();
}

void ItemManager::Flame_Display() {
  if (item_Flame_Set < 0 || item_Flame_Set >= static_cast<int>(kFramePositions.size())) return;
  Item_Flame->set_position(kFramePositions[item_Flame_Set]);
}

void ItemManager::draw_marks() {
  const MoveManager* mm = move_manager();
  for (int k = 1; k <= 10; ++k) {
    const auto& rule = kUsedUpMarks[k - 1];
    bool first = haveItem[k + 10] == 0 && rule.first(*this, mm);
    bool second = haveItem[k + 10] == 1 && haveItem[k + 20] == 0 && rule.second && rule.second(*this, mm);
    show_if(Item_Kesi[k - 1], first || second);
  }
}

void ItemManager::draw_slot_pictures() {
  // Four passes; a later pass overwrites an earlier one, so the highest
  // tier held wins.
  auto set = [this](int k, int entry) { Item_Icon[k]->set_picture(item[k].at(entry)); };
  for (int k = 1; k <= 10; ++k)
    if (haveItem[k] == 0 && haveItem[k + 10] == 0 && haveItem[k + 20] == 0) set(k, 0);
  for (int k = 1; k <= 10; ++k)
    if (haveItem[k] == 1 && haveItem[k + 10] == 0) set(k, 1);
  for (int k = 1; k <= 10; ++k)
    if (haveItem[k + 10] == 1 && haveItem[k + 20] == 0) set(k, 2);
  for (int k = 1; k <= 10; ++k)
    if (haveItem[k + 20] == 1) set(k, 3);
}

void ItemManager::draw_pick_up_spots() {
  for (int n = 1; n <= 30; ++n) show_if(Item_Ari[n], haveItem[n] != 1);
}

void ItemManager::draw_world_flags() {
  auto rows = [this](const auto& table) {
    for (const auto& row : table) {
      bool on = this->*row.flag == 1;
      for (ObjectMember member : row.objects)
        if (member) show_if(this->*member, on);
    }
  };
  rows(kFlagDisplayBeforeBalls);
  // Each ball shows its pair; balls 1 and 3 have a third object.
  for (int n = 1; n <= tama_In.count; ++n) {
    show_if(Tama_Go[n], tama_In[n] == 1);
    show_if(TamaHiki_Go[n], tama_In[n] == 1);
  }
  show_if(TamaHiki_Go2, tama_In[1] == 1);
  show_if(Tama3Hiki_Go2, tama_In[3] == 1);
  // Each placed piece shows with its room picture.
  for (int n = 1; n <= kPanels; ++n) {
    const std::vector<std::int32_t>& places = Panel_In[n];
    for (std::size_t i = 0; i < panel_size(n).pieces; ++i) {
      bool shown = i == 2 && panel_size(n).third_follows_first_two ? places[0] == 1 && places[1] == 1 : places[i] == 1;
      show_if(Panel_Go[n][i], shown);
      if (i < panel_size(n).hiki) show_if(PanelHiki_Go[n][i], shown);
    }
  }
  rows(kFlagDisplayAfterPanels);
}

void ItemManager::draw_board() {
  for (std::size_t i = 0; i < kBoardPlaces; ++i) show_if(Set_Go[i], Set_In[i] != 0);
}

void ItemManager::draw_coins() {
  for (std::size_t i = 0; i < kCoinSpots; ++i) {
    std::int32_t value = Coin_In[i];
    if (value >= 0 && value < kCoinPictures)
      Coin_Go[i]->set_picture(Coin_Sp[static_cast<int>(i) + 1].at(static_cast<std::size_t>(value)));
  }
}

}  // namespace karakuri
