#pragma once
// Whether a field of a record holds the search text: the tests Find runs
// on every field it visits, without a window.
//
// Text is compared as the record pane shows it: stored bytes that are not
// UTF-8 are read as Windows-1252, and only the ASCII letters a..z are
// folded to upper case, on both sides ("é" stays "é"). The search text is
// a plain substring: no wildcards, no word boundaries. Numbers are read
// with "." as the decimal point whatever the locale, dates in the date
// field's own pattern, passed in.

#include <dbase/field.h>

#include <QString>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace dbase {
class Table;
}

namespace search {

// Only a..z become A..Z.
QString upperAscii(QString text);
void upperAsciiInPlace(std::string& bytes);

// The whole text as a number: blanks around it, a sign, digits with an
// optional "." fraction and exponent. Thousands separators, "inf", "nan"
// and values beyond a double ("1e400") are not numbers.
std::optional<double> searchNumber(const QString& text);

// Where a memo match lies in the text the memo's editor holds (lines
// joined by one line break, UTF-16 positions), so that selecting it there
// covers exactly the match.
struct MemoMatch {
    int offset = 0;
    int length = 0;
    bool operator==(const MemoMatch&) const = default;
};

class FieldSearch {
public:
    // The layout of the table searched; each date column's pattern (a
    // column without one reads "mm/dd/yyyy"); the year two-digit years
    // fall in.
    explicit FieldSearch(dbase::Schema fields, std::map<int, QString> datePatterns = {}, int currentYear = 2000);

    // The text looked for; it is upper-cased (a..z).
    void setText(const QString& text);
    const QString& text() const { return text_; }
    // "Don't Search Multiline Fields".
    void setSkipMemos(bool skip) { skipMemos_ = skip; }
    bool skipMemos() const { return skipMemos_; }

    int lastColumn() const { return int(fields_.size()) - 1; }
    // A column the field list offers: a record field that is no picture.
    bool isSearchable(int column) const;

    // The field test. A memo match also says where it lies. A memo the
    // engine cannot read holds no match; that is logged and the search
    // goes on.
    bool matches(const dbase::Table& record, int column, MemoMatch* memo = nullptr) const;
    // Any field of the record from FirstDataField on ("ALL FIELDS").
    bool recordMatches(const dbase::Table& record) const;

private:
    bool memoMatches(const dbase::Table& record, int column, MemoMatch* memo) const;
    // Where the search text first occurs in stored text read as the pane
    // reads it, in UTF-16 units of the pane's text (a stored CR LF is one
    // line break there when lineBreaks is set).
    std::optional<qsizetype> find(std::string_view stored, bool lineBreaks) const;

    dbase::Schema fields_;
    std::map<int, QString> datePatterns_;
    int currentYear_;
    QString text_;
    std::string utf8_;
    std::optional<double> number_;
    std::map<int, std::optional<double>> days_; // by date column
    bool skipMemos_ = false;
    // Reused for every field: the stored bytes folded, without allocating
    // once it has grown to the longest memo.
    mutable std::string folded_;
};

} // namespace search
