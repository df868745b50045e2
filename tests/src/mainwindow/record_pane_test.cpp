// The record pane on real tables, driven from the keyboard: typing a new
// record and moving on, empty panes, undo, delete, a record another user
// holds, copy and paste, and dates that must not change or be stored.

#include "window_fixture.h"
#include "../../support/file_systems.h"

#include <mainwindow/book_view.h>
#include <mainwindow/record_buttons.h>
#include <mainwindow/picture_box.h>
#include <mainwindow/record_pane.h>

#include <dbase/date.h>
#include <dbase/table.h>
#include <editors/date_edit.h>
#include <store/database.h>
#include <store/record_values.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QBuffer>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

using mainwindow::TPictureBox;
using mainwindow::TRecordPane;

namespace {

// Columns of the list table. Column 0 holds the record number, and a pane field's number is its
// column less 2: Title 2 is field 0, DateColumn 9 is field 7 (DateField), and Picture 18 is field
// 16.
constexpr int Title = 2, Address = 3, DateColumn = 9, Description = 16, Notes = 17, Picture = 18;
constexpr int DateField = 7;

// Dates are stored as a day count in a double. This turns a calendar date into that value, for
// writing rows and for comparing stored fields.
double day(int year, int month, int dayOfMonth) { return double(dbase::daysFromCivil({year, month, dayOfMonth})); }

class RecordPaneTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // In mode 0, Delete asks for a typed confirmation, which answerDeleteConfirmation answers.
        // Tests that switch to 1 press Delete with nothing queued.
        options.recordDeleteMode = 0;
        // A fixed today, so a template's today date comes out as 2026-12-12. TearDown clears it,
        // because the provider is set on the class, not on one editor.
        editors::TDateEdit::setTodayProvider([] { return day(2026, 12, 12); });
        openWindow().show();
        QApplication::setActiveWindow(window.get());
        pane = window->recordPane();
    }

    void TearDown() override { editors::TDateEdit::setTodayProvider({}); }

    // Records added behind the window's back, then the pane on the first.
    void addRecords(const std::vector<std::vector<std::pair<int, std::string>>>& records)
    {
        // Rows are appended straight to the list table, past the pane. The date column takes a
        // double parsed back from its text, the picture column raw bytes, and the other columns
        // strings.
        dbase::Table& list = window->database().listTable();
        for (const auto& fields : records) {
            list.append();
            for (const auto& [column, text] : fields)
                if (column == DateColumn)
                    list.setDate(column, std::stod(text));
                else if (column == Picture)
                    list.setBlob(column, text);
                else
                    list.setString(column, text);
            list.post();
        }
        // The book view is told that the order changed and then shows the first record, so the
        // pane holds that record when the test starts.
        window->bookView()->orderChanged();
        window->bookView()->ShowRecordAt(0);
    }

    // Keys go where the focus is, as the user's would.
    QWidget* focused() const
    {
        // With no focused widget the window itself takes the keys, so its shortcuts still work.
        QWidget* widget = window->focusWidget();
        return widget ? widget : window.get();
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(focused(), key, modifiers);
    }
    void type(const QString& text) { QTest::keyClicks(focused(), text); }
    // Tab to the next field; the page it lies on.
    int tab()
    {
        // Returns the page index after the Tab, so a test can see when the focus crossed to
        // another page.
        press(Qt::Key_Tab);
        return child<QTabBar>("TabSet2")->currentIndex();
    }

    std::uint64_t storedCount() { return window->database().listTable().recordCount(); }
    // The record number of the record at the position.
    double numberAt(std::uint64_t position)
    {
        dbase::Table& list = window->database().listTable();
        // Column 0 of the row at that position is its record number.
        store::goToPosition(list, position);
        return list.asNumber(0);
    }

    // The stored fields of the record with this record number.
    store::RecordValues stored(double recordNumber)
    {
        dbase::Table& list = window->database().listTable();
        // A linear scan of the whole table. A missing number fails the test and returns empty
        // values.
        for (list.first(); !list.eof(); list.next())
            if (list.asNumber(0) == recordNumber)
                return store::readRecordValues(list, window->database().fieldKinds());
        ADD_FAILURE() << "no record " << recordNumber;
        return {};
    }

    QString status() const { return child<QLabel>("RStatus")->text(); }
    bool enabled(const char* name) const { return child<QPushButton>(name)->isEnabled(); }
    QWidget* field(int n) const { return pane->field(n); }
    editors::TDateEdit* dateEditor() const { return static_cast<editors::TDateEdit*>(field(DateField)); }
    QString dataPath() const { return home.path() + "/DATA/data.dbf"; }

    // Answers the delete confirmation with the word typed, once it opens.
    void answerDeleteConfirmation(const QString& typed)
    {
        // Runs inside the confirmation's modal loop, which the Delete key starts. It checks that
        // the dialog is the delete confirmation before typing the word and pressing OK.
        QTimer::singleShot(0, [typed] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            ASSERT_EQ(dialog->objectName(), "TDeleteDlg1");
            dialog->findChild<QLineEdit*>("Edit1")->setText(typed);
            dialog->findChild<QPushButton*>("OKBtn")->click();
        });
    }

    void openWithHome()
    {
        // Replaces the fixture's window with one whose setup also names a home directory. The
        // date-format test needs that directory for date.dat.
        window.reset();
        TForm3::Setup setup;
        setup.location = {home.path(), home.path() + "/DATA", QStringLiteral("data.dbf")};
        setup.options = &options;
        setup.reminders = &reminders;
        setup.homeDir = home.path();
        window = std::make_unique<TForm3>(std::move(setup));
        pane = window->recordPane();
    }

    TRecordPane* pane = nullptr;
};

