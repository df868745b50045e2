#pragma once
// Dates as day numbers: day 0 is 1899-12-30, so 1.0 is 1899-12-31. A blank
// date field (eight spaces) reads as 0. 1.0 is a real date and stays
// distinct from blank (record templates use it to mean "today").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dbase {

struct CivilDate {
    int year = 0;
    int month = 0; // 1..12
    int day = 0;   // 1..31
};

std::int64_t daysFromCivil(const CivilDate& date);
CivilDate civilFromDays(std::int64_t days);
bool isValidCivil(const CivilDate& date);

// "YYYYMMDD" as stored in a D field; blank (0) gives eight spaces.
std::string dateToDtos(double days);
// Parses a D field's bytes; eight spaces (or empty) give 0, anything that is
// not a valid date gives nullopt.
std::optional<double> dateFromDtos(std::string_view text);

} // namespace dbase
