// The settings files byte for byte against the golden files, their defaults
// and the rules that pick the data root and the database to open at start.

#include "golden.h"

#include "shell/paths.h"
#include "shell/scrambled_string.h"
#include "shell/settings_file.h"
#include "shell/system_options.h"
#include "shell/user_files.h"
#include "shell/user_options.h"

#include "platform/fakes.h"
#include "platform/log.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace shell;

namespace {

// The failed open is recorded without stopping the test, and the unopened file reads as an empty
// array, so the byte comparison that follows fails visibly instead of the test ending here.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// A fatal assertion inside a helper returns only from the helper, so a failed write does not stop
// the calling test; the checks after it then fail on the file's contents.
void putFile(const QString& path, const QByteArray& bytes) { ASSERT_TRUE(writeWholeFile(path, bytes)); }

// Each test gets its own temporary directory, which also serves as the program directory for the
// loaders, and it is removed when the fixture is destroyed.
class SettingsFiles : public ::testing::Test {
protected:
    QString path(const QString& name) const { return joinPath(dir.path(), name); }
    QTemporaryDir dir;
};

// The fields follow the aggregate order used throughout: password flag, public access, data root,
// user count, supervisor password. The defaults checked below are {1, 0, program directory, 0,
// empty}, so each value here differs from its default, and changing any of them breaks the byte
// match with system_options.dat.hex.
SystemOptions goldenSystemOptions()
{
    return {0, 2, QStringLiteral("/srv/nk"), 1, QStringLiteral("Secret")};
}

// Every value must reproduce user_options.dat.hex exactly. The directory is 8 + 292 = 300
// characters, longer than the 255 a stored string holds, and the third font size is negative.
UserOptions goldenUserOptions()
{
    UserOptions o;
    o.menusAndSpeedBars = 2;
    o.comPort = 3;
    o.dialType = 1;
    o.hideHints = 1;
    o.noLetterTabs = 1;
    o.initialDataFile = 1;
    o.reserved = 7;
    o.filterDateOrder = 2;
    o.speedBarLocation = 0;
    o.recordDeleteMode = 1;
    o.lastDataFile = QStringLiteral("data_3.dbf");
    o.lastDatabaseDir = QStringLiteral("/srv/nk/") + QString(292, QLatin1Char('x'));
    o.startHidden = 6;
    o.letterTabsLocation = 1;
    o.stayOnTop = true;
    o.displayTips = false;
    o.modemName = QStringLiteral("Hayes");
    o.modemInit = QStringLiteral("ATZ");
    o.modemConfig = QStringLiteral("AT&F");
    o.modemHangup = QStringLiteral("ATH0");
    o.fonts[0] = {QStringLiteral("Arial"), FontSetting::Bold, 10};
    o.fonts[1] = {QStringLiteral("Courier New"), FontSetting::Italic | FontSetting::Underline, 12};
    o.fonts[2] = {QStringLiteral("Times New Roman"), FontSetting::StrikeOut, -9};
    o.autoFill = false;
    o.maintenanceReminders = false;
    return o;
}

} // namespace

TEST(ScrambledString, CutsAt255BytesWithoutSplittingACharacter)
{
    // 127 two-byte characters fill 254 bytes; the next one would end at 256.
    const QString text = QString(127, QChar(0xE4)) + QChar(0xE4) + QStringLiteral("tail");
    ByteWriter out;
    writeScrambledString(out, text);
    // Byte 0 is the stored length; 254 shows that the character which would have ended at byte 256
    // was dropped whole, along with everything after it.
    EXPECT_EQ(static_cast<unsigned char>(out.data().at(0)), 254);
    ByteReader in(out.data());
    EXPECT_EQ(readScrambledString(in), QString(127, QChar(0xE4)));
}