QByteArray pngBytes()
{
    // A small PNG made in memory, so the bytes stored for a picture can be compared exactly with
    // it.
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST_F(RecordPaneTest, ANewRecordTypedAndLeftIsStoredWithANewNumberAndEveryFieldAsTyped)
{
    addRecords({{{Title, "Alpha"}}, {{Title, "Beta"}}});
    const QByteArray png = pngBytes();
    const QString pngPath = home.path() + "/logo.png";
    {
        QFile file(pngPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png);
    }
    const std::string oddBytes("\x00\x01\xff\x80picture?", 12); // no image, kept all the same
    double lastNumber = 0;
    dbase::Table& list = window->database().listTable();
    // The highest record number before the test, so the new record's number can be shown to be
    // greater.
    for (list.first(); !list.eof(); list.next())
        lastNumber = std::max(lastNumber, list.asNumber(0));

    press(Qt::Key_N, Qt::ControlModifier);
    // Ctrl+N starts a new record. Picture field 9 is filled directly, because it takes no Tab.
    static_cast<TPictureBox*>(field(9))->setBytes(oddBytes);
    ASSERT_EQ(status(), "New Record");
    ASSERT_EQ(QApplication::focusWidget(), field(0));
    type("Kite Shop");
    // Fields 0 to 8 all lie on page 0; the Tab from field 8 skips field 9 and lands on field 10 on
    // page 1.
    EXPECT_EQ(tab(), 0);
    type("https://kites.example/");
    for (const char* text : {"Toys", "Outdoor", "kites wind", "shop@kites.example", "Store"}) {
        EXPECT_EQ(tab(), 0);
        type(QLatin1String(text));
    }
    EXPECT_EQ(tab(), 0);
    ASSERT_EQ(QApplication::focusWidget(), field(DateField));
    // Digits in month, day, year order, which the default format shows as 12/31/1998.
    type("12311998");
    EXPECT_EQ(dateEditor()->Date(), "12/31/1998");
    EXPECT_EQ(tab(), 0);
    type("555 1234");
    // The logo takes no Tab: on to the next page.
    EXPECT_EQ(tab(), 1);
    ASSERT_EQ(QApplication::focusWidget(), field(10));
    for (const char* text : {"user one", "user two", "user three", "user four"}) {
        type(QLatin1String(text));
        EXPECT_EQ(tab(), 1);
    }
    type("line one");
    // Return in the memo starts a second line; the memo is stored as two lines.
    press(Qt::Key_Return);
    type("line two");
    EXPECT_EQ(tab(), 2);
    type("a note");
    EXPECT_EQ(tab(), 3);
    ASSERT_EQ(QApplication::focusWidget(), field(16));
    fake.dialogs.queueOpenFile(pngPath);
    static_cast<TPictureBox*>(field(16))->loadFromFile();
    // Tab from the last field wraps to the first page.
    EXPECT_EQ(tab(), 0);
    EXPECT_EQ(QApplication::focusWidget(), field(0));

    // Alt+PageDown leaves the new record, and leaving it stores it: the count goes from 2 to 3,
    // with no message shown.
    press(Qt::Key_PageDown, Qt::AltModifier);
    EXPECT_TRUE(fake.messages.shown.empty()) << fake.messages.texts().join('|').toStdString();
    ASSERT_EQ(storedCount(), 3u);
    EXPECT_EQ(status(), "Read/Write Access");
    const double newNumber = window->bookView()->CurrentRecordNumber();
    EXPECT_GT(newNumber, lastNumber);

    const store::RecordValues values = stored(newNumber);
    // 17 pane fields, against the table's 19 columns: columns 0 and 1 have no pane field.
    ASSERT_EQ(values.fields.size(), 17u);
    const char* const texts[] = {"Kite Shop", "https://kites.example/", "Toys", "Outdoor", "kites wind",
                                 "shop@kites.example", "Store"};
    for (int n = 0; n < 7; ++n)
        EXPECT_EQ(values.fields[std::size_t(n)].text, texts[n]) << n;
    EXPECT_EQ(values.fields[7].date, day(1998, 12, 31));
    EXPECT_EQ(values.fields[8].text, "555 1234");
    EXPECT_EQ(values.fields[9].picture, oddBytes);
    EXPECT_EQ(values.fields[10].text, "user one");
    EXPECT_EQ(values.fields[13].text, "user four");
    EXPECT_EQ(values.fields[14].lines, (std::vector<std::string>{"line one", "line two"}));
    EXPECT_EQ(values.fields[15].lines, (std::vector<std::string>{"a note"}));
    EXPECT_EQ(values.fields[16].picture, png.toStdString());

    // An independent dBase reader agrees: the last record, field by field.
    window->database().listTable().flush();
    // An outside dBase reader reads the flushed file and prints the last row as JSON, one value
    // per column.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral(R"(
import dbfread, json, sys
table = dbfread.DBF(sys.argv[1], encoding="utf-8", raw=False)
row = list(table)[-1]
out = []
for field in table.fields:
    value = row[field.name]
    # This reader takes a memo block's header into its length: the padding
    # after the value comes with it.
    if isinstance(value, (bytes, bytearray)):
        value = value.rstrip(b"\0").hex()
    elif isinstance(value, str):
        value = value.rstrip("\0")
    elif hasattr(value, "isoformat"):
        value = value.isoformat()
    out.append(value)
print(json.dumps(out))
)"),
                  dataPath()});
    // Waits up to 30 seconds. A nonzero exit code fails the test with the script's error output.
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonArray row = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    ASSERT_EQ(row.size(), 19);
    // Indexed by table column: 0 is the record number, and memo lines come back joined with CR LF.
    EXPECT_EQ(row[0].toDouble(), newNumber);
    EXPECT_EQ(row[Title].toString(), "Kite Shop");
    EXPECT_EQ(row[Address].toString(), "https://kites.example/");
    EXPECT_EQ(row[DateColumn].toString(), "1998-12-31");
    EXPECT_EQ(row[Description].toString(), "line one\r\nline two");
    EXPECT_EQ(row[Notes].toString(), "a note");
    // It also ends a memo at its first 0x1f byte.
    const qsizetype end = png.indexOf('\x1f');
    // When the PNG has no 0x1f byte, its whole hex is expected.
    EXPECT_EQ(row[Picture].toString(), QString::fromLatin1((end < 0 ? png : png.left(end)).toHex()));
}

TEST_F(RecordPaneTest, NewRecordsTypedOneAfterTheOtherAreAllStored)
{
    for (const char* title : {"First", "Second", "Third"}) {
        press(Qt::Key_N, Qt::ControlModifier);
        ASSERT_EQ(status(), "New Record") << title;
        ASSERT_TRUE(pane->isEmpty()) << title;
        type(QLatin1String(title));
    }
    press(Qt::Key_N, Qt::ControlModifier);
    // The fourth Ctrl+N leaves the third record. All three are stored, in typing order, and a new
    // empty record is shown.
    ASSERT_EQ(storedCount(), 3u);
    EXPECT_EQ(stored(numberAt(0)).fields[0].text, "First");
    EXPECT_EQ(stored(numberAt(2)).fields[0].text, "Third");
    EXPECT_EQ(status(), "New Record");
}

