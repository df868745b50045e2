// Thousands of truncated, bit-flipped and random files fed to every reader
// of the shell's files. Run under AddressSanitizer as well: no reader may
// crash, read out of bounds or allocate what a damaged length claims, and
// a damaged file must read as the defaults.

#include "golden.h"

#include "shell/hints_file.h"
#include "shell/paths.h"
#include "shell/settings_file.h"
#include "shell/system_options.h"
#include "shell/tagged_stream.h"
#include "shell/template_list.h"
#include "shell/user_accounts.h"
#include "shell/user_files.h"
#include "shell/user_options.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <random>

using namespace shell;

namespace {

class DamagedFiles : public ::testing::Test {
protected:
    QString put(const QString& name, const QByteArray& bytes)
    {
        // A plain write: the atomic one syncs to disk, thousands of times.
        const QString file = joinPath(dir.path(), name);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        return file;
    }

    QByteArray randomBytes(int maxLength)
    {
        std::uniform_int_distribution<int> length(0, maxLength);
        std::uniform_int_distribution<int> byte(0, 255);
        QByteArray data(length(random), '\0');
        for (char& c : data)
            c = static_cast<char>(byte(random));
        return data;
    }

    // The golden file with a few bytes changed at random places.
    QByteArray flipped(const QByteArray& golden)
    {
        QByteArray data = golden;
        std::uniform_int_distribution<qsizetype> at(0, data.size() - 1);
        std::uniform_int_distribution<int> byte(0, 255);
        for (int i = 0; i < 3; ++i)
            data[at(random)] = static_cast<char>(byte(random));
        return data;
    }

    // Every prefix, then random and flipped variants.
    std::vector<QByteArray> variants(const QByteArray& golden, int count = 1500)
    {
        std::vector<QByteArray> result;
        for (qsizetype n = 0; n < golden.size(); ++n)
            result.push_back(golden.left(n));
        for (int i = 0; i < count; ++i)
            result.push_back(i % 2 == 0 ? randomBytes(static_cast<int>(golden.size()) * 2) : flipped(golden));
        return result;
    }

    QTemporaryDir dir;
    std::mt19937 random{20261212};
};

} // namespace

TEST_F(DamagedFiles, SystemOptions)
{
    const QByteArray golden = readGolden(QStringLiteral("system_options.dat.hex"));
    for (qsizetype n = 0; n < golden.size(); ++n) {
        put(QStringLiteral("options.dat"), golden.left(n));
        const LoadedSystemOptions loaded = loadSystemOptions(dir.path());
        EXPECT_FALSE(loaded.found) << n;
        EXPECT_EQ(loaded.options, (SystemOptions{1, 0, dir.path(), 0, {}})) << n;
    }
    for (const QByteArray& data : variants(golden)) {
        put(QStringLiteral("options.dat"), data);
        const LoadedSystemOptions loaded = loadSystemOptions(dir.path());
        EXPECT_LE(loaded.options.supervisorPassword.size(), 255);
    }
}

TEST_F(DamagedFiles, UserOptions)
{
    const QByteArray golden = readGolden(QStringLiteral("user_options.dat.hex"));
    // Items 1 to 16 of the golden file: ten words, a string of 10 bytes, one
    // of 255, two words and two single bytes.
    const qsizetype afterItem16 = 20 + 11 + 256 + 4 + 2;
    const UserOptions defaults = defaultUserOptions(QStringLiteral("/home"));
    for (qsizetype n = 0; n < golden.size(); ++n) {
        const QString file = put(QStringLiteral("options.dat"), golden.left(n));
        const UserOptions loaded = loadUserOptions(file, QStringLiteral("/home"));
        if (n == afterItem16) {
            EXPECT_EQ(loaded.comPort, 3);
            EXPECT_EQ(loaded.modemName, defaults.modemName);
        } else {
            EXPECT_EQ(loaded, defaults) << n;
        }
    }
    for (const QByteArray& data : variants(golden)) {
        const QString file = put(QStringLiteral("options.dat"), data);
        const UserOptions loaded = loadUserOptions(file, QStringLiteral("/home"));
        // At most 255 stored bytes, each at most one character once decoded.
        for (const FontSetting& font : loaded.fonts)
            EXPECT_LE(font.name.size(), 255);
    }
}

