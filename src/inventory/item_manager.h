// ItemManager: the inventory controller of the game scene.
//
// It owns the thirty item states, the world flags that record where items
// have been used, the selected slot of the item bar, the three coin spots,
// the six-place placing board, and the references to the item bar, the
// pick-up spots and the close-up panel. Every field is public: the other
// controllers read them directly through the scene object "ItemManager".
//
// Slot k (1..10) of the bar holds item k, then k+10, then k+20; it shows the
// highest of the three that is held.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "inventory/item_uses.h"
#include "platform/assets.h"
#include "platform/component.h"
#include "platform/numbered.h"
#include "platform/scene_object.h"
#include "platform/store.h"

namespace karakuri {

class MoveManager;

namespace inventory {
// Shows or hides `object`.
void show_if(SceneObject* object, bool shown);
}  // namespace inventory

class ItemManager : public Component {
 public:
  ItemManager();

  // How many entries the code indexes in each list; the scene must give at
  // least these, and the lists of state start with these many zeros.
  static constexpr int kCoinSpots = 3;      // Coin_In, Coin_Go, Coin_Sp1..3
  static constexpr int kCoinPictures = 4;   // Coin_Sp1..3: empty, coins 1..3
  static constexpr int kBoardPlaces = 6;    // Set_In, Set_Go
  static constexpr int kFanSteps = 2;       // Utiwa_Go
  static constexpr int kSlots = 10;         // Item_Kesi
  static constexpr int kSlotPictures = 4;   // item1..item10: empty, then the three tiers
  static constexpr int kItem17Turned = 39;  // about_Item: items 1..30, then item 17 turned
  static constexpr int kCloseUps = kItem17Turned + 1;

  // ---- Fields, in declaration order (the scene data fills the references) ----
  std::vector<std::int32_t> Coin_In;        // coin spots: 0 empty, 1..3 (not saved)
  ObjectRefList Coin_Go;                    // the coin spot objects
  Numbered<ImageList, kCoinSpots> Coin_Sp;  // Coin_Sp1 .. Coin_Sp3: pictures of coin spot n by content 0..3
  std::vector<std::int32_t> Set_In;         // placing board: 0 empty, 1..3 (not saved)
  ObjectRefList Set_Go;                     // the pieces of the placing board
  ObjectRefList Utiwa_Go;                   // the steps of the fan sequence
  ObjectRef Nezi_Go;
  ObjectRef NeziHiki_Go;
  ObjectRef Nezi2_Go;
  ObjectRef Nezi2Hiki_Go;
  ObjectRef Rakugaki_Go;
  ObjectRef Totte_Go;
  ObjectRef TotteHiki_Go;
  ObjectRef Totte2_Go;
  ObjectRef Totte2Hiki_Go;
  ObjectRef Wine_Go;
  ObjectRef WineHiki_Go;
  ObjectRef Penti_Go;
  ObjectRef PentiHiki_Go;
  ObjectRef Fire_Go;
  ObjectRef FireHiki_Go;
  ObjectRef Fire2_Go;
  ObjectRef Fire2Hiki_Go;
  ObjectRef Yogore_Go;
  ObjectRef YogoreHiki_Go;
  // The objects of the balls: Tama_Go, Tama2_Go .. Tama10_Go and TamaHiki_Go,
  // Tama2Hiki_Go .. Tama10Hiki_Go; balls 1 and 3 have a third object each.
  Numbered<ObjectRef, 10> Tama_Go;
  Numbered<ObjectRef, 10> TamaHiki_Go;
  ObjectRef TamaHiki_Go2;
  ObjectRef Tama3Hiki_Go2;
  // The pieces of the three panels: Panel1_Go, Panel1Hiki_Go .. Panel3Hiki_Go
  // (the counts are in kPanelPieces of the .cpp file).
  static constexpr int kPanels = 3;
  Numbered<ObjectRefList, kPanels> Panel_Go;
  Numbered<ObjectRefList, kPanels> PanelHiki_Go;
  ObjectRef Kami1_Go;  // not used by the code
  ObjectRef Kami2_Go;  // not used by the code
  // Item states haveItem1 .. haveItem30: 0 not found, 1 held; saved.
  Numbered<std::int32_t, 30> haveItem;
  // World flags, 0 or 1; saved.
  std::int32_t tanaopen_In = 0;
  std::int32_t tanaopen2_In = 0;
  std::int32_t key_In = 0;
  std::int32_t key2_In = 0;
  std::int32_t candle_In = 0;
  std::int32_t fire_In = 0;
  std::int32_t fire2_In = 0;
  std::int32_t water_In = 0;
  std::int32_t water2_In = 0;
  std::int32_t yogore_In = 0;
  std::int32_t totte_In = 0;
  std::int32_t totte2_In = 0;
  Numbered<std::int32_t, 10> tama_In;  // tama_In, tama2_In .. tama10_In
  // The places of each panel, Panel1_In .. Panel3_In: 0 empty, 1 placed.
  Numbered<std::vector<std::int32_t>, kPanels> Panel_In;
  std::int32_t rakugaki_In = 0;
  std::int32_t nezi_In = 0;
  std::int32_t nezi2_In = 0;
  std::int32_t wine_In = 0;
  std::int32_t penti_In = 0;
  std::int32_t kami_In = 0;
  // Close-up lock: while not 0 the close-up panel cannot be closed. A scene
  // setting; no operation changes it; not saved.
  std::int32_t NoBack_In = 0;
  // The selected slot: 0 none, else 1..10; not saved.
  std::int32_t item_Flame_Set = 0;
  // Pick-up spots Item1_Ari .. Item30_Ari of items 1..30 in the views.
  Numbered<ObjectRef, 30> Item_Ari;
  // Slots 1..10 of the item bar, Item1_Icon .. Item10_Icon.
  Numbered<ObjectRef, 10> Item_Icon;
  ObjectRefList Item_Kesi;      // used-up marks, entry k-1 over slot k
  ObjectRef Item_Flame;         // the selection frame
  ObjectRef Item_Panel;         // the close-up panel
  ObjectRef About_Item;         // the picture in the close-up panel
  ObjectRef About_Item_Modori;  // the close-up's return button
  ObjectRef conect;             // "MoveManager", from the scene
  ObjectRef conect2;            // "ButtonPassManager", from the scene
  ObjectRef conect3;            // not used by the code
  // Pictures of slots 1..10, item1 .. item10: entry 0 empty, 1..3 the
  // slot's three tiers.
  Numbered<ImageList, 10> item;
  Sound ItemGet = nullptr;
  Sound unlock = nullptr;
  Sound open = nullptr;  // not played by the code
  Sound push1 = nullptr;
  Sound push2 = nullptr;  // not played by the code
  Sound fire_Oto = nullptr;
  Sound water_Oto = nullptr;
  Sound tuti_Oto = nullptr;
  Sound Enpitu_Oto = nullptr;
  Sound yogore_Oto = nullptr;
  Sound wine_Oto = nullptr;
  Sound Kami_Oto = nullptr;
  Sound Ki_Oto = nullptr;
  ImageList about_Item;  // close-ups: entry N for item N, entry 39 item 17 turned