TEST_F(RecordPaneTest, ANewRecordLeftForACommandBecomesTheRecordShown)
{
    // Letter tabs on a title sort: the new record sorts into another letter.
    addRecords({{{Title, "Alpha"}}});
    store::Database& database = window->database();
    database.recordTable().close();
    // The record table is closed while the sort moves to the title column and reopened afterwards,
    // so letter tabs apply from here on.
    ASSERT_EQ(database.sortIndex().changeSort({std::uint8_t(Title), 0, 0, 0}), store::TIndex::SortChange::Applied);
    ASSERT_TRUE(database.openRecordTable());
    window->bookView()->ShowRecordAt(0);
    press(Qt::Key_N, Qt::ControlModifier);
    type("Zebra");
    // LeaveRecord stores the new record and the view moves to it: letter Z, page 1, with the
    // record now writable.
    ASSERT_TRUE(window->LeaveRecord());
    EXPECT_EQ(storedCount(), 1u); // the list shows letter A only
    EXPECT_EQ(status(), "Read/Write Access");
    EXPECT_EQ(static_cast<QLineEdit*>(field(0))->text(), "Zebra");
    EXPECT_EQ(window->bookView()->RecordLetter(), store::Letter('Z'));
    EXPECT_EQ(child<QLabel>("PgR_Lbl")->text(), "1");
    // Left once, it is not written again by the next move, nor added twice.
    press(Qt::Key_PageUp, Qt::AltModifier);
    EXPECT_EQ(static_cast<QLineEdit*>(field(0))->text(), "Alpha");
    // With the list's range set to Z there is exactly one record, so Zebra was neither written
    // again nor added twice.
    database.sortIndex().setLetterRange('Z');
    EXPECT_EQ(database.listTable().recordCount(), 1u);
}

TEST_F(RecordPaneTest, AnEmptyPaneIsNeverWritten)
{
    addRecords({{{Title, "Alpha"}, {Address, "a.example"}, {DateColumn, std::to_string(day(2001, 2, 3))}}});
    // New, then moving on without typing: nothing is added.
    press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(status(), "New Record");
    // Leaving an untouched new record adds nothing and goes back to the stored record.
    press(Qt::Key_PageUp, Qt::AltModifier);
    EXPECT_EQ(storedCount(), 1u);
    const double alpha = numberAt(0);
    EXPECT_EQ(window->bookView()->CurrentRecordNumber(), alpha);

    // Every field of a stored record blanked, then moving on: unchanged.
    static_cast<QLineEdit*>(field(0))->clear();
    static_cast<QLineEdit*>(field(1))->clear();
    dateEditor()->ClearDate();
    // With every field blank the pane counts as empty. An empty pane is not written, so Alpha
    // keeps its stored values.
    ASSERT_TRUE(pane->isEmpty());
    press(Qt::Key_N, Qt::ControlModifier);
    const store::RecordValues values = stored(alpha);
    EXPECT_EQ(values.fields[0].text, "Alpha");
    EXPECT_EQ(values.fields[1].text, "a.example");
    EXPECT_EQ(values.fields[7].date, day(2001, 2, 3));
    EXPECT_EQ(storedCount(), 1u);
}

TEST_F(RecordPaneTest, UndoBringsBackTheStoredValuesAndEmptiesANewRecord)
{
    addRecords({{{Title, "Alpha"}, {Description, "first\r\nsecond"}}});
    field(0)->setFocus();
    type("changed ");
    static_cast<QPlainTextEdit*>(field(14))->setPlainText("other");
    // Alt+U brings back the stored values; the memo's stored CR LF shows as a line break in the
    // editor.
    press(Qt::Key_U, Qt::AltModifier);
    EXPECT_EQ(static_cast<QLineEdit*>(field(0))->text(), "Alpha");
    EXPECT_EQ(static_cast<QPlainTextEdit*>(field(14))->toPlainText(), "first\nsecond");
    press(Qt::Key_PageDown, Qt::AltModifier);
    EXPECT_EQ(stored(numberAt(0)).fields[0].text, "Alpha");

    press(Qt::Key_N, Qt::ControlModifier);
    type("typed");
    // Undo on a new record empties it, and the pane stays on a new record.
    press(Qt::Key_U, Qt::AltModifier);
    EXPECT_TRUE(pane->isEmpty());
    EXPECT_EQ(status(), "New Record");
}

TEST_F(RecordPaneTest, DeletingAsksForTheWordYesInCapitals)
{
    addRecords({{{Title, "Alpha"}}, {{Title, "Beta"}}});
    field(0)->setFocus();
    // A lowercase "yes" is refused with a message, and both records stay.
    answerDeleteConfirmation("yes");
    press(Qt::Key_Delete, Qt::AltModifier);
    EXPECT_EQ(fake.messages.texts(), QStringList{"Record not Deleted."});
    EXPECT_EQ(storedCount(), 2u);

    answerDeleteConfirmation("YES");
    press(Qt::Key_Delete, Qt::AltModifier);
    EXPECT_EQ(storedCount(), 1u);
    // The record that followed takes its place.
    EXPECT_EQ(static_cast<QLineEdit*>(field(0))->text(), "Beta");
    EXPECT_EQ(status(), "Read/Write Access");

    // The last one gone, the pane starts a new record.
    options.recordDeleteMode = 1;
    // Mode 1 deletes without the typed confirmation.
    press(Qt::Key_Delete, Qt::AltModifier);
    EXPECT_EQ(storedCount(), 0u);
    EXPECT_EQ(status(), "New Record");
    EXPECT_TRUE(pane->isEmpty());
}

