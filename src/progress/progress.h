// The exploration controller's locks, menu, walkthrough, book and ending.
// They are MoveManager handlers; this folder adds them to its method table.
#pragma once

namespace karakuri {

class MoveManager;

// Adds the lock, menu, walkthrough, book and ending handlers and steps to
// `manager`'s method table. Called from MoveManager's constructor.
void add_progress_methods(MoveManager& manager);

}  // namespace karakuri
