// The accounts file, the numbering and naming rules of accounts, and the
// rules of the login and of the security check.

#include "golden.h"

#include "shell/login_rules.h"
#include "shell/paths.h"
#include "shell/settings_file.h"
#include "shell/user_accounts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace shell;

namespace {

// Builds an account whose data folder follows from its number through userDataDirectoryName, so
// expected folder names in the tests, such as data0007 for 7, match what the code under test
// derives.
TUserRec account(int number, const QString& name, const QString& userId, const QString& password,
                 std::uint8_t status = TUserRec::Active, std::uint8_t access = TUserRec::ReadWrite)
{
    TUserRec user;
    user.number = static_cast<std::uint16_t>(number);
    user.name = name;
    user.userId = userId;
    user.password = password;
    user.dataDir = userDataDirectoryName(number);
    user.status = status;
    user.access = access;
    return user;
}

// The accounts of the golden file.
TUserList goldenAccounts()
{
    // Each account varies a stored field: Bob has an empty password, NotActive and ReadOnly, Zed
    // has access None, and Zed's number 256 puts a 0x00 byte inside the list.
    return {{account(1, "emma", "eve", "egg"), account(2, "Bob", "bob", "", TUserRec::NotActive, TUserRec::ReadOnly),
             account(256, "Zed", "zed", "z", TUserRec::Active, TUserRec::None), account(3, "Ann", "ann", "pw")}};
}

// Compares the user vectors alone, element by element in order, so the same accounts in another
// order do not match.
bool sameAccounts(const TUserList& a, const TUserList& b) { return a.users == b.users; }

// Truncate replaces any earlier content, which the loading test needs when it overwrites a good
// file with a cut one; an ASSERT here returns from this helper only, not from the calling test.
void putFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Reads users.lst with its own decoder: a check of the format that shares
// no code with ours.
const char* const PythonUsersCodec = R"(
import sys
KEY = [0x65, 0x44, 0x7F, 0x35, 0x54, 0x1C, 0x46, 0x91, 0x28, 0x1F]
def text(data, at):
    n = data[at]
    raw = bytes(b ^ KEY[i % 10] for i, b in enumerate(data[at + 1:at + 1 + n]))
    return raw.decode('utf-8'), at + 1 + n
def read(path):
    data = open(path, 'rb').read()
    assert data[0] == 1 and data[-1] == 0
    at, users = 1, []
    while at < len(data) - 1:
        number = data[at] | data[at + 1] << 8
        at += 2
        fields = []
        for _ in range(4):
            value, at = text(data, at)
            fields.append(value)
        users.append([number] + fields + [data[at], data[at + 1]])
        at += 2
    return users
def write(path, users):
    out = bytearray([1])
    for number, *strings, status, access in users:
        out += bytes([number & 255, number >> 8])
        for s in strings:
            raw = s.encode('utf-8')
            out += bytes([len(raw)]) + bytes(b ^ KEY[i % 10] for i, b in enumerate(raw))
        out += bytes([status, access])
    out += bytes([0])
    open(path, 'wb').write(out)
if sys.argv[1] == 'read':
    for user in read(sys.argv[2]):
        print('|'.join(str(v) for v in user))
else:
    write(sys.argv[2], [[7, 'Éva Kovács', 'eva', 'épée', 'data0007', 0, 1], [512, 'Old', 'old', 'x', 'data0512', 0, 0]])
)";

// Runs the independent codec under python3 with a mode and a path and returns what it printed; a
// run over 30 seconds or a non-zero exit fails the test, with the script's error output attached.
QString runPython(const QStringList& arguments)
{
    QProcess python;
    // With -c, the strings after the script become sys.argv[1:], so the first argument picks read
    // or write and the second is the file.
    python.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), QString::fromUtf8(PythonUsersCodec)} + arguments);
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QString::fromUtf8(python.readAllStandardOutput());
}

// Each test gets a fresh temporary data root that is deleted with the fixture; path() names a file
// inside it, the accounts file by default.
class AccountsFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }
    QString path(const char* name = usersFileName) const { return joinPath(root.path(), QLatin1String(name)); }
    QTemporaryDir root;
};

