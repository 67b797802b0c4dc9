// ItemManager: the close-up panel of the selected item. The panel opens and
// closes by moving on and off the screen.
#include "inventory/item_manager.h"

namespace karakuri {

namespace {
constexpr Vec3 kPanelOpen{0, 40, 0};
constexpr Vec3 kPanelClosed{-500, 0, 0};
// Item 17's close-up can be turned over to this entry.
}  // namespace

void ItemManager::open_close_up() {
  Item_Panel->set_position(kPanelOpen);
  About_Item_Modori->show();
}

void ItemManager::Push_About_Item() {
  open_close_up();
  // Three passes as for the slot pictures: the highest tier held wins. With
  // nothing to show, the panel keeps its last picture.
  for (int k = 1; k <= 10; ++k)
    if (item_Flame_Set == k && haveItem[k] == 1 && haveItem[k + 10] == 0) About_Item->set_picture(about_Item.at(k));
  for (int k = 1; k <= 10; ++k)
    if (item_Flame_Set == k && haveItem[k + 10] == 1 && haveItem[k + 20] == 0)
      About_Item->set_picture(about_Item.at(k + 10));
  for (int k = 1; k <= 10; ++k)
    if (item_Flame_Set == k && haveItem[k + 20] == 1) About_Item->set_picture(about_Item.at(k + 20));
}

void ItemManager::Push_About_Item_Change() {
  if (!About_Item->shows(about_Item, items::kFoldedNote)) return;
  play(Kami_Oto);
  About_Item->set_picture(about_Item.at(kItem17Turned));
}

bool ItemManager::back_key() {
  if (!About_Item_Modori || !About_Item_Modori->active_in_hierarchy()) return false;
  Push_About_Item_End();
  return true;
}

void ItemManager::Push_About_Item_End() {
  if (NoBack_In != 0) return;
  Item_Panel->set_position(kPanelClosed);
  About_Item_Modori->hide();
}

}  // namespace karakuri
