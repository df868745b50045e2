#pragma once
// nkdb's text and dBase export and import: the program's own interchange
// core, so the files are byte for byte the window's. Built with Qt Core;
// an engine-only build has none of them.

#include "command_line.h"

#include <vector>

namespace nkdb {

std::vector<Command> interchangeCommands();

} // namespace nkdb