TEST(ScrambledString, StopsAtTheFirstZeroByte)
{
    // "ab" then a byte that unscrambles to nothing: 0x00 stored.
    const QByteArray stored = QByteArray("\x04", 1) + scramble("ab") + QByteArray("\0\x41", 2);
    ByteReader in(stored);
    EXPECT_EQ(readScrambledString(in), QStringLiteral("ab"));
    // The reader consumes all four claimed bytes even though the text ends at the zero, so
    // whatever follows the string in a file starts at the right place.
    EXPECT_TRUE(in.atEnd());
}

// Both directions are pinned: the encoder must produce the exact bytes, and the decoder must give
// back every field.
TEST_F(SettingsFiles, SystemOptionsMatchTheGoldenFileBothWays)
{
    EXPECT_EQ(encodeSystemOptions(goldenSystemOptions()), readGolden(QStringLiteral("system_options.dat.hex")));
    EXPECT_EQ(decodeSystemOptions(readGolden(QStringLiteral("system_options.dat.hex"))), goldenSystemOptions());
}

TEST_F(SettingsFiles, SystemOptionsMissingGiveDefaultsAndNotFound)
{
    // With no options.dat the loader reports not found and falls back to the defaults, with the
    // data root set to the program directory it was given.
    const LoadedSystemOptions loaded = loadSystemOptions(dir.path());
    EXPECT_FALSE(loaded.found);
    EXPECT_EQ(loaded.options.password, 1);
    EXPECT_EQ(loaded.options.publicAccess, 0);
    EXPECT_EQ(loaded.options.usersCount, 0);
    EXPECT_TRUE(loaded.options.supervisorPassword.isEmpty());
    EXPECT_EQ(loaded.options.dataRoot, dir.path());
}

TEST_F(SettingsFiles, SystemOptionsMirrorInTheDataRootSuppliesAllButTheRoot)
{
    const QString root = path(QStringLiteral("root"));
    ASSERT_TRUE(QDir().mkpath(root));
    SystemOptions own{1, 0, root, 0, {}};
    ASSERT_TRUE(saveSystemOptions(dir.path(), own));
    // Saving wrote the mirror too; now another installation changes it.
    EXPECT_EQ(fileBytes(joinPath(root, QStringLiteral("options.dat"))),
              encodeSystemOptions({1, 0, QStringLiteral("root"), 0, {}}));
    SystemOptions shared{0, 3, QStringLiteral("/elsewhere"), 1, QStringLiteral("pw")};
    putFile(joinPath(root, QStringLiteral("options.dat")), encodeSystemOptions(shared));

    const LoadedSystemOptions loaded = loadSystemOptions(dir.path());
    EXPECT_TRUE(loaded.found);
    // The mirror's own data root, "/elsewhere", is ignored; the root always comes from the program
    // directory's file.
    shared.dataRoot = root;
    EXPECT_EQ(loaded.options, shared);
}

TEST_F(SettingsFiles, SystemOptionsWithAnUnreachableDataRootUseTheProgramDirectory)
{
    putFile(path(QStringLiteral("options.dat")),
            encodeSystemOptions({0, 0, path(QStringLiteral("gone")), 1, QStringLiteral("pw")}));
    const LoadedSystemOptions loaded = loadSystemOptions(dir.path());
    EXPECT_TRUE(loaded.found);
    EXPECT_EQ(loaded.options.dataRoot, dir.path());
    EXPECT_EQ(loaded.options.supervisorPassword, QStringLiteral("pw"));
}

TEST_F(SettingsFiles, DataRootInsideTheProgramDirectoryIsStoredRelativeToIt)
{
    const QString inside = path(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(inside));
    QTemporaryDir elsewhere;
    // Each case pairs the root handed to saving with the form written to the file: "." for the
    // program directory itself, a relative path for a directory inside it, the absolute path
    // otherwise. Loading must turn every stored form back into the absolute root.
    struct Case {
        QString dataRoot;
        QString stored;
    };
    const Case cases[] = {{dir.path(), QStringLiteral(".")},
                          {inside, QStringLiteral("shared")},
                          {elsewhere.path(), elsewhere.path()}};
    for (const Case& c : cases) {
        ASSERT_TRUE(saveSystemOptions(dir.path(), {1, 0, c.dataRoot, 0, {}}));
        EXPECT_EQ(decodeSystemOptions(fileBytes(path(QStringLiteral("options.dat")))).dataRoot, c.stored);
        EXPECT_EQ(loadSystemOptions(dir.path()).options.dataRoot, c.dataRoot);
    }
    // Older files hold the absolute form, or nothing for the program directory.
    for (const QString& stored : {inside, QString()}) {
        putFile(path(QStringLiteral("options.dat")), encodeSystemOptions({1, 0, stored, 0, {}}));
        EXPECT_EQ(loadSystemOptions(dir.path()).options.dataRoot, stored.isEmpty() ? dir.path() : inside);
    }
}

