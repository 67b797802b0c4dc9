// ViewDressing: what the views draw of the world as it stands.
//
// Every opened lock, opened box and swung gate has a picture in the view the
// player steps back to (the drawer pulled out on the desk, the fusuma slid
// aside, the lid of the spiral box raised), so that a solved place looks
// solved from the room as well as in its close-up. Each frame the dressing
// shows each of these pictures while the world flag it stands for is set,
// reading the flags of MoveManager and ItemManager at that moment.
#pragma once

#include <array>
#include <cstddef>

#include "platform/component.h"
#include "platform/scene_object.h"

namespace karakuri {

class MoveManager;
class ItemManager;

class ViewDressing : public Component {
 public:
  static constexpr std::size_t kCount = 18;

  ViewDressing();
  void update() override;

  // The dressing pictures, in the order of the table in view_dressing.cpp;
  // each is a scene object named by the scene data under the table's name.
  std::array<ObjectRef, kCount> shown{};
  ObjectRef conect;   // "MoveManager", from the scene
  ObjectRef conect2;  // "ItemManager", from the scene

 private:
  // The pictures follow the locks, the spiral box's key and the gate's door
  // walk alone: while these and the pictures are as the last tick left
  // them, a tick would change nothing.
  void watch_inputs(const MoveManager* move, const ItemManager* items);
  TickMemo drawn_;
  const MoveManager* move_ = nullptr;  // whose fields drawn_ reads
  const ItemManager* items_ = nullptr;
};

}  // namespace karakuri