  // ---- Scene start and frame tick ----
  void start() override;
  void update() override;
  // The back key closes the close-up (it stays while it cannot be closed).
  bool back_key() override;

  // ---- Handlers ----
  // Resets the 66 saved values to 0.
  void All();

  // Item bar. The handlers Push_Item1Get .. Push_Item30Get and
  // PushItem1sentaku .. PushItem10sentaku are method-table entries over these.
  void pick_up(int found);     // item 1..30
  void select_slot(int slot);  // slot 1..10
  void Flame_Display();

  // Close-up.
  void Push_About_Item();
  void Push_About_Item_Change();
  void Push_About_Item_End();

  // Item uses. AKagi_ari, APaku_ari, AhHurin_ari, ATanzaku_ari, AHimo_ari,
  // APanel_ari, APanel2_ari and APanel3_ari are method-table entries over
  // use_item(); Push_Coin_1..3 over Coin_Change(); ASet_1..6 over SET().
  void use_item(std::string_view handler);
  void AUtiwa_ari();

  // Whether the item use `use` (a row of the use table) may happen now, and
  // the same for the first row of a spot's or lock's handler (false when no
  // item is used there).
  bool can_use(const items::ItemUse& use) const;
  bool ready_for(std::string_view handler) const;

  // The saved values in store-key order: each key with its value.
  struct SavedValue {
    std::string key;
    std::int32_t* value;
  };
  std::vector<SavedValue> saved_values();

 private:
  void UTIWA_1();
  void UTIWA_2();
  void Coin_Change(int coinNo);
  void SET(int setNo);

  // Names a newly found item on screen (items 19 .. 30 have no name).
  void announce(int found);
  void draw_marks();
  void draw_slot_pictures();
  void draw_pick_up_spots();
  void draw_world_flags();
  void save(bool fields_as_saved);
  void draw_board();
  void draw_coins();
  void open_close_up();

  void add_use_methods();
  MoveManager* move_manager() const;

  SceneObject* audioSource = nullptr;  // the controller's own audio player, taken at scene start
  struct SavedSlot {
    Store::Slot slot;
    std::int32_t* value;
  };
  std::vector<SavedSlot> saved_;  // resolved at scene start
  // The frame tick draws only from the fields and the exploration
  // controller's locks and door: while these and the objects it sets are as
  // its last draw left them, drawing again would change nothing. Nor would
  // saving, while the store has not changed since the last save either.
  // The selection frame is drawn from the selected slot alone and nothing
  // else draws from that slot or sets the frame (the player selects often,
  // and the rest need not be drawn again then): it has a memo of its own,
  // framed_, and drawn_ leaves both out.
  void watch_inputs();
  TickMemo drawn_;
  TickMemo framed_;
  const MoveManager* drawn_from_ = nullptr;  // whose fields drawn_ reads
  std::uint64_t saved_revision_ = 0;         // the store's revision after the last save
};

}  // namespace karakuri
