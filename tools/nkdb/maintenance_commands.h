#pragma once
// nkdb's backup, restore and repair of a database directory: the program's
// own maintenance operations, for nightly scripts and checks.

#include "command_line.h"

#include <vector>

namespace nkdb {

std::vector<Command> maintenanceCommands();

} // namespace nkdb
