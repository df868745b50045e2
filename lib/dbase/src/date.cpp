/*
 * Converts between civil dates and day numbers counted from 1899-12-30, and checks that a date is
 * valid. It also converts day numbers to and from the eight-character YYYYMMDD text, where day 0
 * stands for a blank date written as eight spaces. The two conversions are inverses of each other.
 * Both work in 400-year eras of 146097 days, with each year starting in March.
 */
#include "dbase/date.h"

#include <cmath>
#include <cstdio>

namespace dbase {

namespace {
// 1899-12-30 counted from 1970-01-01.
constexpr std::int64_t kEpochOffset = -25569;
} // namespace

// Howard Hinnant's days-from-civil, shifted to the 1899-12-30 epoch.
std::int64_t daysFromCivil(const CivilDate& date)
{
    std::int64_t y = date.year;
    const unsigned m = static_cast<unsigned>(date.month);
    const unsigned d = static_cast<unsigned>(date.day);
    // Counting years from March puts the leap day last in the year, so January and February belong
    // to the year before.
    y -= m <= 2;
    // Subtracting 399 turns the truncating division into floor division for negative years.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The month is counted from March, and (153*mp+2)/5 gives the days before it. For April 1, mp
    // is 1 and (153+2)/5 is 31, so doy is 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468 - kEpochOffset;
}

CivilDate civilFromDays(std::int64_t days)
{
    const std::int64_t z = days + kEpochOffset + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days inside the era out of the count before dividing by 365.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

bool isValidCivil(const CivilDate& date)
{
    // Years 1 to 9999 are the ones a four-digit YYYYMMDD can hold.
    if (date.year < 1 || date.year > 9999 || date.month < 1 || date.month > 12 || date.day < 1)
        return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 1900 is not a leap year and 2000 is.
    const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
    const int last = kDays[date.month - 1] + (date.month == 2 && leap ? 1 : 0);
    return date.day <= last;
}

std::string dateToDtos(double days)
{
    // Day 0 is the epoch date itself but reads as blank. NaN and infinities also give blanks.
    if (days == 0.0 || !std::isfinite(days))
        return std::string(8, ' ');
    // floor drops the fraction for a time of day, and does so for negative days too: -0.5 becomes
    // day -1.
    const CivilDate c = civilFromDays(static_cast<std::int64_t>(std::floor(days)));
    if (c.year < 1 || c.year > 9999)
        return std::string(8, ' ');
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", c.year, c.month, c.day);
    return buffer;
}

std::optional<double> dateFromDtos(std::string_view text)
{
    // Empty or all-space text is the blank date, day 0, the reverse of dateToDtos.
    if (text.find_first_not_of(' ') == std::string_view::npos)
        return 0.0;
    if (text.size() != 8)
        return std::nullopt;
    int parts[3] = {0, 0, 0};
    const std::size_t widths[3] = {4, 2, 2};
    std::size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        for (std::size_t k = 0; k < widths[i]; ++k, ++pos) {
            const char ch = text[pos];
            if (ch < '0' || ch > '9')
                return std::nullopt;
            parts[i] = parts[i] * 10 + (ch - '0');
        }
    }
    const CivilDate date{parts[0], parts[1], parts[2]};
    // Rejects impossible dates such as 20230230 and year 0000.
    if (!isValidCivil(date))
        return std::nullopt;
    return static_cast<double>(daysFromCivil(date));
}

} // namespace dbase
