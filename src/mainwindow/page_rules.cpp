/*
 * Holds the stateless rules behind the page list. lastPageStart and pagingButtons work from a
 * record count, a page start and a page size. The two label functions format a position. cellText
 * reads the table's current record and returns a field's display text with an alignment flag:
 * dates follow the chosen order, numbers are right-aligned, memo and binary fields are blank, and
 * other fields are decoded text.
 */
#include "mainwindow/page_rules.h"

#include <dbase/date.h>
#include <dbase/table.h>
#include <editors/text_lines.h>

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace mainwindow {

std::uint64_t lastPageStart(std::uint64_t count, int rowsPerPage)
{
    // A page size below 1 counts as 1, so the division never meets zero.
    const auto rows = std::uint64_t(std::max(rowsPerPage, 1));
    // With 10 rows, a count of 25 gives start 20. A count of 30 first gives 30, which equals the
    // count, so it drops to 20. A count of 0 stays at 0.
    std::uint64_t start = rows * (count / rows);
    if (start > 0 && start == count)
        start -= rows;
    return start;
}

PagingButtons pagingButtons(const PagingInput& in)
{
    const auto rows = std::uint64_t(std::max(in.rowsPerPage, 1));
    PagingButtons buttons;
    buttons.first = in.pageStart != 0;
    buttons.pageUp = in.pageStart != 0 || (in.letterTabs && in.currentLetter != 'A');
    // Example: pageStart 20, 10 rows and count 30 give 30 <= 30, so Page Down is on, while Last
    // (30 < 30) is off.
    buttons.pageDown = in.pageStart + rows <= in.count || (in.letterTabs && in.currentLetter != 'Z');
    buttons.last = in.pageStart + rows < in.count;
    return buttons;
}

QString positionLabelText(std::uint64_t currentPosition, bool newRecord)
{
    if (newRecord)
        return {};
    // Only the first six digits are kept: 1234567 shows as 123456.
    return QString::number(currentPosition).left(6);
}

QString percentLabelText(std::uint64_t currentPosition, std::uint64_t count)
{
    if (count == 0)
        return QStringLiteral("100%");
    // Rounded to a whole percent, so position 1 of 3 gives 33%. The result is capped at 100.
    const double share = std::round(double(currentPosition) / double(count) * 100.0);
    return QString::number(std::min(int(share), 100)) + QLatin1Char('%');
}

namespace {

QString dateText(double days, DateDisplay display, QChar separator)
{
    // Both the store's empty-date value and day 0 show as blank.
    if (store::isEmptyDate(days) || days == 0)
        return {};
    const dbase::CivilDate date = dbase::civilFromDays(std::int64_t(days));
    // Each part is zero-padded: year 987, month 3 and day 5 become 0987, 03 and 05.
    const QString year = QString::number(date.year).rightJustified(4, u'0');
    const QString month = QString::number(date.month).rightJustified(2, u'0');
    const QString day = QString::number(date.day).rightJustified(2, u'0');
    switch (display) {
    case DateDisplay::MonthDayYear: return month + separator + day + separator + year;
    case DateDisplay::DayMonthYear: return day + separator + month + separator + year;
    case DateDisplay::YearMonthDay: return year + separator + month + separator + day;
    case DateDisplay::YearOnly: return year;
    }
    return {};
}

} // namespace

CellText cellText(const dbase::Table& table, int field, DateDisplay dates, QChar separator)
{
    const dbase::FieldDef& def = table.field(field);
    switch (def.type) {
    case dbase::FieldType::Date: return {dateText(table.asDate(field), dates, separator)};
    case dbase::FieldType::Memo:
    case dbase::FieldType::Binary: return {};
    case dbase::FieldType::Numeric:
    case dbase::FieldType::Float: {
        // A null number is blank but stays right-aligned.
        if (table.isNull(field))
            return {{}, true};
        QLocale locale = QLocale::system();
        locale.setNumberOptions(QLocale::DefaultNumberOptions);
        // Any positive decimal count shows exactly two decimals, and zero decimals shows a whole
        // number. The system locale supplies the decimal mark and group separators.
        return {locale.toString(table.asNumber(field), 'f', def.decimals > 0 ? 2 : 0), true};
    }
    default: {
        // Bytes that are not UTF-8 come from the Windows-1252 days.
        const std::string text = table.asString(field);
        return {editors::decodeText(QByteArray::fromStdString(text)).trimmed()};
    }
    }
}

} // namespace mainwindow
