// The field tests: what a search text finds in each kind of field, and
// where a memo match lies in the memo's editor.

#include "search_fixture.h"

#include "search/field_search.h"

#include <dbase/date.h>
#include <dbase/errors.h>
#include <mainwindow/record_pane.h>
#include <store/record_values.h>

#include <QFile>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextCursor>

using namespace search;
using namespace search_test;

namespace {

// The day number of a civil date.
double day(int year, int month, int dayOfMonth) { return double(dbase::daysFromCivil({year, month, dayOfMonth})); }

struct FieldCase {
    const char* name;
    int column;
    std::string stored;
    QString text;
    bool match;
};

class FieldTests : public SearchFixture {
protected:
    // Builds a fresh FieldSearch over the list's fields and sets its text before returning it. The
    // optional patterns map a column number to a date pattern.
    FieldSearch searchFor(const QString& text, std::map<int, QString> patterns = {})
    {
        FieldSearch search(list().fields(), std::move(patterns));
        search.setText(text);
        return search;
    }
};

TEST_F(FieldTests, TextAndMemoFieldsFindThePlainSubstringAsThePaneShowsIt)
{
    // The rows show the rules the search keeps. ASCII letters fold case, while other letters must
    // match exactly. Blanks count only inside the stored text, not in the column's padding. No
    // character has pattern meaning.
    const FieldCase cases[] = {
        {"ASCII letters fold on both sides", Title, "ABC site", "abc", true},
        {"in the middle", Title, "the abcde", "BCD", true},
        {"accented letters are compared as they are", Title, "CAFÉ", "café", false},
        {"an accented letter matches itself", Title, "Café Müller", "café mü", true},
        {"blanks only: found between words", Title, "a  b", "  ", true},
        {"blanks only: the column's padding is no text", Title, "ab", " ", false},
        {"regular-expression characters are plain", Title, "a.*b", ".*", true},
        {"regular-expression characters match no pattern", Title, "axxb", "a.*b", false},
        {"Windows-1252 bytes read as the pane reads them", Title, "caf\xe9 au lait", "CAFé", true},
        {"a memo", Description, "first line\r\nsecond LINE", "second line", true},
        {"a picture holds no text", Picture, "ABC", "abc", false},
        {"non-ASCII near miss", Keywords, "Zürich", "zurich", false},
    };
    // All rows run in one test, so SCOPED_TRACE tags any failed expectation with the row's name.
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        add({{c.column, c.stored}});
        // matches() is given the table and a column, not a record, so it reads that column from
        // the list as add left it.
        EXPECT_EQ(searchFor(c.text).matches(list(), c.column), c.match);
    }
}

