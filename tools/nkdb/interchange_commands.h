#pragma once
// nkdb's export and import of text, dBase and bookmark files and the
// Favorites folder: the program's own interchange core, so the files are
// byte for byte the window's. Built with Qt Core; an engine-only build has
// none of them.

#include "command_line.h"

#include <vector>

namespace nkdb {

std::vector<Command> interchangeCommands();

} // namespace nkdb
