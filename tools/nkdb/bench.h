#pragma once
// The engine's benchmark: builds a table of realistic records and times
// what the program does with it, next to sqlite3 doing the same where it
// was built in.

#include <cstdint>
#include <string>

namespace nkdb {

// Runs the benchmark for `records` records in `directory` (a fresh temporary
// one when empty) and prints the figures.
int runBenchmark(std::uint64_t records, std::uint64_t seed, const std::string& directory);

} // namespace nkdb