TEST_F(SettingsFiles, UserOptionsMatchTheGoldenFileAndCutTheLongDirectory)
{
    const QByteArray golden = readGolden(QStringLiteral("user_options.dat.hex"));
    EXPECT_EQ(encodeUserOptions(goldenUserOptions()), golden);
    UserOptions expected = goldenUserOptions();
    expected.lastDatabaseDir = expected.lastDatabaseDir.left(255);
    EXPECT_EQ(decodeUserOptions(golden, defaultUserOptions(QStringLiteral("/home"))), expected);
}

TEST_F(SettingsFiles, UserOptionsEndingAfterItem16KeepTheLaterDefaultsAndSaveInFull)
{
    const QString file = path(QStringLiteral("options.dat"));
    putFile(file, readGolden(QStringLiteral("user_options_16.dat.hex")));
    const UserOptions loaded = loadUserOptions(file, QStringLiteral("/srv/nk/DATA"));
    const UserOptions defaults = defaultUserOptions(QStringLiteral("/srv/nk/DATA"));
    EXPECT_EQ(loaded.initialDataFile, 1);
    EXPECT_EQ(loaded.speedBarLocation, 1);
    EXPECT_EQ(loaded.lastDatabaseDir, QStringLiteral("/srv/nk/DATA"));
    EXPECT_TRUE(loaded.displayTips);
    EXPECT_EQ(loaded.modemName, QStringLiteral("Custom Settings"));
    EXPECT_EQ(loaded.fonts, defaults.fonts);
    EXPECT_TRUE(loaded.autoFill);
    EXPECT_TRUE(loaded.maintenanceReminders);

    ASSERT_TRUE(saveUserOptions(file, loaded));
    const QByteArray saved = fileBytes(file);
    // Then "Custom Settings" (1 + 15), three empty strings, three fonts and
    // the two flags.
    EXPECT_EQ(saved.size(), readGolden(QStringLiteral("user_options_16.dat.hex")).size() + 16 + 3 + 3 * 264 + 2);
    // The decode passes empty defaults; since the saved file holds every item, no field can come
    // from them.
    EXPECT_EQ(decodeUserOptions(saved, {}), loaded);
}

TEST_F(SettingsFiles, UserOptionsCutInsideAnItemGiveTheDefaults)
{
    // Any cut inside an item rejects the whole file, not only the items after the cut. A cut at 1
    // falls inside the first word, at 25 inside the 10-byte string that starts at byte 20, and 100
    // bytes before the end inside the last font.
    const QString file = path(QStringLiteral("options.dat"));
    const QByteArray golden = readGolden(QStringLiteral("user_options.dat.hex"));
    const UserOptions defaults = defaultUserOptions(QStringLiteral("/h"));
    // Inside item 1, inside a scrambled string, inside a font.
    for (const qsizetype length : {qsizetype(1), qsizetype(25), golden.size() - 100}) {
        putFile(file, golden.left(length));
        EXPECT_EQ(loadUserOptions(file, QStringLiteral("/h")), defaults) << length;
    }
    EXPECT_EQ(loadUserOptions(path(QStringLiteral("missing.dat")), QStringLiteral("/h")), defaults);
}

