// The room-change wipe, the plain wipe and the door walk: chains of delayed
// calls, each step showing one picture and scheduling the next.
#include <array>
#include <string>
#include <string_view>

#include "explore/move_manager.h"

namespace karakuri {

namespace {

constexpr int kMidFadeStep = MoveManager::kFadeFrames - 1;  // the last picture, where the view swaps
constexpr int kLastFadeStep = 2 * kMidFadeStep;             // back at picture 0
constexpr double kFadeInterval = 0.02;
constexpr int kLastMoveStep = MoveManager::kDoorFrames - 1;

// Half-way through a room-change wipe the view crosses to its partner.
struct Swap {
  View from, to;
};
constexpr std::array<Swap, 8> kMidpointSwaps{{
    {"HIDARI", "HIDARIHEYA"},
    {"HIDARIHEYA", "HIDARI"},
    {"MIGIHEYA", "MIGI"},
    {"MIGI", "MIGIHEYA"},
    {"MANNAKA", "NIWA"},
    {"NIWA", "MANNAKA"},
    {"SASA", "LAST"},
    {"KAKEZIKUPASS", "HOSI"},
}};

std::string fade_step_name(bool swap, int step) { return (swap ? "FADE_" : "FADE2_") + std::to_string(step); }

}  // namespace

View MoveManager::wipe_partner(const std::string& view) {
  for (const Swap& s : kMidpointSwaps)
    if (view == s.from) return s.to;
  return {};
}

void MoveManager::AAAFADE_0() { start_wipe(true); }

void MoveManager::AAAFADE2_0() { start_wipe(false); }

// While a wipe runs, a second start of the same wipe does nothing: two taps
// in one frame would otherwise swap the view twice and leave the player
// where they were. A wipe also drops the solved signal.
bool MoveManager::start_wipe(bool swap) {
  bool& running = wipe_running_[swap ? 1 : 0];
  if (running) return false;
  running = true;
  NoBack2_In = 1;
  clear_signal();
  fade_step(swap, 0);
  return true;
}

// Pictures run 0, 1, .. 13 and back down to 0.
void MoveManager::fade_step(bool swap, int step) {
  SceneObject* layer = swap ? Fade_Go : Fade2_Go;
  const ImageList& frames = swap ? Fade_Sp : Fade2_Sp;
  int entry = step <= kMidFadeStep ? step : kLastFadeStep - step;
  layer->set_picture(frames.at(static_cast<std::size_t>(entry)));
  if (step < kLastFadeStep) invoke(fade_step_name(swap, step + 1), kFadeInterval);
  if (step == kMidFadeStep) {
    if (swap)
      for (const Swap& s : kMidpointSwaps)
        if (wallNo == s.from) {
          wallNo = s.to;
          break;
        }
    Display();
  }
  if (step == kLastFadeStep) {
    NoBack2_In = 0;
    wipe_running_[swap ? 1 : 0] = false;
  }
}

void MoveManager::AButton_Move() {
  play(open);
  invoke("MOVE_1", 0.18);
}

void MoveManager::move_step(int step) {
  if (step == 1) Display();
  DoorMove_Go->set_picture(DoorMove_Sp.at(static_cast<std::size_t>(step)));
  if (step < kLastMoveStep) invoke("MOVE_" + std::to_string(step + 1), 0.2);
  if (step == 1) play(Gi_Oto);
}

void MoveManager::add_wipe_methods() {
  bindable("AAAFADE_0", &MoveManager::AAAFADE_0);
  bindable("AAAFADE2_0", &MoveManager::AAAFADE2_0);
  for (int step = 1; step <= kLastFadeStep; ++step) {
    private_step(fade_step_name(true, step), [this, step] { fade_step(true, step); });
    private_step(fade_step_name(false, step), [this, step] { fade_step(false, step); });
  }
  bindable("AButton_Move", &MoveManager::AButton_Move);
  for (int step = 1; step <= kLastMoveStep; ++step)
    private_step("MOVE_" + std::to_string(step), [this, step] { move_step(step); });
}

}  // namespace karakuri