TEST_F(AccountsFile, MatchesTheGoldenFileBothWays)
{
    const QByteArray golden = readGolden(QStringLiteral("users.lst.hex"));
    // Spaced hex makes a failure point at the differing byte; the encoder must reproduce the
    // golden bytes exactly, not merely something that decodes back.
    EXPECT_EQ(encodeUserList(goldenAccounts()).toHex(' '), golden.toHex(' '));
    const DecodedUsers decoded = decodeUserList(golden);
    EXPECT_FALSE(decoded.damaged);
    EXPECT_TRUE(sameAccounts(decoded.list, goldenAccounts()));
    // The account after number 256 is there: 0x00 ends the list only as
    // the last byte.
    ASSERT_EQ(decoded.list.users.size(), 4u);
    EXPECT_EQ(decoded.list.users[3].name, "Ann");
}

// Crosses the format both ways: Python reads what saveUsers wrote, then our loader reads what
// Python wrote and a login is checked against it, so both sides must agree on field order, lengths
// in UTF-8 bytes and the masking of strings.
TEST_F(AccountsFile, AnIndependentDecoderReadsOursAndOursReadsItsFile)
{
    TUserList list = goldenAccounts();
    list.users[0].name = QStringLiteral("Émile Dupré");
    // 300 one-byte characters are more than a one-byte length prefix can count, so only the first
    // 255 survive.
    list.users[0].password = QString(300, u'e'); // cut to 255 bytes
    ASSERT_TRUE(saveUsers(root.path(), list));
    const QStringList lines = runPython({QStringLiteral("read"), path()}).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    // Fields print as number, name, user ID, password, folder, status, access; emma's trailing 0|0
    // and Zed's 0|2 show Active and ReadWrite stored as 0 and None as 2.
    EXPECT_EQ(lines[0], "1|Émile Dupré|eve|" + QString(255, u'e') + "|data0001|0|0");
    EXPECT_EQ(lines[2], "256|Zed|zed|z|data0256|0|2");

    // The script writes account 7 with accented strings and access 1, and account 512, whose low
    // byte is again zero.
    runPython({QStringLiteral("write"), path()});
    const LoadedUsers loaded = loadUsers(root.path(), root.path());
    EXPECT_EQ(loaded.state, LoadedUsers::State::Read);
    ASSERT_EQ(loaded.list.users.size(), 2u);
    SystemOptions options;
    // Password mode 0 means the password is checked, so acceptance proves the accented password
    // came back intact.
    options.password = 0;
    options.usersCount = 1;
    const LoginCheck check = checkLogin(options, root.path(), loaded.list, "eva", QStringLiteral("épée"));
    EXPECT_EQ(check.result, LoginCheck::Result::Accepted);
    EXPECT_EQ(check.values.homeDir, root.path() + "/data0007");
    EXPECT_EQ(check.values.access, PublicReadOnly);
    EXPECT_EQ(loaded.list.users[1].number, 512);
}

TEST_F(AccountsFile, DamageKeepsTheAccountsBeforeItAndIsNeverMistakenForAList)
{
    const QByteArray golden = readGolden(QStringLiteral("users.lst.hex"));
    struct Case {
        const char* what;
        QByteArray data;
        std::size_t accounts;
        bool damaged;
    };
    // Keeps the start byte and the first account's two-byte number, so the next byte is taken as
    // the name's length.
    QByteArray longLength = golden.left(1 + 2);
    longLength += char(0xFF); // a name of 255 bytes where 3 remain
    longLength += "abc";
    // Only a start byte followed directly by the end byte is an undamaged empty list; every other
    // case is damaged yet keeps the accounts read in full before the fault, e.g. 40 bytes hold the
    // first account and part of the second, and one byte after the end still yields all four.
    const Case cases[] = {
        {"empty", {}, 0, true},
        {"list start only", QByteArray("\x01", 1), 0, true},
        {"no list start", QByteArray("\x02\x00", 2), 0, true},
        {"empty list", QByteArray("\x01\x00", 2), 0, false},
        {"cut inside the second account", golden.left(40), 1, true},
        {"cut before the end byte", golden.chopped(1), 4, true},
        {"a length past the end", longLength, 0, true},
        {"bytes after the end", golden + QByteArray("\x07", 1), 4, true},
    };
    for (const Case& c : cases) {
        const DecodedUsers decoded = decodeUserList(c.data);
        EXPECT_EQ(decoded.damaged, c.damaged) << c.what;
        EXPECT_EQ(decoded.list.users.size(), c.accounts) << c.what;
    }

    // Unknown values and doubles are no damage: they count as the
    // strictest value, and the first of two user IDs logs in.
    TUserList odd{{account(1, "A", "same", "1", 7, 9), account(2, "B", "same", "2"), account(2, "C", "c", "")}};
    const DecodedUsers decoded = decodeUserList(encodeUserList(odd));
    EXPECT_FALSE(decoded.damaged);
    EXPECT_FALSE(decoded.list.users[0].active());
    EXPECT_EQ(decoded.list.users[0].accessRights(), TUserRec::None);
    EXPECT_EQ(decoded.list.users[0].status, 7); // kept as stored
    // findUserId returns the first match in list order, so A, not B, is found.
    EXPECT_EQ(decoded.list.findUserId("same")->name, "A");
}