TEST(StartDatabase, HonoursTheLastUsedFileOnlyWithinItsRules)
{
    const QString root = QStringLiteral("/srv/nk");
    const QString publicDir = QStringLiteral("/srv/nk/DATA");
    const QString home = QStringLiteral("/srv/nk/data0007");
    UserOptions o;
    o.initialDataFile = 1;
    o.lastDataFile = QStringLiteral("data_2.dbf");

    const auto login = [&home](bool supervisor, int access) {
        LoginValues values;
        values.supervisor = supervisor;
        values.access = access;
        values.homeDir = home;
        return values;
    };
    const LoginValues supervisor = login(true, PublicReadWrite);

    struct Case {
        const char* what;
        int initial;
        QString dir;
        LoginValues login;
        QString expectedFile;
        QString expectedDir;
    };
    const Case cases[] = {
        {"default file asked for", 0, publicDir, supervisor, "data.dbf", home},
        {"empty directory", 1, QString(), supervisor, "data.dbf", home},
        {"inside the root", 1, publicDir, supervisor, "data_2.dbf", publicDir},
        {"a sibling sharing the prefix is outside", 1, QStringLiteral("/srv/nk2/DATA"), supervisor, "data_2.dbf", home},
        {"user without public rights", 1, publicDir, login(false, PublicNone), "data.dbf", home},
        {"supervisor is never refused", 1, publicDir, login(true, PublicNone), "data_2.dbf", publicDir},
        {"user's own directory", 1, home, login(false, PublicNone), "data_2.dbf", home},
        {"user in the public directory", 1, publicDir, login(false, PublicReadOnly), "data_2.dbf", publicDir},
        {"another user's directory is stale", 1, QStringLiteral("/srv/nk/data0008"), login(false, PublicReadWrite),
         "data.dbf", home},
        {"the Supervisor opens any directory in the root", 1, QStringLiteral("/srv/nk/data0008"), supervisor,
         "data_2.dbf", "/srv/nk/data0008"},
    };
    // The same options object serves every case; each case sets both fields that the rules read,
    // and lastDataFile stays "data_2.dbf" throughout.
    for (const Case& c : cases) {
        o.initialDataFile = c.initial;
        o.lastDatabaseDir = c.dir;
        const StartDatabase start = startDatabase(o, c.login, root, publicDir);
        EXPECT_EQ(start.fileName, c.expectedFile) << c.what;
        EXPECT_EQ(start.directory, c.expectedDir) << c.what;
    }
}

TEST_F(SettingsFiles, LabelsAndDateFormatsMatchTheGoldenFiles)
{
    // One label is not ASCII, so the byte match pins the text encoding the labels file uses.
    QStringList labels{"Title",        "Address",      "Category 1",   "Category 2", "Keywords", "EMail",
                       "Type",         "Date",         "Phone",        "Logo",       "User Field 1",
                       "User Field 2", "User Field 3", "K\u00e4se",    "Description", "Notes",   "Picture"};
    ASSERT_TRUE(writeFieldLabels(path(QStringLiteral("labels.dat")), labels));
    EXPECT_EQ(fileBytes(path(QStringLiteral("labels.dat"))), readGolden(QStringLiteral("labels.dat.hex")));
    EXPECT_EQ(readFieldLabels(path(QStringLiteral("labels.dat")), {}), labels);

    const std::vector<DateFormat> formats{DateFormat::YearMonthDay, DateFormat::YearOnly};
    ASSERT_TRUE(writeDateFormats(path(QStringLiteral("date.dat")), formats));
    EXPECT_EQ(fileBytes(path(QStringLiteral("date.dat"))), readGolden(QStringLiteral("date.dat.hex")));
    // Reading asks for exactly as many formats as were written and gets them back in order.
    EXPECT_EQ(readDateFormats(path(QStringLiteral("date.dat")), 2), formats);
}