TEST_F(DamagedFiles, TruncatedUserOptionsReadAsDefaultsExceptAfterItem16)
{
    const QByteArray golden = readGolden(QStringLiteral("user_options_16.dat.hex"));
    const UserOptions defaults = defaultUserOptions(QStringLiteral("/home"));
    for (qsizetype n = 0; n < golden.size(); ++n) {
        const QString file = put(QStringLiteral("options.dat"), golden.left(n));
        EXPECT_EQ(loadUserOptions(file, QStringLiteral("/home")), defaults) << n;
    }
    const QString file = put(QStringLiteral("options.dat"), golden + QByteArray(40, '\x05'));
    EXPECT_EQ(loadUserOptions(file, QStringLiteral("/home")), defaults);
}

TEST_F(DamagedFiles, SmallUserFiles)
{
    for (const QByteArray& data : variants(readGolden(QStringLiteral("labels.dat.hex")), 500)) {
        const QString file = put(QStringLiteral("labels.dat"), data);
        EXPECT_EQ(readFieldLabels(file, {}).size(), fieldCount);
        EXPECT_EQ(readDateFormats(put(QStringLiteral("date.dat"), data), 3).size(), 3u);
    }
    const QByteArray wnd = readGolden(QStringLiteral("wnd.dat.hex"));
    for (qsizetype n = 0; n < wnd.size(); ++n)
        EXPECT_FALSE(readWindowPlacement(put(QStringLiteral("wnd.dat"), wnd.left(n)))) << n;
    const QByteArray remind = readGolden(QStringLiteral("remind.dat.hex"));
    for (qsizetype n = 0; n < remind.size(); ++n)
        EXPECT_EQ(readReminderDates(put(QStringLiteral("remind.dat"), remind.left(n))), ReminderDates{}) << n;
    for (const QByteArray& data : variants(remind, 500)) {
        const ReminderDates dates = readReminderDates(put(QStringLiteral("remind.dat"), data));
        for (const double day : {dates.lastBackup, dates.lastBackupReminder, dates.lastPack, dates.lastPackReminder})
            EXPECT_TRUE(std::isfinite(day));
    }
}

TEST_F(DamagedFiles, TemplateIndex)
{
    TFilterTemplateList list(dir.path());
    const QByteArray golden = readGolden(QStringLiteral("filters.tml.hex"));
    for (const QByteArray& data : variants(golden)) {
        put(QStringLiteral("filters.tml"), data);
        list.loadIndex();
        EXPECT_LE(list.count(), 2);
        for (int i = 0; i < list.count(); ++i)
            EXPECT_TRUE(list.isOwnFileName(list.at(i).fileName));
    }
}

TEST_F(DamagedFiles, TaggedValues)
{
    for (int i = 0; i < 3000; ++i) {
        const QByteArray data = randomBytes(40);
        TaggedReader in(data);
        try {
            in.listBegin();
            while (!in.atListEnd()) {
                if (in.rawU8() % 2 == 0)
                    in.string();
                else
                    in.integer();
            }
        } catch (const FormatError&) {
        }
    }
}

TEST_F(DamagedFiles, HintsFile)
{
    const QByteArray sample = "3\r\n[1]\r\none\r\n[2]\r\ntwo\r\n[3]\r\nthree\r\n";
    for (const QByteArray& data : variants(sample, 500)) {
        const QString file = put(QStringLiteral("hints.txt"), data);
        const auto count = HintsFile::tipCount(file);
        ASSERT_TRUE(count);
        EXPECT_GE(*count, 0);
        HintsFile::tip(file, 2);
    }
}

TEST_F(DamagedFiles, UserAccounts)
{
    const QByteArray golden = readGolden(QStringLiteral("users.lst.hex"));
    const std::vector<TUserRec> accounts = decodeUserList(golden).list.users;
    // A prefix gives whole accounts of the file, never one made up from a
    // part. (A cut right before account 256, whose number starts with 0x00,
    // looks like a whole list: the format cannot tell.)
    for (qsizetype n = 0; n < golden.size(); ++n) {
        put(QStringLiteral("users.lst"), golden.left(n));
        const LoadedUsers loaded = loadUsers(dir.path(), dir.path());
        const std::vector<TUserRec>& read = loaded.list.users;
        ASSERT_LE(read.size(), accounts.size()) << n;
        EXPECT_TRUE(std::equal(read.begin(), read.end(), accounts.begin())) << n;
    }
    for (const QByteArray& data : variants(golden)) {
        put(QStringLiteral("users.lst"), data);
        const LoadedUsers loaded = loadUsers(dir.path(), dir.path());
        // Each account takes at least 8 bytes: no count a length invented.
        EXPECT_LE(qsizetype(loaded.list.users.size()), data.size() / 8);
        for (const TUserRec& user : loaded.list.users)
            EXPECT_LE(user.password.size(), 255);
    }
}