TEST_F(AccountsFile, LoadingTellsMissingFromDamagedAndFallsBackToTheProgramDirectory)
{
    QTemporaryDir program;
    // Neither the data root nor the program directory holds the file, which is reported as Missing
    // rather than Damaged.
    EXPECT_EQ(loadUsers(root.path(), program.path()).state, LoadedUsers::State::Missing);

    putFile(joinPath(program.path(), "users.lst"), encodeUserList(goldenAccounts()));
    LoadedUsers loaded = loadUsers(root.path(), program.path());
    EXPECT_EQ(loaded.state, LoadedUsers::State::Read);
    EXPECT_EQ(loaded.list.users.size(), 4u);

    // The data root's own file wins, damaged or not.
    putFile(path(), encodeUserList(goldenAccounts()).left(30));
    // Thirty bytes hold one whole account, which is still returned, while writable() reports false
    // for the Damaged state.
    loaded = loadUsers(root.path(), program.path());
    EXPECT_EQ(loaded.state, LoadedUsers::State::Damaged);
    EXPECT_FALSE(loaded.writable());
    EXPECT_EQ(loaded.list.users.size(), 1u);

    // Too large to be ours: damaged, no account.
    QFile huge(path());
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // resize fills the file with zero bytes up to one byte past maxSettingsFileSize.
    ASSERT_TRUE(huge.resize(maxSettingsFileSize + 1));
    huge.close();
    loaded = loadUsers(root.path(), program.path());
    EXPECT_EQ(loaded.state, LoadedUsers::State::Damaged);
    EXPECT_TRUE(loaded.list.users.empty());
}

// freeNumber gives the lowest number not used by an account, not taken by a leftover data folder
// whatever its letter case, and not a multiple of 256, or nullopt when none is left.
TEST_F(AccountsFile, NumbersSkipUsedOnesExistingFoldersAndMultiplesOf256)
{
    TUserList list{{account(1, "a", "a", ""), account(3, "b", "b", "")}};
    EXPECT_EQ(list.freeNumber(root.path()), 2);
    // A folder left behind by a deleted account, in any case.
    ASSERT_TRUE(QDir(root.path()).mkdir("DATA0002"));
    // 1 and 3 are used and DATA0002 blocks 2, so 4 comes next.
    EXPECT_EQ(list.freeNumber(root.path()), 4);

    list.users.clear();
    for (int n = 1; n <= 255; ++n)
        list.users.push_back(account(n, QString::number(n), QString::number(n), ""));
    // With 1 to 255 taken, 256 is skipped as a multiple of 256, giving 257.
    EXPECT_EQ(list.freeNumber(root.path()), 257);

    list.users.clear();
    // Every number up to maxUserNumber is taken except the multiples of 256, which are never
    // handed out, so nothing remains.
    for (int n = 1; n <= maxUserNumber; ++n) {
        if (n % 256 != 0)
            list.users.push_back(account(n, QString::number(n), QString::number(n), ""));
    }
    EXPECT_EQ(list.freeNumber(root.path()), std::nullopt);
}

