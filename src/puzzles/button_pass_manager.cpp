#include "puzzles/button_pass_manager.h"

#include <array>
#include <cstddef>
#include <string>

#include "explore/move_manager.h"
#include "inventory/item_manager.h"
#include "platform/texts.h"

namespace karakuri {

namespace {

using SoundField = Sound ButtonPassManager::*;

// A transition row: the next signal for the values 0..6 before the press,
// and in the last cell for every other value (negative ones included).
using Steps = std::array<std::int32_t, 8>;

std::int32_t next_signal(const Steps& row, std::int32_t before) {
  return before >= 0 && before <= 6 ? row[static_cast<std::size_t>(before)] : row[7];
}

// ---- Candles ----

constexpr int kCandles = 6;
constexpr int kAnySignal = -1;  // a row that fits whatever the signal is
constexpr int kMiss = -1;       // effect: schedule the miss, signal unchanged

struct CandleRow {
  std::array<std::int32_t, kCandles> lit;  // Candle_In of candles 1..6
  std::int32_t before;                     // signal before, or kAnySignal
  std::int32_t after;                      // new signal, or kMiss
};

// Top to bottom, the first row that fits decides; any other pattern does nothing.
constexpr CandleRow kCandleRows[] = {
    {{1, 0, 0, 0, 0, 0}, kAnySignal, 1},
    {{1, 1, 0, 0, 0, 0}, 1, 2},
    {{1, 1, 1, 0, 0, 0}, 2, 3},
    {{1, 1, 1, 1, 0, 0}, 3, 4},
    {{1, 1, 1, 1, 1, 0}, 4, 5},
    {{1, 1, 1, 1, 1, 1}, 5, 6},
    {{1, 1, 1, 1, 1, 1}, kAnySignal, kMiss},
};

constexpr double kCandleMissDelay = 0.38;

// ---- Symbol dials ----

struct DialSet {
  const char* handler_prefix;  // handler of dial d is prefix + (d + 1)
  int dials;
  int faces;  // faces 0 .. faces-1 make the cycle
  int lock;
  std::array<int, 4> target;  // target face of dial 0, 1, 2, 3
  SoundField sound;
};

// clang-format off
const DialSet kDialSetRows[] = {
    {"APush_Change1_", 4, 4, 14, {3, 0, 2, 1}, &ButtonPassManager::push1},
    {"APush_Change2_", 3, 7, 16, {4, 2, 1, 0}, &ButtonPassManager::push1},
    {"Push_Change3_", 4, 6, 1, {5, 5, 5, 5}, &ButtonPassManager::push2},
    {"Push_Change4_", 4, 6, 1, {5, 5, 5, 5}, &ButtonPassManager::push2},
    {"Push_Change5_", 4, 6, 1, {5, 5, 5, 5}, &ButtonPassManager::push2},
};
// clang-format on

// ---- Lamp panels (all share lock 1, the sound push2 and one target) ----

// The handler of lamp i of panel p is prefix p + (i + 1).
constexpr const char* kLampHandlerPrefixes[] = {"Push_Tentou1_", "Push_Tentou2_", "Push_Tentou3_", "Push_Tentou4_"};
constexpr int kLamps = 6;
constexpr int kLampLock = 1;
constexpr std::array<std::int32_t, kLamps> kLampTarget = {0, 1, 1, 1, 1, 1};

// ---- Step sequences ----

struct StepSequence {
  const char* handler_prefix;  // handler of button b (from 1) is prefix + b
  const char* reset;           // delayed call that hides the highlights
  int buttons;
  int lock;
  SoundField sound;
  std::array<Steps, 4> next;  // one transition row per button
};

const StepSequence kStepSequenceRows[] = {
    {"APush_Tika1_",
     "TIKA1_MODORU",
     3,
     1,
     &ButtonPassManager::ki_Oto,
     {{{1, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 3, 0, 5, 0, 0, 0}, {0, 2, 0, 4, 0, 0, 0, 0}}}},
    {"APush_Tika2_",
     "TIKA2_MODORU",
     2,
     4,
     &ButtonPassManager::ki_Oto,
     {{{1, 1, 3, 1, 1, 1, 1, 1}, {0, 2, 0, 4, 5, 0, 0, 0}}}},
    {"APush_Tika3_",
     "TIKA3_MODORU",
     2,
     8,
     &ButtonPassManager::ki_Oto,
     {{{1, 1, 1, 4, 5, 1, 1, 1}, {0, 2, 3, 0, 0, 0, 0, 0}}}},
    {"APush_Tika4_",
     "TIKA4_MODORU",
     3,
     10,
     &ButtonPassManager::ki_Oto,
     {{{1, 1, 1, 1, 1, 6, 1, 1}, {0, 2, 3, 0, 5, 0, 0, 0}, {0, 0, 0, 4, 0, 0, 0, 0}}}},
    {"APush_Tika5_",
     "TIKA5_MODORU",
     2,
     13,
     &ButtonPassManager::hurin_Oto,
     {{{1, 1, 3, 4, 5, 1, 1, 1}, {0, 2, 0, 0, 0, 6, 0, 0}}}},
    {"APush_Tika6_",
     "TIKA6_MODORU",
     4,
     15,
     &ButtonPassManager::ki_Oto,
     {{{1, 1, 3, 1, 1, 1, 1, 1}, {0, 2, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 5, 0, 0, 0}, {0, 0, 0, 4, 0, 0, 0, 0}}}},
};

constexpr double kHighlightTime = 0.2;

// ---- Selector boards ----

struct SelectorBoard {
  const char* handler_prefix;  // handler of position p (from 1) is prefix + p
  const char* check;           // name of the board test as a private step
  const char* reset;           // reset handler, or nullptr
  int positions;
  int faces;  // faces 0 .. faces-1 of each position's own list make the cycle
  int lock;
  std::array<int, 4> target;
  SoundField sound;
};

const SelectorBoard kSelectorBoardRows[] = {
    {"APush_Iroiro1_", "Iroiro1_CHECK", nullptr, 4, 3, 2, {2, 1, 1, 2}, &ButtonPassManager::ki_Oto},
    {"APush_Iroiro2_", "Iroiro2_CHECK", nullptr, 3, 5, 5, {0, 3, 1, 0}, &ButtonPassManager::push1},
    {"APush_Iroiro3_", "Iroiro3_CHECK", "AIroiro_Miss", 4, 4, 11, {3, 1, 2, 0}, &ButtonPassManager::ki_Oto},
    {"APush_Iroiro4_", "Iroiro4_CHECK", "Iroiro4_Miss", 3, 4, 12, {0, 3, 2, 0}, &ButtonPassManager::ki_Oto},
};

// ---- Code panels (no lock: they keep working after their lock opened) ----

constexpr int kCodeButtons = 4;

struct CodePanel {
  std::array<const char*, kCodeButtons> handlers;  // buttons 1..4
  const char* reset;                               // delayed call that shows the idle face again
  SoundField sound;
  std::array<Steps, kCodeButtons> next;
};

// clang-format off
const CodePanel kCodePanelRows[] = {
    {{"Button1_1", "ButtonPass1_2", "ButtonPass1_3", "ButtonPass1_4"},
     "Button1_MODORU",
     &ButtonPassManager::push1,
     {{{0, 0, 0, 4, 0, 0, 0, 0}, {0, 2, 0, 0, 0, 6, 0, 0}, {0, 0, 3, 0, 5, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1}}}},
    {{"AButtonPass2_1", "AButtonPass2_2", "AButtonPass2_3", "AButtonPass2_4"},
     "Button2_MODORU",
     &ButtonPassManager::ki_Oto,
     {{{1, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 4, 0, 0, 0, 0}, {0, 2, 0, 0, 0, 0, 0, 0}, {0, 0, 3, 0, 0, 0, 0, 0}}}},
    {{"AButtonPass3_1", "AButtonPass3_2", "AButtonPass3_3", "AButtonPass3_4"},
     "ButtonPass3_MODORU",
     &ButtonPassManager::ki_Oto,
     {{{1, 1, 1, 1, 1, 1, 1, 1}, {0, 2, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 4, 0, 0, 0, 0}, {0, 0, 3, 0, 0, 0, 0, 0}}}},
};
// clang-format on

constexpr double kPressedTime = 0.2;

// The rows of set `n` of each family, counted from 1 like the scene names.
const DialSet& dial_set(int n) { return kDialSetRows[static_cast<std::size_t>(n - 1)]; }
const StepSequence& step_sequence(int n) { return kStepSequenceRows[static_cast<std::size_t>(n - 1)]; }
const SelectorBoard& selector_board(int n) { return kSelectorBoardRows[static_cast<std::size_t>(n - 1)]; }
const CodePanel& code_panel(int n) { return kCodePanelRows[static_cast<std::size_t>(n - 1)]; }

static_assert(std::size(kDialSetRows) == ButtonPassManager::kDialSets);
static_assert(std::size(kLampHandlerPrefixes) == ButtonPassManager::kLampPanels);
static_assert(std::size(kStepSequenceRows) == ButtonPassManager::kStepSequences);
static_assert(std::size(kSelectorBoardRows) == ButtonPassManager::kSelectorBoards);
static_assert(std::size(kCodePanelRows) == ButtonPassManager::kCodePanels);

// ---- Shared helpers ----

// The loader makes every object list as long as its table says, so the
// code indexes them directly.
SceneObject* entry(const ObjectRefList& list, int i) { return list[static_cast<std::size_t>(i)]; }

void set_shown(SceneObject* o, bool shown) { o->set_active(shown); }

bool shows(const SceneObject* o, const ImageList& list, int face) {
  return face >= 0 && o->shows(list, static_cast<std::size_t>(face));
}

// Turns `o` to the next face of the cycle made by faces 0 .. faces-1 of
// `list`: faces are tested from 0 upwards and the first match decides; after
// the last face comes face 0. A picture outside the cycle stays as it is.
void turn(SceneObject* o, const ImageList& list, int faces) {
  for (int j = 0; j < faces; ++j)
    if (shows(o, list, j)) {
      o->set_picture(list.at(static_cast<std::size_t>((j + 1) % faces)));
      return;
    }
}

}  // namespace

ButtonPassManager::ButtonPassManager() : Component("ButtonPassManager") {
  // Each list is declared with the number of entries its table says the code
  // indexes, so a scene that gives fewer fails to load. Each numbered family
  // is declared by a loop under its scene names (Tentou1_In ..).
  declare("buttonNo", buttonNo);
  for (int p = 1; p <= kLampPanels; ++p) declare(numbered_name("Tentou", p, "_In"), Tentou_In[p], kLamps);
  declare("conect", conect);
  declare("conect2", conect2);
  declare("Candle_Go", Candle_Go, kCandles);
  declare("Candle_In", Candle_In, kCandles);
  for (int n = 1; n <= kCodePanels; ++n) declare(numbered_name("Button", n, "_Go"), Button_Go[n]);
  for (int d = 1; d <= kDialSets; ++d) declare(numbered_name("Change", d, "_Go"), Change_Go[d], dial_set(d).dials);
  for (int r = 1; r <= kSelectorBoards; ++r)
    declare(numbered_name("Iroiro", r, "_Go"), Iroiro_Go[r], selector_board(r).positions);
  for (int p = 1; p <= kLampPanels; ++p) declare(numbered_name("Tentou", p, "_Go"), Tentou_Go[p], kLamps);
  for (int q = 1; q <= kStepSequences; ++q)
    declare(numbered_name("Tika", q, "_Go"), Tika_Go[q], step_sequence(q).buttons);
  for (int n = 1; n <= kCodePanels; ++n) declare(numbered_name("Button", n, "_Sp"), Button_Sp[n], kCodeButtons + 1);
  for (int d = 1; d <= kDialSets; ++d) declare(numbered_name("Change", d, "_Sp"), Change_Sp[d], dial_set(d).faces);
  for (int r = 1; r <= kSelectorBoards; ++r)
    for (int p = 1; p <= selector_board(r).positions; ++p)
      declare(numbered_name("Iroiro", r, "_") + std::to_string(p) + "_Sp", Iroiro_Sp[r][p], selector_board(r).faces);
  declare("Button1_Show_Go", Button1_Show_Go, 6);
  declare("Button1_Pips_Sp", Button1_Pips_Sp, 4);
  declare("push1", push1);
  declare("push2", push2);
  declare("ki_Oto", ki_Oto);
  declare("hurin_Oto", hurin_Oto);
  declare("fire", fire);

  for (int c = 0; c < kCandles; ++c) bindable("Push_Candle_" + std::to_string(c + 1), [this, c] { Candle_Change(c); });
  bindable("Candle_Miss", &ButtonPassManager::Candle_Miss);

  for (int s = 1; s <= kDialSets; ++s)
    for (int d = 0; d < dial_set(s).dials; ++d)
      bindable(dial_set(s).handler_prefix + std::to_string(d + 1), [this, s, d] { Change_Change(s, d); });

  for (int p = 1; p <= kLampPanels; ++p)
    for (int i = 0; i < kLamps; ++i)
      bindable(kLampHandlerPrefixes[p - 1] + std::to_string(i + 1), [this, p, i] { Tentou_Change(p, i); });

  for (int q = 1; q <= kStepSequences; ++q) {
    for (int b = 0; b < step_sequence(q).buttons; ++b)
      bindable(step_sequence(q).handler_prefix + std::to_string(b + 1), [this, q, b] { Tika_Push(q, b); });
    private_step(step_sequence(q).reset, [this, q] { TIKA_MODORU(q); });
  }

  for (int r = 1; r <= kSelectorBoards; ++r) {
    const SelectorBoard& board = selector_board(r);
    for (int p = 0; p < board.positions; ++p)
      bindable(board.handler_prefix + std::to_string(p + 1), [this, r, p] { Iroiro_Push(r, p); });
    private_step(board.check, [this, r] { Iroiro_CHECK(r); });
    if (board.reset) bindable(board.reset, [this, r] { Iroiro_Reset(r); });
  }

  for (int n = 1; n <= kCodePanels; ++n) {
    for (int k = 0; k < kCodeButtons; ++k) bindable(code_panel(n).handlers[k], [this, n, k] { Button_Push(n, k); });
    private_step(code_panel(n).reset, [this, n] { Button_MODORU(n); });
  }
}

void ButtonPassManager::start() { audioSource = &object(); }

bool ButtonPassManager::locked(int lock) const {
  const MoveManager* move = controller_of<MoveManager>(conect);
  if (!move || lock <= 0 || lock > move->topen.count) return false;
  return move->topen[lock] != 0;
}

bool ButtonPassManager::done_here(int lock) {
  if (!locked(lock)) return false;
  // The puzzle's pictures are not saved, so after a restart a solved puzzle
  // may look untouched: say why the press does nothing.
  engine().messages().show(text(Text::CueDone));
  return true;
}

std::int32_t ButtonPassManager::selected_slot() const {
  const ItemManager* items = controller_of<ItemManager>(conect2);
  return items ? items->item_Flame_Set : 0;
}

// ---- Candles ----

void ButtonPassManager::Candle_Change(int candleNo) {
  if (done_here(1) || selected_slot() != 0) return;
  auto i = static_cast<std::size_t>(candleNo);
  if (Candle_In[i] == 0) {
    set_shown(entry(Candle_Go, candleNo), true);
    Candle_In[i] = 1;
    play(fire);
  }
  for (const CandleRow& row : kCandleRows) {
    bool fits = row.before == kAnySignal || row.before == buttonNo;
    for (std::size_t c = 0; c < kCandles && fits; ++c) fits = Candle_In[c] == row.lit[c];
    if (!fits) continue;
    if (row.after == kMiss)
      invoke("Candle_Miss", kCandleMissDelay);
    else
      buttonNo = row.after;
    return;
  }
}

void ButtonPassManager::Candle_Miss() {
  for (std::size_t c = 0; c < kCandles; ++c) Candle_In[c] = 0;
  buttonNo = 0;
  for (int c = 0; c < kCandles; ++c) set_shown(entry(Candle_Go, c), false);
}

// ---- Symbol dials ----

void ButtonPassManager::Change_Change(int set, int dial) {
  const DialSet& s = dial_set(set);
  if (done_here(s.lock)) return;
  const auto& dials = Change_Go[set];
  const ImageList& faces = Change_Sp[set];
  turn(entry(dials, dial), faces, s.faces);
  bool solved = true;
  for (int d = 0; d < s.dials && solved; ++d) solved = shows(entry(dials, d), faces, s.target[d]);
  if (solved) buttonNo = 1;
  play(this->*s.sound);
}

// ---- Lamp panels ----

void ButtonPassManager::Tentou_Change(int panel, int lamp) {
  if (done_here(kLampLock)) return;
  auto& state = Tentou_In[panel];
  auto i = static_cast<std::size_t>(lamp);
  bool on = state[i] == 0;
  set_shown(entry(Tentou_Go[panel], lamp), on);
  state[i] = on ? 1 : 0;
  bool solved = true;
  for (std::size_t l = 0; l < kLamps && solved; ++l) solved = state[l] == kLampTarget[l];
  if (solved) buttonNo = 1;
  play(push2);
}

// ---- Step sequences ----

void ButtonPassManager::Tika_Push(int sequence, int button) {
  Tika_Change(sequence, button);
  // The signal moves on every press, also while the lock keeps the highlight dark.
  buttonNo = next_signal(step_sequence(sequence).next[static_cast<std::size_t>(button)], buttonNo);
}

void ButtonPassManager::Tika_Change(int sequence, int button) {
  const StepSequence& q = step_sequence(sequence);
  if (done_here(q.lock)) return;
  set_shown(entry(Tika_Go[sequence], button), true);
  invoke(q.reset, kHighlightTime);
  play(this->*q.sound);
}

void ButtonPassManager::TIKA_MODORU(int sequence) {
  // Every highlight of the sequence goes out, not only the one pressed.
  const StepSequence& q = step_sequence(sequence);
  for (int b = 0; b < q.buttons; ++b) set_shown(entry(Tika_Go[sequence], b), false);
}

// ---- Selector boards ----

void ButtonPassManager::Iroiro_Push(int board, int position) {
  const SelectorBoard& r = selector_board(board);
  if (done_here(r.lock)) return;
  turn(entry(Iroiro_Go[board], position), Iroiro_Sp[board][position + 1], r.faces);
  Iroiro_CHECK(board);
  play(this->*r.sound);
}

void ButtonPassManager::Iroiro_CHECK(int board) {
  const SelectorBoard& r = selector_board(board);
  for (int p = 0; p < r.positions; ++p)
    if (!shows(entry(Iroiro_Go[board], p), Iroiro_Sp[board][p + 1], r.target[p])) return;
  buttonNo = 1;
}

void ButtonPassManager::Iroiro_Reset(int board) {
  // No lock gate: the reset works on a solved board as well.
  const SelectorBoard& r = selector_board(board);
  for (int p = 0; p < r.positions; ++p) entry(Iroiro_Go[board], p)->set_picture(Iroiro_Sp[board][p + 1].at(0));
}

// ---- Code panels ----

void ButtonPassManager::Button_Push(int panel, int button) {
  const CodePanel& n = code_panel(panel);
  SceneObject* picture = Button_Go[panel];
  const ImageList& faces = Button_Sp[panel];
  // A pressed face still showing means the last press is less than 0.2 s old.
  if (!shows(picture, faces, 0)) return;
  picture->set_picture(faces.at(static_cast<std::size_t>(button) + 1));
  if (panel == 1) Button1_Show(button);
  play(this->*n.sound);
  invoke(n.reset, kPressedTime);
  buttonNo = next_signal(n.next[static_cast<std::size_t>(button)], buttonNo);
}

void ButtonPassManager::Button1_Show(int button) {
  const int windows = static_cast<int>(Button1_Show_Go.size());
  if (Button1_Shown >= windows) {
    for (SceneObject* window : Button1_Show_Go) set_shown(window, false);
    Button1_Shown = 0;
  }
  if (SceneObject* window = entry(Button1_Show_Go, Button1_Shown)) {
    window->set_picture(Button1_Pips_Sp.at(static_cast<std::size_t>(button)));
    window->set_active(true);
  }
  ++Button1_Shown;
}

void ButtonPassManager::Button_MODORU(int panel) { Button_Go[panel]->set_picture(Button_Sp[panel].at(0)); }

}  // namespace karakuri