TEST_F(RecordPaneTest, ARecordAnotherUserHoldsIsShownReadOnly)
{
    addRecords({{{Title, "Alpha"}}, {{Title, "Beta"}}});
    field(0)->setFocus();
    // Alt+C copies the record, which enables Paste, so the test can show that the held record
    // disables it.
    press(Qt::Key_C, Qt::AltModifier); // something to paste
    ASSERT_TRUE(enabled("B_RPaste"));

    // A second table handle opens the same file and puts record 2 into edit, holding it while the
    // window moves there.
    dbase::Table other;
    other.open(dataPath().toStdString());
    other.gotoRecNo(2);
    other.edit();
    press(Qt::Key_PageDown, Qt::AltModifier);
    EXPECT_EQ(static_cast<QLineEdit*>(field(0))->text(), "Beta");
    EXPECT_EQ(status(), "Read Only Access - Record In Use");
    EXPECT_TRUE(window->recordInUse());
    for (const char* name : {"B_RDelete", "B_RUndo", "B_RPaste"})
        EXPECT_FALSE(enabled(name)) << name;
    EXPECT_TRUE(enabled("B_RCopy"));
    EXPECT_FALSE(pane->fieldsEnabled());
    // Its record button's Delete goes through the pane, and is refused.
    options.recordDeleteMode = 1;
    // Delete from a record button's menu goes through the pane and is refused for the held record,
    // with both records kept.
    window->recordMenu(1)->findChild<QAction*>("Deleterecord1")->trigger();
    EXPECT_EQ(fake.messages.texts(), QStringList{"Record in use - not Deleted!"});
    EXPECT_EQ(storedCount(), 2u);
    fake.messages.shown.clear();
    // Nothing of it can be changed, so moving on writes nothing.
    press(Qt::Key_PageUp, Qt::AltModifier);
    EXPECT_EQ(status(), "Read/Write Access");
    EXPECT_TRUE(pane->fieldsEnabled());
    EXPECT_TRUE(fake.messages.shown.empty());
    // The other handle cancels its edit, and moving to Beta again shows it writable.
    other.cancel();
    press(Qt::Key_PageDown, Qt::AltModifier);
    EXPECT_EQ(status(), "Read/Write Access");
}

TEST_F(RecordPaneTest, ADatabaseOnAReadOnlyFolderIsShownReadOnlyNotInUse)
{
    addRecords({{{Title, "Alpha"}}, {{Title, "Beta"}}});
    window.reset();
    // The folder is made read-only after the first window is gone, and a new window is then opened
    // on it.
    testsupport::ReadOnlyFolder readOnly;
    if (!readOnly.make(home.path() + "/DATA"))
        GTEST_SKIP() << "this system cannot make a folder read-only for us";
    openWindow().show();
    pane = window->recordPane();
    // No error message at opening. The title and status say read only, but the record is not "in
    // use", and every editing button is disabled.
    EXPECT_TRUE(fake.messages.shown.empty()) << fake.messages.texts().join("|").toStdString();
    EXPECT_EQ(window->windowTitle(), "Kavrel Netkessel - Database: data.dbf [Read Only Mode]");
    EXPECT_EQ(status(), "Read Only Access");
    EXPECT_FALSE(window->recordInUse());
    EXPECT_FALSE(pane->fieldsEnabled());
    for (const char* name : {"B_New", "B_RDelete", "B_RUndo", "B_RPaste", "B_RCopy", "B_RCapture"})
        EXPECT_FALSE(enabled(name)) << name;
    EXPECT_EQ(static_cast<QLineEdit*>(field(0))->text(), "Alpha");
    // Moving between records still works while read-only.
    press(Qt::Key_PageDown, Qt::AltModifier);
    EXPECT_EQ(static_cast<QLineEdit*>(field(0))->text(), "Beta");
    EXPECT_EQ(status(), "Read Only Access");
}

TEST_F(RecordPaneTest, CopyThenPasteIntoANewRecordGivesEqualFields)
{
    // A 13-byte picture with zero bytes inside it and at its end, so the copy must keep its full
    // length.
    const std::string picture("\x00\x01 binary \x1f\xff\x00", 13);
    addRecords({{{Title, "Gr\xc3\xbc\xc3\x9f Gott"}, {Address, "b.example"}, {DateColumn, std::to_string(day(2020, 2, 29))},
                 {Description, "one\r\ntwo"}, {Notes, "n"}, {Picture, picture}}});
    field(0)->setFocus();
    press(Qt::Key_C, Qt::AltModifier);
    press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(pane->isEmpty());
    // Alt+T pastes into the new record's fields only; the record is stored when Alt+PageUp leaves
    // it.
    press(Qt::Key_T, Qt::AltModifier);
    EXPECT_EQ(storedCount(), 1u); // nothing stored before the record is left
    press(Qt::Key_PageUp, Qt::AltModifier);
    ASSERT_EQ(storedCount(), 2u);
    const store::RecordValues original = stored(numberAt(0));
    const store::RecordValues copy = stored(numberAt(1));
    // Field by field, the copy equals the original in text, date, memo lines and picture.
    for (std::size_t i = 0; i < original.fields.size(); ++i) {
        EXPECT_EQ(copy.fields[i].text, original.fields[i].text) << i;
        EXPECT_EQ(copy.fields[i].date, original.fields[i].date) << i;
        EXPECT_EQ(copy.fields[i].lines, original.fields[i].lines) << i;
        EXPECT_EQ(copy.fields[i].picture, original.fields[i].picture) << i;
    }
    EXPECT_EQ(copy.fields[16].picture, picture);
}

TEST_F(RecordPaneTest, AYearOnlyDateLeftUneditedKeepsItsMonthAndDay)
{
    addRecords({{{Title, "Alpha"}, {DateColumn, std::to_string(day(1998, 12, 31))}}, {{Title, "Beta"}}});
    QMenu* formats = dateEditor()->menuItem(editors::TDateEdit::FormatItem)->menu();
    ASSERT_NE(formats, nullptr);
    // Format item 3 is year only, so the stored date 1998-12-31 shows as 1998.
    formats->actions().at(3)->trigger();
    ASSERT_EQ(dateEditor()->DateFormat(), "yyyy");
    window->bookView()->ShowRecordAt(0);
    EXPECT_EQ(dateEditor()->Date(), "1998");
    // Another field is edited and the record saved, twice.
    field(0)->setFocus();
    type("x");
    press(Qt::Key_PageDown, Qt::AltModifier);
    press(Qt::Key_PageUp, Qt::AltModifier);
    field(0)->setFocus();
    type("y");
    press(Qt::Key_PageDown, Qt::AltModifier);
    // Each edit types at the start of the title, so it reads yxAlpha after two saves. The date
    // keeps its full day, though only the year was shown.
    EXPECT_EQ(stored(numberAt(0)).fields[0].text, "yxAlpha");
    EXPECT_EQ(stored(numberAt(0)).fields[7].date, day(1998, 12, 31));
}

