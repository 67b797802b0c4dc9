// Turning around the two rings of wall views, and stepping back out of a
// close-up along the back map.
#include <algorithm>
#include <array>
#include <string_view>

#include "explore/move_manager.h"

namespace karakuri {

namespace {

// One wall view with its neighbour on each side; both turn handlers and shown_next search these
// rows by `view`.
struct Turn {
  View view, right, left;
};

// Two closed rings of four, WALL_ and NWALL_, with no turn leading from one to the other. Within a
// ring, right and left undo each other: WALL_FRONT turns right to WALL_RIGHT, whose left is
// WALL_FRONT. A changed row needs its neighbours changed to match.
constexpr std::array<Turn, 8> kRings{{
    {"WALL_FRONT", "WALL_RIGHT", "WALL_LEFT"},
    {"WALL_RIGHT", "WALL_BACK", "WALL_FRONT"},
    {"WALL_BACK", "WALL_LEFT", "WALL_RIGHT"},
    {"WALL_LEFT", "WALL_FRONT", "WALL_BACK"},
    {"NWALL_FRONT", "NWALL_RIGHT", "NWALL_LEFT"},
    {"NWALL_RIGHT", "NWALL_BACK", "NWALL_FRONT"},
    {"NWALL_BACK", "NWALL_LEFT", "NWALL_RIGHT"},
    {"NWALL_LEFT", "NWALL_FRONT", "NWALL_BACK"},
}};

// One row of the back map: the views it covers (unused places empty) and
// where back leads from them. An empty target means the room-change wipe,
// whose midpoint carries the player out of the room.
struct BackRow {
  // Nine places is what the longest row, the one leading to WAISU, fills completely; a tenth view
  // there needs a larger array.
  std::array<View, 9> from;
  View to;
};

constexpr View kWipe{};

// Back climbs one row at a time, so close-ups chain: KUSIPASSUP, KUSIPASS, MARU, TOKONOMA,
// HIDARIHEYA, then the wipe.
constexpr std::array<BackRow, 31> kBackMap{{
    {{"HIDARI", "MANNAKA", "MIGI"}, "SYOMEN"},
    {{"IROPASS"}, "HIDARI"},
    {{"PANEL"}, "MANNAKA"},
    {{"UZUMAKIPASSOPEN", "UZUMAKIPASS"}, "MIGI"},
    {{"KAKEZIKU", "TOKONOMA"}, "HIDARIHEYA"},
    {{"DENKI1", "DESK", "KAKEZIKUUP", "UE"}, "KAKEZIKU"},
    {{"NANAMEPASS", "NANAMEPASSOPEN", "DENKI2", "MAKIMONO", "MAKIMONOOPEN", "ZABUTON"}, "DESK"},
    {{"NANAMEPASSUP"}, "NANAMEPASS"},
    {{"HIDARIHEYA", "MIGIHEYA", "NIWA"}, kWipe},
    {{"MARU", "NIDAN", "KAKEZIKUPASS", "KIMONOPASS", "KIMONOPASSOPEN", "HOSI"}, "TOKONOMA"},
    {{"SAIKORO1", "SAIKORO2", "SAIKORO3", "SAIKORO4", "KUSIPASS", "KUSIPASSOPEN"}, "MARU"},
    {{"SAIKOROPASS", "SAIKOROPASSOPEN", "HOSIPASS", "HOSIPASSOPEN"}, "NIDAN"},
    {{"KUSIPASSUP"}, "KUSIPASS"},
    {{"KUSI"}, "HOSIPASSOPEN"},
    {{"DESK2", "MIGISP", "KAKEZIKU2"}, "MIGIHEYA"},
    {{"YUNOMI1", "YUNOMI2", "YUNOMI3", "YUNOMI4", "KENPASSOPEN", "KENPASS"}, "DESK2"},
    {{"YUNOMIPASS", "YUNOMIPASSOPEN", "UTIWAPASS", "UTIWAPASSOPEN", "HURIN"}, "MIGISP"},
    {{"YUNOMIPASSUP"}, "YUNOMIPASS"},
    {{"UTIWAPASSUP"}, "UTIWAPASS"},
    {{"MIGIDENKI", "KEN"}, "KAKEZIKU2"},
    {{"KEN2"}, "KEN"},
    {{"KAKEZIKUUP2"}, "KAKEZIKUUP"},
    {{"MIGIDENKIPASSOPEN", "MIGIDENKIPASS"}, "YUNOMIPASSOPEN"},
    {{"MIGIDENKIPASSUP"}, "MIGIDENKIPASS"},
    {{"HURINHAKOOPEN", "HURINHAKO"}, "HURIN"},
    {{"TOUROUPASS", "TOUROUPASSOPEN"}, "TOUROU"},
    {{"TOUROUPASSUP"}, "TOUROUPASS"},
    {{"MON", "WAISU", "TOUROU"}, "NIWA"},
    {{"HIRAGANAPASS", "GETA", "HIRAGANAPASSOPEN", "ISIDATAMIPASS", "ISIDATAMIPASSOPEN", "ORBHAKOOPEN", "ORBHAKO",
      "SASA", "LAST"},
     "WAISU"},
    {{"ISIDATAMI"}, "MON"},
    {{"HIRAGANAPASSUP"}, "HIRAGANAPASS"},
}};

// Skipping empty names keeps an empty view from matching the unused places of a short row. The
// first matching row wins.
const BackRow* back_row(const std::string& view) {
  for (const BackRow& row : kBackMap)
    for (View name : row.from)
      if (!name.empty() && name == view) return &row;
  // Views such as SYOMEN and the ring walls have no row, so back leaves them where they are.
  return nullptr;
}

}  // namespace

void MoveManager::PushButtonRight() {
  for (const Turn& turn : kRings)
    if (wallNo == turn.view) {
      // The break must follow the change: searching on with the new name would match the next rows
      // too and carry WALL_FRONT all the way round to itself.
      wallNo = turn.right;
      break;
    }
  Display();
}

void MoveManager::PushButtonLeft() {
  for (const Turn& turn : kRings)
    if (wallNo == turn.view) {
      wallNo = turn.left;
      break;
    }
  Display();
}

void MoveManager::PushButtonBack() {
  // Every back press drops whatever count a puzzle has built up.
  clear_signal();
  if (const BackRow* row = back_row(wallNo)) {
    // For the wipe wallNo keeps its value here, so the Display below still places the room being
    // left.
    if (row->to == kWipe)
      AAAFADE_0();
    else
      wallNo = row->to;
  }
  Display();
}

// Finds the stage's direct child named "Cell_" plus the view; gives nullptr without a stage, for
// an empty view or when no child matches.
const SceneObject* MoveManager::cell(View view) const {
  if (!move || view.empty()) return nullptr;
  const std::string name = "Cell_" + std::string(view);
  for (const auto& child : move->children())
    if (child->name() == name) return child.get();
  return nullptr;
}

void MoveManager::shown_next(std::vector<const SceneObject*>& out) const {
  if (!move) return;
  std::vector<View> views;
  // Keeps the first, nearest mention of a view and drops empty targets, the current view and
  // repeats.
  auto add = [&](View v) {
    if (!v.empty() && !(wallNo == v) && std::find(views.begin(), views.end(), v) == views.end()) views.push_back(v);
  };
  // A wipe row has an empty target, which add drops; wipe_partner supplies that view further down.
  if (const BackRow* row = back_row(wallNo)) add(row->to);
  // The spots that show on the current view, in scene order.
  auto spots = [&](const SceneObject& o, auto& self) -> void {
    // An inactive object hides its whole subtree, so its children's spots are not followed either.
    if (!o.active()) return;
    if (o.button())
      for (const Binding& b : o.button()->bindings) add(leads_to(b.method));
    for (const auto& child : o.children()) self(*child, self);
  };
  const std::string here = "Cell_" + wallNo;
  for (const auto& child : move->children())
    if (child->name() == here) spots(*child, spots);
  add(wipe_partner(wallNo));
  for (const Turn& turn : kRings)
    if (wallNo == turn.view) {
      add(turn.right);
      add(turn.left);
    }
  // Appends to `out` without clearing it, and leaves out views that have no cell on the stage.
  for (View v : views)
    if (const SceneObject* c = cell(v)) out.push_back(c);
}

void MoveManager::add_navigation_methods() {
  bindable("PushButtonRight", &MoveManager::PushButtonRight);
  bindable("PushButtonLeft", &MoveManager::PushButtonLeft);
  bindable("PushButtonBack", &MoveManager::PushButtonBack);
}

}  // namespace karakuri