TEST_F(SettingsFiles, ShortOrMissingLabelAndDateFilesFallBack)
{
    const QStringList captions = [] {
        QStringList list;
        for (int i = 0; i < fieldCount; ++i)
            list << QStringLiteral("Caption %1").arg(i);
        return list;
    }();
    // One line ends in LF and the other in CRLF; both are read, and the missing lines are filled
    // from the captions passed in.
    putFile(path(QStringLiteral("labels.dat")), "Name\nURL\r\n");
    const QStringList labels = readFieldLabels(path(QStringLiteral("labels.dat")), captions);
    ASSERT_EQ(labels.size(), fieldCount);
    EXPECT_EQ(labels.at(0), QStringLiteral("Name"));
    EXPECT_EQ(labels.at(1), QStringLiteral("URL"));
    EXPECT_EQ(labels.at(2), QStringLiteral("Caption 2"));
    EXPECT_EQ(readFieldLabels(path(QStringLiteral("none.dat")), captions), captions);

    // The value 1 reads as DayMonthYear; the unknown 9 and the missing third line both fall back
    // to MonthDayYear.
    putFile(path(QStringLiteral("date.dat")), "1\r\n9\r\n");
    EXPECT_EQ(readDateFormats(path(QStringLiteral("date.dat")), 3),
              (std::vector<DateFormat>{DateFormat::DayMonthYear, DateFormat::MonthDayYear, DateFormat::MonthDayYear}));
    EXPECT_EQ(readDateFormats(path(QStringLiteral("none.dat")), 1), std::vector<DateFormat>{DateFormat::MonthDayYear});
}

TEST(DatePattern, FollowsTheFormatWithTheSeparator)
{
    EXPECT_EQ(datePattern(DateFormat::MonthDayYear, QLatin1Char('/')), QStringLiteral("mm/dd/yyyy"));
    EXPECT_EQ(datePattern(DateFormat::DayMonthYear, QLatin1Char('.')), QStringLiteral("dd.mm.yyyy"));
    EXPECT_EQ(datePattern(DateFormat::YearMonthDay, QLatin1Char('-')), QStringLiteral("yyyy-mm-dd"));
    // YearOnly yields only the year, so the separator goes unused.
    EXPECT_EQ(datePattern(DateFormat::YearOnly, QLatin1Char('/')), QStringLiteral("yyyy"));
}

TEST_F(SettingsFiles, WindowPlacementAndReminderDatesMatchTheGoldenFiles)
{
    // The negative coordinate checks that signed values survive the round trip.
    const WindowPlacement placement{10, -5, 800, 600, 300};
    ASSERT_TRUE(writeWindowPlacement(path(QStringLiteral("wnd.dat")), placement));
    EXPECT_EQ(fileBytes(path(QStringLiteral("wnd.dat"))), readGolden(QStringLiteral("wnd.dat.hex")));
    EXPECT_EQ(readWindowPlacement(path(QStringLiteral("wnd.dat"))), placement);

    const ReminderDates dates{0.0, 1.0, 2.5, 36526.0};
    ASSERT_TRUE(writeReminderDates(path(QStringLiteral("remind.dat")), dates));
    EXPECT_EQ(fileBytes(path(QStringLiteral("remind.dat"))), readGolden(QStringLiteral("remind.dat.hex")));
    EXPECT_EQ(readReminderDates(path(QStringLiteral("remind.dat"))), dates);
}

TEST_F(SettingsFiles, DamagedPlacementAndReminderFilesGiveDefaults)
{
    // A file one byte short of a full placement is rejected; this cut and a missing file both give
    // no placement.
    putFile(path(QStringLiteral("wnd.dat")), readGolden(QStringLiteral("wnd.dat.hex")).left(19));
    EXPECT_FALSE(readWindowPlacement(path(QStringLiteral("wnd.dat"))));
    EXPECT_FALSE(readWindowPlacement(path(QStringLiteral("none.dat"))));

    // A file one byte short of the four stored days reads as the defaults for all four of them.
    putFile(path(QStringLiteral("remind.dat")), readGolden(QStringLiteral("remind.dat.hex")).left(31));
    EXPECT_EQ(readReminderDates(path(QStringLiteral("remind.dat"))), ReminderDates{});
    // A "not a number" day would poison every date sum.
    QByteArray nan = readGolden(QStringLiteral("remind.dat.hex"));
    // Only the first day is replaced, but the whole file must still fall back to the defaults.
    nan.replace(0, 8, QByteArray::fromHex("000000000000F87F"));
    putFile(path(QStringLiteral("remind.dat")), nan);
    EXPECT_EQ(readReminderDates(path(QStringLiteral("remind.dat"))), ReminderDates{});
}

