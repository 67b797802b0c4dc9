// Must not compile: a table in the code names a view that the catalogue
// does not have (one letter too many).
#include "explore/catalogue.h"

constexpr karakuri::View kKnown{"SYOMEN"};
constexpr karakuri::View kMisspelt{"SYOMENN"};