// A non-empty message from dataDirectoryProblem means refused: any separator or path piece, . and
// .., the empty name, DATA in any case, and another account's folder in any case; with 0 passed
// last, Anna's own data0001 is accepted.
TEST(AccountRules, DataDirectoriesAndNamesThatAreRefused)
{
    const TUserList list{{account(1, "Anna", "anna", ""), account(2, "Ben", "ben", "")}};
    struct Case {
        const char* dataDir;
        bool refused;
    };
    for (const Case& c : {Case{"data0001", false}, Case{"/", true}, Case{"\\", true}, Case{".", true},
                          Case{"..", true}, Case{"", true}, Case{"DATA", true}, Case{"data", true},
                          Case{"DATA0002", true}, Case{"../data0001", true}, Case{"a\\b", true},
                          Case{"data0001/x", true}, Case{"anna_files", false}}) {
        EXPECT_EQ(!dataDirectoryProblem(list, QString::fromUtf8(c.dataDir), 0).isEmpty(), c.refused) << c.dataDir;
    }

    struct AccountCase {
        const char* what;
        TUserRec account;
        int editing;
        bool refused;
    };
    // editing is -1 for a new account and otherwise the index of the account being changed, which
    // may keep its own name, user ID and folder but not take another's; the user ID Supervisor is
    // refused.
    const AccountCase accounts[] = {
        {"new", account(3, "Cleo", "cleo", ""), -1, false},
        {"no name", account(3, "", "cleo", ""), -1, true},
        {"no user ID", account(3, "Cleo", "", ""), -1, true},
        {"name taken", account(3, "Ben", "cleo", ""), -1, true},
        {"user ID taken", account(3, "Cleo", "ben", ""), -1, true},
        {"Supervisor", account(3, "Cleo", "Supervisor", ""), -1, true},
        {"editing keeps its own name", account(2, "Ben", "ben", ""), 1, false},
        {"editing into another's folder", account(1, "Anna", "anna", ""), 1, true},
    };
    for (const AccountCase& c : accounts)
        EXPECT_EQ(!accountProblem(list, c.account, c.editing).isEmpty(), c.refused) << c.what;
}

TEST(LoginRules, TheLoginCases)
{
    const QString root = QStringLiteral("/srv/nk");
    const TUserList users{{account(7, "Anna", "anna", "secret", TUserRec::Active, TUserRec::ReadOnly),
                           account(8, "Ben", "ben", "pw", TUserRec::NotActive),
                           account(9, "Cleo", "cleo", "", TUserRec::Active, 9)}};
    TUserList escaping = users;
    // A copy whose first account's folder climbs out of the root, which must refuse the login.
    escaping.users[0].dataDir = QStringLiteral("../elsewhere");

    // Password mode 0 requires passwords and 1 does not; publicAccess 2 overrides the account's
    // own level, as the Cleo case shows by turning none into read-only.
    SystemOptions required;
    required.password = 0;
    required.usersCount = 1;
    required.supervisorPassword = QStringLiteral("boss");
    SystemOptions notRequired = required;
    notRequired.password = 1;
    SystemOptions allReadOnly = required;
    allReadOnly.publicAccess = 2;

    using R = LoginCheck::Result;
    struct Case {
        const char* what;
        const SystemOptions& options;
        const TUserList& list;
        const char* userId;
        const char* password;
        R result;
        bool supervisor;
        int access;
        const char* home;
    };
    // User IDs and passwords compare case-sensitively; a deactivated account is reported as such
    // only when its password matches, otherwise it is a plain refusal; the supervisor gets
    // root/DATA with read-write access and skips the password when passwords are not required.
    const Case cases[] = {
        {"user", required, users, "anna", "secret", R::Accepted, false, PublicReadOnly, "/srv/nk/data0007"},
        {"wrong password", required, users, "anna", "Secret", R::Refused, false, 0, ""},
        {"unknown user ID", required, users, "Anna", "secret", R::Refused, false, 0, ""},
        {"no password required", notRequired, users, "anna", "", R::Accepted, false, PublicReadOnly,
         "/srv/nk/data0007"},
        {"deactivated, right password", required, users, "ben", "pw", R::Deactivated, false, 0, ""},
        {"deactivated, wrong password", required, users, "ben", "x", R::Refused, false, 0, ""},
        {"unknown access counts as none", required, users, "cleo", "", R::Accepted, false, PublicNone,
         "/srv/nk/data0009"},
        {"system setting overrides", allReadOnly, users, "cleo", "", R::Accepted, false, PublicReadOnly,
         "/srv/nk/data0009"},
        {"Supervisor", required, users, "Supervisor", "boss", R::Accepted, true, PublicReadWrite, "/srv/nk/DATA"},
        {"Supervisor, wrong password", required, users, "Supervisor", "Boss", R::Refused, true, 0, ""},
        {"Supervisor without passwords", notRequired, users, "Supervisor", "", R::Accepted, true, PublicReadWrite,
         "/srv/nk/DATA"},
        {"a data directory outside the root", required, escaping, "anna", "secret", R::Refused, false, 0, ""},
    };
    // Refused must carry a reason; only Accepted has values to check, so Deactivated stops after
    // its result.
    for (const Case& c : cases) {
        const LoginCheck check = checkLogin(c.options, root, c.list, c.userId, c.password);
        EXPECT_EQ(check.result, c.result) << c.what;
        if (c.result == R::Refused) {
            EXPECT_FALSE(check.reason.isEmpty()) << c.what;
            continue;
        }
        if (c.result != R::Accepted)
            continue;
        EXPECT_EQ(check.values.supervisor, c.supervisor) << c.what;
        EXPECT_EQ(check.values.access, c.access) << c.what;
        EXPECT_EQ(check.values.homeDir, c.home) << c.what;
        // A supervisor login reports an empty user ID rather than the word Supervisor.
        EXPECT_EQ(check.values.userId, c.supervisor ? "" : c.userId) << c.what;
    }
}