TEST_F(FieldTests, NumbersCompareExactlyAndDatesInTheFieldsOwnPattern)
{
    // Another table: numeric columns in the record's place.
    const std::string path = (databaseDir + "/numbers.dbf").toStdString();
    // A separate table whose columns 2 to 4 hold one number and two dates, so the cases index it
    // by plain numbers. Columns 0 and 1 fill the record and mark places.
    dbase::Table::create(path, {dbase::numericField("RECNO", 10, 0), dbase::characterField("FMARK", 1),
                                dbase::numericField("AMOUNT", 8, 2), dbase::dateField("FIRST"),
                                dbase::dateField("SECOND")});
    dbase::Table table;
    table.open(path);
    // The one record has AMOUNT 5.5 and the same day in both date columns, so the two date columns
    // differ only in their pattern.
    table.append();
    table.setNumber(2, 5.5);
    table.setDate(3, day(1998, 12, 31));
    table.setDate(4, day(1998, 12, 31));
    table.post();
    // Only column 3 gets the day-first pattern. Column 4 has none, and the cases show it then
    // takes month-first text.
    const std::map<int, QString> patterns {{3, QStringLiteral("dd/mm/yyyy")}};
    // The text is read as a number and compared for equality with 5.5. So "5" fails, while blanks
    // around it, a trailing zero and 55e-1 all pass. A comma is no decimal point, and overflowing,
    // NaN or empty text matches nothing. 31/31/1998 has no valid month and fails.
    struct Case {
        const char* text;
        int column;
        bool match;
    } const cases[] = {
        {"5", 2, false},         {"5.5", 2, true},         {" 5.50 ", 2, true},     {"5,5", 2, false},
        {"1e400", 2, false},     {"nan", 2, false},        {"55e-1", 2, true},      {"31/12/1998", 3, true},
        {"12/31/1998", 3, false}, {"12/31/1998", 4, true}, {"31/12/1998", 4, false}, {"31/31/1998", 3, false},
        {"", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in column " + std::to_string(c.column));
        // A fresh search for each case, built on this table's fields rather than the list's.
        FieldSearch search(table.fields(), patterns, 2024);
        search.setText(QString::fromUtf8(c.text));
        EXPECT_EQ(search.matches(table, c.column), c.match);
    }
    // searchNumber is checked on its own: infinity yields no number, while -3e2 converts to -300.
    EXPECT_FALSE(searchNumber(QStringLiteral("inf")));
    EXPECT_EQ(searchNumber(QStringLiteral("-3e2")), -300.0);
}

// The memo as the record pane shows it, with the match selected there.
QString selectedInPane(dbase::Table& table, const store::FieldKinds& kinds, int column, const MemoMatch& match)
{
    // A notebook and tab bar exist only to construct the pane. All three are destroyed on return,
    // so the selection is copied out as a QString first.
    QStackedWidget notebook;
    QTabBar tabs;
    mainwindow::TRecordPane pane(&notebook, &tabs, {});
    pane.show(store::readRecordValues(table, kinds));
    // The pane numbers its fields from the first data field, so the column is shifted by
    // store::FirstDataField.
    auto* memo = qobject_cast<QPlainTextEdit*>(pane.field(column - store::FirstDataField));
    EXPECT_NE(memo, nullptr);
    QTextCursor cursor = memo->textCursor();
    // The match offset and length are used directly as editor positions. The right text is
    // selected only if the search counts in the editor's units, across CR LF pairs, non-ASCII
    // letters and surrogate pairs.
    cursor.setPosition(match.offset);
    cursor.setPosition(match.offset + match.length, QTextCursor::KeepAnchor);
    memo->setTextCursor(cursor);
    // selectedText gives paragraph breaks as U+2029, but none of the expected selections span a
    // line.
    return memo->textCursor().selectedText();
}

TEST_F(FieldTests, AMemoMatchSelectsExactlyTheMatchInThePane)
{
    // The match must land after line breaks, letters beyond ASCII, and characters outside the
    // basic plane, which take two UTF-16 units. The last row shows that the first occurrence is
    // the one selected.
    const struct {
        const char* name;
        std::string memo;
        QString text;
        QString selected;
    } cases[] = {
        {"after line breaks", "one\r\ntwo\r\nthree Target", "target", "Target"},
        {"after letters beyond ASCII", "Größe ÄÖÜ\r\nŒuvre — target", "TARGET", "target"},
        {"after a character beyond the basic plane", "clef 𝄞 and 😀\r\n\r\nthe Target", "target", "Target"},
        {"a lone line feed", "a\nb\nTARGET", "target", "TARGET"},
        {"Windows-1252 text", "na\xefve\r\ncaf\xe9 target", "CAFé TARGET", "café target"},
        {"the first of two", "x target y TARGET", "target", "target"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        add({{Notes, c.memo}});
        FieldSearch search(list().fields());
        search.setText(c.text);
        MemoMatch match;
        ASSERT_TRUE(search.matches(list(), Notes, &match));
        // The reported length is the search text's length, even where the stored text differs in
        // case.
        EXPECT_EQ(match.length, c.text.size());
        EXPECT_EQ(selectedInPane(list(), database->fieldKinds(), Notes, match), c.selected);
    }
}

TEST_F(FieldTests, MemosAreSkippedOnRequestAndADamagedMemoIsNoMatch)
{
    // Notes puts the word after a long run of x characters, so its offset below equals the length
    // of that run. Title does not hold the word, while Description does.
    add({{Title, "plain"}, {Description, "the word is here"}, {Notes, std::string(4 << 20, 'x') + "word"}});
    FieldSearch search(list().fields());
    search.setText(QStringLiteral("WORD"));
    MemoMatch match;
    EXPECT_TRUE(search.matches(list(), Notes, &match));
    EXPECT_EQ(match.offset, 4 << 20);
    EXPECT_TRUE(search.recordMatches(list()));
    // With memos skipped, Description and Notes are passed over, and Title alone lacks the word,
    // so the record no longer matches.
    search.setSkipMemos(true);
    EXPECT_FALSE(search.recordMatches(list()));

    // Memo blocks beyond the end of a cut memo file cannot be read.
    add({{Description, "word one"}, {User1, "word two"}});
    // The record number is kept so the record can be reached again after the table is reopened.
    const std::uint32_t damaged = list().recNo();
    // The memo file is cut to 512 bytes while the table is closed. Memo blocks that lay further in
    // then cannot be read.
    close();
    QFile memoFile(QString::fromStdString(dbase::Table::memoPathFor(dataPath())));
    ASSERT_TRUE(memoFile.resize(512));
    open();
    list().setIndex({});
    list().gotoRecNo(damaged);
    // Reading the blob directly throws DamagedFile.
    EXPECT_THROW(list().blob(Description), dbase::DamagedFile);
    search.setSkipMemos(false);
    // The search returns false for this one field instead of letting the exception escape.
    EXPECT_FALSE(search.matches(list(), Description));
    EXPECT_TRUE(search.recordMatches(list())); // the search goes on to User Field 1
}

} // namespace