TEST_F(RecordPaneTest, AnInvalidDateIsRefusedWhenTheRecordIsLeftWithoutLeavingTheField)
{
    const struct {
        const char* digits;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {{"02301998", Qt::Key_PageDown, Qt::AltModifier}, {"123", Qt::Key_PageDown, Qt::AltModifier},
                 {"0101200", Qt::Key_N, Qt::ControlModifier}};
    for (const auto& [digits, key, modifiers] : cases) {
        SCOPED_TRACE(digits);
        fake.messages.shown.clear();
        press(Qt::Key_N, Qt::ControlModifier);
        type("Dated");
        pane->selectField(DateField)->setFocus();
        type(QLatin1String(digits));
        press(key, modifiers);
        // Leaving is refused: the message shows, the focus stays in the date editor, the record
        // stays new and nothing is stored.
        EXPECT_EQ(fake.messages.texts(), QStringList{"Invalid Date!"});
        EXPECT_EQ(QApplication::focusWidget(), dateEditor());
        EXPECT_EQ(status(), "New Record");
        EXPECT_EQ(storedCount(), 0u);
        // Cleared between cases, so the next Ctrl+N starts from an empty pane.
        dateEditor()->ClearDate();
        static_cast<QLineEdit*>(field(0))->clear();
    }
}

TEST_F(RecordPaneTest, ExitWithAnInvalidDateKeepsTheProgramOnTheRecord)
{
    QSignalSpy exits(window.get(), &TForm3::exitRequested);
    press(Qt::Key_N, Qt::ControlModifier);
    type("Dated");
    pane->selectField(DateField)->setFocus();
    type("123");
    // Exit is refused with the same message, exitRequested is not emitted and the window stays
    // shown.
    window->action("Exit1")->trigger();
    EXPECT_EQ(fake.messages.texts(), QStringList{"Invalid Date!"});
    EXPECT_EQ(exits.count(), 0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(storedCount(), 0u);

    // Closing to the tray does not hide it either.
    window->setHidesOnClose(true);
    fake.messages.shown.clear();
    window->close();
    EXPECT_EQ(fake.messages.texts(), QStringList{"Invalid Date!"});
    EXPECT_TRUE(window->isVisible());

    ASSERT_EQ(window->focusWidget(), dateEditor());
    // Home, then a full date, fixes the field. Exit then stores the record and emits exitRequested
    // once.
    press(Qt::Key_Home);
    type("12311998");
    window->action("Exit1")->trigger();
    EXPECT_EQ(exits.count(), 1);
    ASSERT_EQ(storedCount(), 1u);
    EXPECT_EQ(stored(numberAt(0)).fields[7].date, day(1998, 12, 31));
}

TEST_F(RecordPaneTest, SynchronizeBringsThePageListToTheRecordsLetter)
{
    addRecords({{{Title, "Apple"}}, {{Title, "Banana"}}, {{Title, "Cherry"}}});
    store::Database& database = window->database();
    database.recordTable().close();
    ASSERT_EQ(database.sortIndex().changeSort({std::uint8_t(Title), 0, 0, 0}), store::TIndex::SortChange::Applied);
    ASSERT_TRUE(database.openRecordTable());
    window->bookView()->ShowRecordAt(0);
    ASSERT_TRUE(window->bookView()->LetterTabsActive());
    press(Qt::Key_PageDown, Qt::AltModifier);
    // Two moves reach Cherry, while the page list still shows letter A.
    press(Qt::Key_PageDown, Qt::AltModifier);
    EXPECT_EQ(static_cast<QLineEdit*>(field(0))->text(), "Cherry");
    EXPECT_EQ(window->bookView()->CurrentLetter(), 'A');
    // Alt+Y brings the page list to C and selects Cherry's button, the first in that letter.
    press(Qt::Key_Y, Qt::AltModifier);
    EXPECT_EQ(window->bookView()->CurrentLetter(), 'C');
    EXPECT_TRUE(window->bookView()->recordButtons().front()->isSelected());
    EXPECT_EQ(window->bookView()->recordButtons().front()->cells().at(0).text, "Cherry");
    EXPECT_EQ(status(), "Read/Write Access");
}

TEST_F(RecordPaneTest, ATemplateSavedWithATodayDateStartsNewRecords)
{
    addRecords({{{Title, "Shop"}, {Address, "x.example"}, {DateColumn, std::to_string(day(1999, 1, 2))}}});
    // "Save Record To Template" under a new name, the date ticked as today.
    QTimer::singleShot(0, [] {
        auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        form->findChild<QLineEdit*>("Edit1")->setText("Shops & Stalls");
        const QList<QCheckBox*> dates = form->findChildren<QCheckBox*>();
        ASSERT_EQ(dates.size(), 1);
        dates.front()->setChecked(true);
        form->accept();
    });
    window->templateMenu()->findChild<QAction*>("SaveToTemplate1")->trigger();
    // The new template is offered for new records and for replacing.
    QMenu* choices = window->newRecordTemplateMenu();
    // Three entries with the first disabled. The new template is the third, and choosing it names
    // the template button.
    ASSERT_EQ(choices->actions().size(), 3);
    EXPECT_FALSE(choices->actions()[0]->isEnabled());
    // "&" in a name is shown as itself, not as a shortcut mark.
    EXPECT_EQ(choices->actions()[2]->text(), "Shops && Stalls");
    choices->actions()[2]->trigger();
    EXPECT_EQ(child<QPushButton>("TemplateBtn")->text(), "Shops && Stalls");
    // Load From Template offers two entries: Blank first, then the new template.
    EXPECT_EQ(window->templateMenu()->findChild<QMenu*>("LoadFromTemplate1")->actions().size(), 2);

    // New records now start from the template: its title and address, and the fixed today in place
    // of 1999-01-02.
    press(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(status(), "New Record");
    EXPECT_EQ(static_cast<QLineEdit*>(field(0))->text(), "Shop");
    EXPECT_EQ(static_cast<QLineEdit*>(field(1))->text(), "x.example");
    EXPECT_EQ(dateEditor()->GetDateValue(), day(2026, 12, 12));
    // "Blank" empties the pane again; nothing was stored meanwhile.
    window->templateMenu()->findChild<QMenu*>("LoadFromTemplate1")->actions()[0]->trigger();
    EXPECT_TRUE(pane->isEmpty());
    EXPECT_EQ(storedCount(), 1u);
}

TEST_F(RecordPaneTest, PastingOntoARowPastTheEndAddsARecordAndThePaneKeepsItsRecord)
{
    addRecords({{{Title, "Alpha"}}, {{Title, "Beta"}}});
    press(Qt::Key_PageDown, Qt::AltModifier);
    ASSERT_EQ(static_cast<QLineEdit*>(field(0))->text(), "Beta");
    // Copies Alpha through the first record button's menu while the pane shows Beta, as the copy
    // buffer's view confirms.
    window->recordMenu(0)->findChild<QAction*>("CopyRecord1")->trigger();
    // The fourth button lies past the two records. Pasting there appends Alpha as a third record
    // with a higher number.
    QMenu* menu = window->recordMenu(3);
    ASSERT_TRUE(menu->findChild<QAction*>("PasteRecord1")->isEnabled());
    ASSERT_TRUE(menu->findChild<QMenu*>("ViewCopyBuffer1")->menuAction()->isEnabled());
    EXPECT_EQ(menu->findChild<QMenu*>("ViewCopyBuffer1")->actions().front()->text(), "Alpha");
    menu->findChild<QAction*>("PasteRecord1")->trigger();
    ASSERT_EQ(storedCount(), 3u);
    EXPECT_EQ(stored(numberAt(2)).fields[0].text, "Alpha");
    EXPECT_GT(numberAt(2), numberAt(1));
    // The pane stays on Beta: page 2, and record 2 of 3 shows as 67%.
    EXPECT_EQ(static_cast<QLineEdit*>(field(0))->text(), "Beta");
    EXPECT_EQ(child<QLabel>("PgR_Lbl")->text(), "2");
    EXPECT_EQ(child<QLabel>("Perc_Lbl")->text(), "67%");
}

TEST_F(RecordPaneTest, AChosenDateFormatIsStoredAndShownInThePageListAtOnce)
{
    // A window with a home directory, where date.dat lives.
    openWithHome();
    window->show();
    addRecords({{{Title, "Alpha"}, {DateColumn, std::to_string(day(2003, 4, 5))}}});
    // Format item 1 is day/month/year. Choosing it shows 05/04/2003, writes date.dat starting with
    // "1", and updates the quick-view date, item 7 for field 7.
    dateEditor()->menuItem(editors::TDateEdit::FormatItem)->menu()->actions().at(1)->trigger();
    EXPECT_EQ(dateEditor()->Date(), "05/04/2003");
    QFile file(home.path() + "/date.dat");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("1"));
    EXPECT_EQ(window->recordMenu(0)->findChild<QMenu*>("QuickView1")->actions().at(7)->text(), "05/04/2003");

    // The next window starts with it.
    openWithHome();
    EXPECT_EQ(dateEditor()->DateFormat(), "dd/mm/yyyy");
    EXPECT_EQ(dateEditor()->Date(), "05/04/2003");
}

TEST_F(RecordPaneTest, AFailedWriteAsksWhetherToGoOnWithoutTheChanges)
{
    addRecords({{{Title, "Alpha"}}, {{Title, "Beta"}}});
    field(0)->setFocus();
    type("changed ");
    // Every attempt to write fails while the pane's table is gone.
    window->database().recordTable().close();
    // No to the question keeps the pane on the changed record, still at position 1.
    fake.messages.queueAnswer(platform::MessageAnswer::No);
    press(Qt::Key_PageDown, Qt::AltModifier);
    ASSERT_EQ(fake.messages.shown.size(), 1u);
    EXPECT_EQ(fake.messages.shown[0].buttons, platform::MessageButtons::YesNo);
    EXPECT_TRUE(fake.messages.shown[0].text.startsWith("Could not Update the record!"));
    // No: the user stays with the changes.
    EXPECT_EQ(static_cast<QLineEdit*>(field(0))->text(), "changed Alpha");
    EXPECT_EQ(window->bookView()->CurrentPosition(), 1u);

    // Yes drops the changes and moves on. Once the table is reopened, Alpha is still stored
    // unchanged.
    fake.messages.queueAnswer(platform::MessageAnswer::Yes);
    press(Qt::Key_PageDown, Qt::AltModifier);
    EXPECT_EQ(window->bookView()->CurrentPosition(), 2u);
    ASSERT_TRUE(window->database().openRecordTable());
    EXPECT_EQ(stored(numberAt(0)).fields[0].text, "Alpha");
}

TEST_F(RecordPaneTest, AWriteThatFindsTheDiskFullSaysSo)
{
    window.reset();
    const QString dataDir = home.path() + "/DATA";
    testsupport::SmallDisk disk;
    // A small disk is mounted on the data folder; the test is skipped where the system cannot do
    // that.
    if (!disk.mount(dataDir, 512))
        GTEST_SKIP() << "this system does not let us mount a small disk";
    openWindow().show();
    QApplication::setActiveWindow(window.get());
    pane = window->recordPane();
    // The disk is filled first, and a 30000-character memo is added, so the new record cannot be
    // written when it is left.
    disk.fill();
    field(0)->setFocus();
    type("no room");
    auto* description = static_cast<QPlainTextEdit*>(pane->selectField(14));
    description->setPlainText(QString(30000, u'm'));
    fake.messages.queueAnswer(platform::MessageAnswer::No);
    press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(fake.messages.shown.size(), 1u);
    // The first two CR-separated lines of the message: the failure, then the full-disk reason
    // naming the folder.
    EXPECT_EQ(fake.messages.shown[0].text.split('\r').mid(0, 2),
              QStringList({"Could not Update the record!", "The disk is full: no space is left in " + dataDir + "."}));
}

TEST_F(RecordPaneTest, QuickViewListsTheRecordOfTheButtonAndTheFontItemRebuildsTheButtons)
{
    addRecords({{{Title, "Alpha"}, {Address, "https://a.example/?q=1&x=2"}, {DateColumn, std::to_string(day(2003, 4, 5))},
                 {Description, "memo\r\nmore"}}});
    QMenu* menu = window->recordMenu(0);
    auto* quickView = menu->findChild<QMenu*>("QuickView1");
    ASSERT_TRUE(quickView->menuAction()->isEnabled());
    const QList<QAction*> items = quickView->actions();
    // 17 items, one per pane field: title first, the date at 7 as month/day/year, the memo's first
    // line at 14, and the empty picture at 16.
    ASSERT_EQ(items.size(), 17);
    EXPECT_EQ(items[0]->text(), "Alpha");
    // An ampersand is shown as one, not taken for a shortcut mark.
    EXPECT_EQ(items[1]->text(), "https://a.example/?q=1&&x=2");
    EXPECT_EQ(items[7]->text(), "04/05/2003");
    EXPECT_EQ(items[14]->text(), "memo");
    EXPECT_EQ(items[16]->text(), "<PICTURE> - Empty");
    // The copy buffer's view is disabled until Copy Record fills it; then both menus show the
    // copied address.
    EXPECT_FALSE(menu->findChild<QMenu*>("ViewCopyBuffer1")->menuAction()->isEnabled());
    menu->findChild<QAction*>("CopyRecord1")->trigger();
    EXPECT_EQ(window->paneMenu()->findChild<QMenu*>("ViewCopyBuffer2")->actions().at(1)->text(),
              "https://a.example/?q=1&&x=2");
    EXPECT_EQ(window->recordMenu(0)->findChild<QMenu*>("ViewCopyBuffer1")->actions().at(1)->text(),
              "https://a.example/?q=1&&x=2");
    // The fourth button has no record, so its quick view is disabled.
    EXPECT_FALSE(window->recordMenu(3)->findChild<QMenu*>("QuickView1")->menuAction()->isEnabled());

    QFont font("DejaVu Sans", 15);
    // The font dialog's answer is queued. The Font item stores the point size in the options and
    // rebuilds the record buttons with that font.
    fake.dialogs.queueFont(font);
    menu->findChild<QAction*>("Font1")->trigger();
    EXPECT_EQ(options.fonts[0].pointSize, 15);
    EXPECT_EQ(window->bookView()->recordButtons().front()->font().pointSize(), 15);
}

TEST_F(RecordPaneTest, TextFieldsTakeNoMoreBytesThanTheirColumnsHold)
{
    press(Qt::Key_N, Qt::ControlModifier);
    // 97 letters and a two-byte character fill 99 of Title's 100 bytes: a
    // second two-byte character is refused whole, a letter still fits.
    const QString title = QString(97, u'x') + QString::fromUtf8("\xc3\xbc");
    type(QString(97, u'x'));
    for (const char* typed : {"\xc3\xbc", "\xc3\xbc"}) {
        // A character no ASCII key gives, as a keyboard layout sends it.
        QTest::sendKeyEvent(QTest::Press, focused(), Qt::Key_unknown, QString::fromUtf8(typed), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, focused(), Qt::Key_unknown, QString::fromUtf8(typed), Qt::NoModifier);
    }
    type("y");
    EXPECT_EQ(static_cast<QLineEdit*>(field(0))->text(), title + "y");
    // Pasted before a phone number: what does not fit of the pasted text is
    // dropped, the number after it stays.
    auto* phone = static_cast<QLineEdit*>(pane->selectField(8));
    phone->setFocus();
    type("555");
    press(Qt::Key_Home);
    // Inserted at the cursor. Only 21 nines fit before 555, so this column holds 24 bytes.
    phone->insert(QString(30, u'9'));
    EXPECT_EQ(phone->text(), QString(21, u'9') + "555");
    // A lookup field, with a four-byte character that must not be split.
    auto* type2 = static_cast<QComboBox*>(pane->selectField(3));
    // The 38 one-byte letters fit; the four-byte character does not, and it is dropped whole
    // instead of cut.
    type2->lineEdit()->insert(QString(38, u'c') + QString::fromUtf8("\xf0\x9f\x98\x80"));
    EXPECT_EQ(type2->currentText(), QString(38, u'c'));
    // Pasted lines stay on one line in a plain field.
    auto* keywords = static_cast<QLineEdit*>(pane->selectField(4));
    // CR LF and a lone LF each become one space.
    keywords->insert(QStringLiteral("one\r\ntwo\nthree"));
    EXPECT_EQ(keywords->text(), QStringLiteral("one two three"));

    // Leaving the record stores each field exactly as it shows.
    press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(storedCount(), 1u);
    const store::RecordValues values = stored(numberAt(0));
    EXPECT_EQ(QString::fromStdString(values.fields[0].text), title + "y");
    EXPECT_EQ(QString::fromStdString(values.fields[8].text), QString(21, u'9') + "555");
    EXPECT_EQ(QString::fromStdString(values.fields[3].text), QString(38, u'c'));
    EXPECT_EQ(QString::fromStdString(values.fields[4].text), QStringLiteral("one two three"));
}


TEST_F(RecordPaneTest, MemosKeepTheirBlankLinesThroughEverySave)
{
    addRecords({{{Title, "Alpha"}}, {{Title, "Beta"}}});
    // Leading, inner and trailing blank lines. Three rounds of save and reload must keep all eight
    // lines.
    const QString typed = QStringLiteral("\n\nfirst\n\n\nsecond\n\n");
    auto* memo = static_cast<QPlainTextEdit*>(pane->selectField(14));
    memo->setPlainText(typed);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        press(Qt::Key_PageDown, Qt::AltModifier);
        press(Qt::Key_PageUp, Qt::AltModifier);
        ASSERT_EQ(static_cast<QLineEdit*>(field(0))->text(), "Alpha");
        EXPECT_EQ(memo->toPlainText(), typed);
    }
    EXPECT_EQ(stored(numberAt(0)).fields[14].lines,
              (std::vector<std::string>{"", "", "first", "", "", "second", "", ""}));
}


TEST_F(RecordPaneTest, ADeletedRecordsPlaceGoesToTheRecordThatFollowedItInItsLetter)
{
    addRecords({{{Title, "Apple"}}, {{Title, "Banana"}}, {{Title, "Berry"}}, {{Title, "Cherry"}}});
    // Mode 1: Delete removes the record without a confirmation.
    options.recordDeleteMode = 1;
    auto* title = static_cast<QLineEdit*>(field(0));
    // In entry order: the middle one gives its place to the next, the last
    // one to a new record.
    press(Qt::Key_PageDown, Qt::AltModifier);
    ASSERT_EQ(title->text(), "Banana");
    press(Qt::Key_Delete, Qt::AltModifier);
    EXPECT_EQ(title->text(), "Berry");
    EXPECT_EQ(child<QLabel>("PgR_Lbl")->text(), "2");
    // Position 2 is now Cherry, the last record in entry order once Banana is gone.
    window->bookView()->ShowRecordAt(2);
    ASSERT_EQ(title->text(), "Cherry");
    press(Qt::Key_Delete, Qt::AltModifier);
    EXPECT_EQ(status(), "New Record");
    EXPECT_EQ(storedCount(), 2u);

    // With letter tabs, after Next went from "B" into "C" while the list
    // stays on "B": the record after it in "C", then a new record.
    addRecords({{{Title, "Cherry"}}, {{Title, "Cobalt"}}});
    store::Database& database = window->database();
    database.recordTable().close();
    ASSERT_EQ(database.sortIndex().changeSort({std::uint8_t(Title), 0, 0, 0}), store::TIndex::SortChange::Applied);
    ASSERT_TRUE(database.openRecordTable());
    // Letter tab B shows Berry. Next reaches Cherry in C while the list stays on B.
    window->bookView()->SelectLetterTab('B');
    window->bookView()->ShowRecordAt(0);
    ASSERT_EQ(title->text(), "Berry");
    press(Qt::Key_PageDown, Qt::AltModifier);
    ASSERT_EQ(title->text(), "Cherry");
    press(Qt::Key_Delete, Qt::AltModifier);
    // Deleting Cherry gives its place to Cobalt, the next record in C. Deleting Cobalt then
    // empties C and starts a new record.
    EXPECT_EQ(title->text(), "Cobalt");
    press(Qt::Key_Delete, Qt::AltModifier);
    EXPECT_EQ(status(), "New Record");
    EXPECT_EQ(database.sortIndex().letterCounts()['C'], 0u);
    EXPECT_EQ(database.sortIndex().letterCounts()['B'], 1u);
}

TEST_F(RecordPaneTest, SynchronizeFollowsARecordThatTheSaveMovedToAnotherLetter)
{
    addRecords({{{Title, "Cherry"}}, {{Title, "Cobalt"}}});
    store::Database& database = window->database();
    database.recordTable().close();
    ASSERT_EQ(database.sortIndex().changeSort({std::uint8_t(Title), 0, 0, 0}), store::TIndex::SortChange::Applied);
    ASSERT_TRUE(database.openRecordTable());
    window->bookView()->orderChanged();
    window->bookView()->SelectLetterTab('C');
    window->bookView()->ShowRecordAt(0);
    auto* title = static_cast<QLineEdit*>(field(0));
    title->setFocus();
    title->selectAll();
    // Select-all and typing rename Cherry to Zulu. Alt+Y saves the record and follows it to letter
    // Z, page 1, with its button selected.
    type("Zulu");
    press(Qt::Key_Y, Qt::AltModifier);
    EXPECT_EQ(window->bookView()->CurrentLetter(), 'Z');
    EXPECT_EQ(title->text(), "Zulu");
    EXPECT_TRUE(window->bookView()->recordButtons().front()->isSelected());
    EXPECT_EQ(window->bookView()->recordButtons().front()->cells().at(0).text, "Zulu");
    EXPECT_EQ(child<QLabel>("PgR_Lbl")->text(), "1");
}


TEST_F(RecordPaneTest, AMemoIsWrittenBackWithEveryCharacterAsStored)
{
    // No-break spaces (as in "10\u00a0km") and a line inside a paragraph.
    const std::string notes = "10\xc2\xa0km\r\nnext\xc2\xa0line";
    addRecords({{{Title, "Alpha"}, {Notes, notes}}, {{Title, "Beta"}}});
    press(Qt::Key_PageDown, Qt::AltModifier);
    press(Qt::Key_PageUp, Qt::AltModifier);
    auto* memo = static_cast<QPlainTextEdit*>(pane->selectField(15));
    memo->setFocus();
    QTextCursor end = memo->textCursor();
    end.movePosition(QTextCursor::End);
    memo->setTextCursor(end);
    // The line break is stored as a line of its own, and the no-break spaces are stored as they
    // were.
    press(Qt::Key_Return, Qt::ShiftModifier); // a line break inside the paragraph
    type("x");
    press(Qt::Key_PageDown, Qt::AltModifier);
    EXPECT_EQ(stored(numberAt(0)).fields[15].lines,
              (std::vector<std::string>{"10\xc2\xa0km", "next\xc2\xa0line", "x"}));
}


TEST_F(RecordPaneTest, TextThatIsNotUtf8IsReadAsWindows1252AndNotReplacedOnTheNextSave)
{
    // A record written by a program of the Windows-1252 days.
    addRecords({{{Title, "M\xfcller"}, {Description, "Gr\xfc\xdf\x80"}}, {{Title, "Beta"}}});
    EXPECT_EQ(static_cast<QLineEdit*>(field(0))->text(), QString::fromUtf8("M\xc3\xbcller"));
    EXPECT_EQ(window->bookView()->recordButtons().front()->cells().at(0).text, QString::fromUtf8("M\xc3\xbcller"));
    // Leaving the record writes these fields back as UTF-8 text with the same characters.
    press(Qt::Key_PageDown, Qt::AltModifier);
    EXPECT_EQ(stored(numberAt(0)).fields[0].text, "M\xc3\xbcller");
    EXPECT_EQ(stored(numberAt(0)).fields[14].lines, std::vector<std::string>{"Gr\xc3\xbc\xc3\x9f\xe2\x82\xac"});
}


TEST_F(RecordPaneTest, APartialDateIsNeitherCopiedNorSavedToATemplateAsToday)
{
    press(Qt::Key_N, Qt::ControlModifier);
    type("Dated");
    pane->selectField(DateField)->setFocus();
    type("123");
    // Copy with a partial date is refused, the focus stays in the date, and nothing enters the
    // buffer, so Paste stays disabled.
    press(Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(fake.messages.texts(), QStringList{"Invalid Date!"});
    EXPECT_EQ(QApplication::focusWidget(), dateEditor());
    EXPECT_FALSE(enabled("B_RPaste"));

    fake.messages.shown.clear();
    int formsOpened = 0;
    // Counts any form that opens. Save To Template must refuse before showing its form, so the
    // count stays 0.
    QTimer::singleShot(0, [&formsOpened] {
        if (auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++formsOpened;
            form->reject();
        }
    });
    window->templateMenu()->findChild<QAction*>("SaveToTemplate1")->trigger();
    EXPECT_EQ(formsOpened, 0);
    EXPECT_EQ(fake.messages.texts(), QStringList{"Invalid Date!"});
    EXPECT_EQ(QApplication::focusWidget(), dateEditor());
}

} // namespace