TEST(LoginRules, WhenTheDialogAppearsAndWhatItShows)
{
    struct Case {
        int password;
        const char* supervisorPassword;
        int usersCount;
        bool skipped;
        bool userIdShown;
        bool passwordShown;
    };
    // With no users the dialog is skipped unless password mode 0 and a supervisor password are
    // both set, and then only the password field shows; with one user the user ID field shows, and
    // the password field only in mode 0.
    for (const Case& c : {Case{1, "", 0, true, false, true}, Case{0, "", 0, true, false, true},
                          Case{1, "boss", 0, true, false, true}, Case{0, "boss", 0, false, false, true},
                          Case{1, "", 1, false, true, false}, Case{0, "", 1, false, true, true}}) {
        SystemOptions options;
        options.password = c.password;
        options.supervisorPassword = QString::fromLatin1(c.supervisorPassword);
        options.usersCount = c.usersCount;
        EXPECT_EQ(loginSkipped(options), c.skipped);
        EXPECT_EQ(loginFields(options).userId, c.userIdShown);
        EXPECT_EQ(loginFields(options).password, c.passwordShown);
    }
}

// The check is needed only in password mode 0 with a supervisor password set; it passes on the
// logged-in user's own credentials or on Supervisor's, while the default-constructed values used
// here as the supervisor session pass on Supervisor's alone.
TEST(LoginRules, TheSecurityCheckAcceptsTheUserOrTheSupervisorAndSetsNothing)
{
    const TUserList users{{account(7, "Anna", "anna", "secret"), account(8, "Ben", "ben", "pw")}};
    SystemOptions options;
    options.password = 0;
    options.supervisorPassword = QStringLiteral("boss");
    LoginValues anna;
    anna.supervisor = false;
    anna.userId = QStringLiteral("anna");
    LoginValues supervisor;

    EXPECT_TRUE(securityCheckNeeded(options));
    EXPECT_TRUE(passesSecurityCheck(options, anna, users, "anna", "secret"));
    EXPECT_TRUE(passesSecurityCheck(options, anna, users, "Supervisor", "boss"));
    EXPECT_FALSE(passesSecurityCheck(options, anna, users, "anna", "wrong"));
    // Another account's correct password switches nobody.
    EXPECT_FALSE(passesSecurityCheck(options, anna, users, "ben", "pw"));
    EXPECT_TRUE(passesSecurityCheck(options, supervisor, users, "Supervisor", "boss"));
    EXPECT_FALSE(passesSecurityCheck(options, supervisor, users, "anna", "secret"));

    SystemOptions open = options;
    open.supervisorPassword.clear();
    EXPECT_FALSE(securityCheckNeeded(open));
    open = options;
    open.password = 1;
    EXPECT_FALSE(securityCheckNeeded(open));
}

} // namespace
