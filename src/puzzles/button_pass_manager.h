// ButtonPassManager: the puzzle controller of the game scene.
//
// It holds the state and the button handlers of every self-contained puzzle:
// the candle row, five symbol-dial sets (Change1..5), four lamp panels
// (Tentou1..4), six step sequences (Tika1..6), four selector boards
// (Iroiro1..4) and three button-code panels (Button1..3).
//
// No puzzle opens anything by itself. Each one writes the shared solved
// signal `buttonNo`; the lock handlers of MoveManager compare it with the
// value they expect, open their lock and put it back to 0. Nothing here is
// saved: a solved puzzle is remembered only through MoveManager's lock flag,
// which also makes the puzzle ignore presses from then on.
//
// Each puzzle family is one procedure over a constant table of its sets (see
// button_pass_manager.cpp); every handler name is a method-table entry that
// calls that procedure with its set and button.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/assets.h"
#include "platform/component.h"
#include "platform/numbered.h"
#include "platform/scene_object.h"

namespace karakuri {

class ButtonPassManager : public Component {
 public:
  ButtonPassManager();

  // How many sets each puzzle family has.
  static constexpr int kLampPanels = 4;         // Tentou1 .. Tentou4
  static constexpr int kDialSets = 5;           // Change1 .. Change5
  static constexpr int kSelectorBoards = 4;     // Iroiro1 .. Iroiro4
  static constexpr int kSelectorPositions = 4;  // the most positions a board has
  static constexpr int kStepSequences = 6;      // Tika1 .. Tika6
  static constexpr int kCodePanels = 3;         // Button1 .. Button3

  // ---- Fields (the scene data fills the references; the tables in the .cpp
  // file say how many entries each list needs). Each numbered family is one
  // array indexed by the number in its scene names: Tentou_In[2] is the field
  // "Tentou2_In". ----
  std::int32_t buttonNo = 0;  // the solved signal
  // Lamp states of each lamp panel, 0 off / 1 on (Tentou1_In ..).
  Numbered<std::vector<std::int32_t>, kLampPanels> Tentou_In;
  ObjectRef conect;   // "MoveManager", from the scene
  ObjectRef conect2;  // "ItemManager", from the scene
  // The flames of candles 1..6 and their states, 0 unlit / 1 lit.
  ObjectRefList Candle_Go;
  std::vector<std::int32_t> Candle_In;
  // The picture of each code panel (Button1_Go ..).
  Numbered<ObjectRef, kCodePanels> Button_Go;
  // The dials of each dial set (Change1_Go ..).
  Numbered<ObjectRefList, kDialSets> Change_Go;
  // The positions of each selector board (Iroiro1_Go ..).
  Numbered<ObjectRefList, kSelectorBoards> Iroiro_Go;
  // The lights of each lamp panel (Tentou1_Go ..).
  Numbered<ObjectRefList, kLampPanels> Tentou_Go;
  // The press highlights of the step buttons (Tika1_Go ..).
  Numbered<ObjectRefList, kStepSequences> Tika_Go;
  // Code panel faces: face 0 idle, face k with button k pressed (Button1_Sp ..).
  Numbered<ImageList, kCodePanels> Button_Sp;
  // The dice box's six display windows above its buttons: each accepted
  // press fills the next window with the pips of the button pressed
  // (Button1_Pips_Sp entry k-1 for button k); the press after the sixth
  // empties them and starts again in the first window.
  ObjectRefList Button1_Show_Go;
  ImageList Button1_Pips_Sp;
  int Button1_Shown = 0;  // windows filled so far; not saved
  // The faces of each dial set (Change1_Sp ..).
  Numbered<ImageList, kDialSets> Change_Sp;
  // The faces of one selector position each: Iroiro_Sp[board][position] is
  // "Iroiro<board>_<position>_Sp"; boards with three positions leave the
  // fourth list unused.
  Numbered<Numbered<ImageList, kSelectorPositions>, kSelectorBoards> Iroiro_Sp;
  // Press sounds.
  Sound push1 = nullptr;
  Sound push2 = nullptr;
  Sound ki_Oto = nullptr;
  Sound hurin_Oto = nullptr;
  Sound fire = nullptr;  // a candle catches fire
  // The controller's own audio player: the object it sits on, taken at scene
  // start (sounds are played through play(), which uses it). Not scene data.
  SceneObject* audioSource = nullptr;

  // ---- Scene start ----
  void start() override;

  // ---- Candles (handlers Push_Candle_1..6 call Candle_Change with 0..5) ----
  void Candle_Change(int candleNo);
  void Candle_Miss();  // also the delayed call "Candle_Miss"

  // ---- The other families, one procedure each over its table of sets ----
  // `set` (panel, sequence, board) is the number in the scene names, from 1
  // (Change1 is set 1); buttons, dials, lamps and positions within a set
  // count from 0.
  void Change_Change(int set, int dial);       // Change1_Change .. Change5_Change
  void Tentou_Change(int panel, int lamp);     // Tentou1_Change .. Tentou4_Change
  void Tika_Push(int sequence, int button);    // APush_Tika1_1 .. APush_Tika6_4
  void Tika_Change(int sequence, int button);  // Tika1_Change .. Tika6_Change (the visual step)
  void TIKA_MODORU(int sequence);              // "TIKA1_MODORU" .. "TIKA6_MODORU"
  void Iroiro_Push(int board, int position);   // APush_Iroiro1_1 .. APush_Iroiro4_3
  void Iroiro_CHECK(int board);                // Iroiro1_CHECK .. Iroiro4_CHECK
  void Iroiro_Reset(int board);                // AIroiro_Miss (board 3), Iroiro4_Miss (board 4)
  void Button_Push(int panel, int button);     // Button1_1 .. AButtonPass3_4
  void Button_MODORU(int panel);               // "Button1_MODORU", "Button2_MODORU", "ButtonPass3_MODORU"

 private:
  // Lock gate: lock flag `lock` of MoveManager (t1open for 1 ...) is not 0,
  // read at the moment of the press.
  bool locked(int lock) const;
  // locked(lock), and when it is, a short cue that the place is done.
  bool done_here(int lock);
  // Fills the next display window of the dice box with button `button`'s pips.
  void Button1_Show(int button);
  // `item_Flame_Set` of ItemManager, read now (0 when nothing is selected).
  std::int32_t selected_slot() const;
};

}  // namespace karakuri