TEST_F(SettingsFiles, AFailedWriteLeavesTheOldFileAndNoTemporaryFiles)
{
    const QString file = path(QStringLiteral("wnd.dat"));
    ASSERT_TRUE(writeWindowPlacement(file, {1, 2, 3, 4, 5}));
    // A directory where the file should be renamed to makes the commit fail.
    const QString blocked = path(QStringLiteral("blocked"));
    ASSERT_TRUE(QDir().mkpath(joinPath(blocked, QStringLiteral("inside"))));
    // The target is a non-empty directory, so the final rename cannot replace it; the second write
    // fails because its parent directories do not exist.
    EXPECT_FALSE(writeWholeFile(blocked, "data"));
    EXPECT_FALSE(writeWholeFile(path(QStringLiteral("no/such/dir/wnd.dat")), "data"));
    EXPECT_EQ(readWindowPlacement(file), (WindowPlacement{1, 2, 3, 4, 5}));
    // Listing only files leaves out the blocked directory, so this shows that neither failed write
    // left a temporary file behind and that wnd.dat kept its old contents.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("wnd.dat")});
}

TEST_F(SettingsFiles, LabelsAndDatesThatCannotBeSavedGiveOneMessage)
{
    platform::FakeServices fake;
    const QStringList labels(fieldCount, QStringLiteral("x"));
    EXPECT_TRUE(saveLabelsAndDateFormats(dir.path(), labels, {DateFormat::YearOnly}));
    EXPECT_TRUE(fake.messages.shown.empty());
    // Both files fail to save into the missing directory, yet exactly one error message is shown.
    EXPECT_FALSE(saveLabelsAndDateFormats(path(QStringLiteral("gone")), labels, {DateFormat::YearOnly}));
    EXPECT_EQ(fake.messages.texts(), QStringList{QStringLiteral("Could not Save Options to a File!")});
    EXPECT_EQ(fake.messages.shown.at(0).kind, platform::MessageKind::Error);
}

TEST_F(SettingsFiles, ADamagedFileIsNotedInTheLog)
{
    struct Recorder : platform::LogSink {
        void append(const QString& line) override { lines << line; }
        QStringList lines;
    } log;
    // The sink is cleared before any assertion, because a failing ASSERT would return with the
    // global sink still pointing at this local recorder.
    platform::setLogSink(&log);
    putFile(path(QStringLiteral("options.dat")), QByteArray(25, '\x01'));
    loadUserOptions(path(QStringLiteral("options.dat")), dir.path());
    // A missing file is not damage: of the two loads, only the cut file adds a line to the log.
    loadUserOptions(path(QStringLiteral("missing.dat")), dir.path());
    platform::setLogSink(nullptr);
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines.at(0).contains(QStringLiteral("options.dat is damaged"))) << log.lines.at(0).toStdString();
}

TEST_F(SettingsFiles, TheShutdownMarkerTellsWhetherTheLastRunEndedNormally)
{
    const QString marker = path(QStringLiteral("shut.dat"));
    // With no marker file the previous run counts as having ended normally, and an empty marker
    // counts as not normal. Each mark overwrites the file with one fixed line of its own.
    EXPECT_TRUE(previousRunEndedNormally(marker));
    markRunStarted(marker);
    EXPECT_EQ(fileBytes(marker), QByteArray("#10*\r\n"));
    EXPECT_FALSE(previousRunEndedNormally(marker));
    markRunEnded(marker);
    EXPECT_EQ(fileBytes(marker), QByteArray("@a$)\r\n"));
    EXPECT_TRUE(previousRunEndedNormally(marker));
    putFile(marker, QByteArray());
    EXPECT_FALSE(previousRunEndedNormally(marker));
}
