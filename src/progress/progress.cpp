#include "progress/progress.h"

namespace karakuri {

void add_progress_methods(MoveManager& manager) { (void)manager; }

}  // namespace karakuri
