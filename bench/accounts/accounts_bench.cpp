// Usage: nk_bench_accounts [records]   (default 1000000)
// Times, in a temporary directory and offscreen:
// - switching the main window from a small database to one of `records`
//   site records sorted by title, up to its first page shown;
// - reading users.lst with 9,999 accounts and checking the last one's
//   login, and opening the account list on them.

#include <mainwindow/book_view.h>
#include <mainwindow/main_window.h>
#include <platform/fakes.h>
#include <shell/login_rules.h>
#include <shell/user_accounts.h>
#include <shell/user_dialogs.h>
#include <store/catalog.h>
#include <store/database.h>
#include <store/sort_index.h>
#include <store/template_files.h>

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the wall clock during a run cannot shift a timing; the
// result is a fraction of milliseconds.
double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A second database of the directory, filled by nkdb and sorted by title.
QString buildLargeDatabase(const QString& programDir, const QString& databaseDir, int records)
{
    // Returns the new database's file name, or an empty string if the catalog, nkdb or the
    // database fails to open; switching() tests isEmpty() for this.
    store::Catalog catalog;
    if (!catalog.open(databaseDir, programDir))
        return {};
    // The catalog chooses the file name of the new entry, and the fill, the Database and the
    // window all use that name.
    const QString fileName = catalog.create(QStringLiteral("Large"), {}).fileName;
    catalog.close();
    const auto start = Clock::now();
    QProcess fill;
    // NK_NKDB is the nkdb program path fixed at build time; it is run as "fill <database file>
    // <records>".
    fill.start(QStringLiteral(NK_NKDB), {QStringLiteral("fill"), databaseDir + "/" + fileName, QString::number(records)});
    // waitForFinished(-1) waits with no time limit, so a large fill is never cut short; a failed
    // start or a non-zero exit gives the empty result.
    if (!fill.waitForFinished(-1) || fill.exitCode() != 0)
        return {};
    store::Database database({programDir, databaseDir, fileName});
    if (!database.open())
        return {};
    // The record table is closed before the sort is changed; book_view_bench uses the same order
    // before it re-sorts.
    database.recordTable().close();
    database.sortIndex().changeSort({2, 0, 0, 0});
    database.sortIndex().saveSort();
    // The time starts before nkdb runs, so this figure covers the fill, the open and the sort
    // together.
    std::printf("  %d records filled and sorted by title: %.0f ms\n", records, millisecondsSince(start));
    return fileName;
}

void switching(int records)
{
    std::printf("Switching databases, %d records\n", records);
    // QTemporaryDir deletes the whole tree, both databases included, when this function returns.
    QTemporaryDir root;
    const QString programDir = root.path();
    const QString databaseDir = programDir + "/DATA";
    store::installTemplateTables(programDir);
    QDir().mkpath(databaseDir);
    const QString large = buildLargeDatabase(programDir, databaseDir, records);
    if (large.isEmpty()) {
        std::printf("  the database could not be built\n");
        return;
    }
    // The window keeps the addresses of options and reminders; they are declared before it, so
    // they are destroyed after it.
    shell::UserOptions options = shell::defaultUserOptions(databaseDir);
    shell::ReminderDates reminders;
    TForm3::Setup setup;
    setup.location = {programDir, databaseDir, QStringLiteral("data.dbf")};
    setup.options = &options;
    setup.reminders = &reminders;
    TForm3 window(std::move(setup));
    window.resize(1000, 700);
    window.show();
    QApplication::processEvents();
    constexpr int rounds = 3;
    double total = 0;
    // Each round first goes back to data.dbf, which is not timed, so every timed switch starts
    // from the same small database; the printed figure is the mean of the 3 rounds.
    for (int i = 0; i < rounds; ++i) {
        window.LoadDatabase(databaseDir, QStringLiteral("data.dbf"));
        QApplication::processEvents();
        const auto start = Clock::now();
        window.LoadDatabase(databaseDir, large);
        // processEvents is inside the timing, so the painting of the first page counts toward the
        // switch.
        QApplication::processEvents();
        total += millisecondsSince(start);
    }
    // count() is read after the last round, while the large database is still shown.
    std::printf("  to its first page (%llu records in the first letter): %.0f ms\n",
                static_cast<unsigned long long>(window.bookView()->count()), total / rounds);
}

void accounts()
{
    std::printf("Accounts, %d of them\n", shell::maxUserNumber);
    QTemporaryDir root;
    shell::TUserList list;
    // Accounts are numbered from 1 to maxUserNumber. For example, n = 9999 gives user ID
    // "user9999", password "password9999" and dataDir userDataDirectoryName(9999).
    for (int n = 1; n <= shell::maxUserNumber; ++n) {
        shell::TUserRec user;
        user.number = static_cast<std::uint16_t>(n);
        user.name = QStringLiteral("User %1").arg(n);
        user.userId = QStringLiteral("user%1").arg(n);
        user.password = QStringLiteral("password%1").arg(n);
        user.dataDir = shell::userDataDirectoryName(n);
        list.users.push_back(user);
    }
    // The list is written once, and each round below reads it back from disk.
    shell::saveUsers(root.path(), list);
    shell::SystemOptions options;
    options.password = 0;
    options.usersCount = 1;
    constexpr int rounds = 20;
    auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        const shell::LoadedUsers loaded = shell::loadUsers(root.path(), root.path());
        // This login matches account 9999 built above, which is the last one when maxUserNumber is
        // 9999. The result is not used, because only the time matters.
        shell::checkLogin(options, root.path(), loaded.list, QStringLiteral("user9999"), QStringLiteral("password9999"));
    }
    std::printf("  users.lst read and the last account's login checked: %.1f ms\n", millisecondsSince(start) / rounds);
    start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        // The dialog is built and destroyed in every round, so each round pays for a full open.
        shell::TUserLstDlg dialog(root.path(), root.path());
        dialog.show();
        QApplication::processEvents();
        // Scrolling to the bottom makes the list lay out its last rows as well as its first ones;
        // findChild returns the first QListWidget under the dialog.
        dialog.findChild<QListWidget*>()->scrollToBottom();
        QApplication::processEvents();
    }
    std::printf("  account list opened and shown: %.1f ms\n", millisecondsSince(start) / rounds);
}

} // namespace

int main(int argc, char* argv[])
{
    // The platform must be set before QApplication is constructed, because the platform plugin is
    // chosen at that point.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::FakeServices fakes;
    accounts();
    // std::stoi throws on an argument that is not a number.
    switching(argc > 1 ? std::stoi(argv[1]) : 1000000);
    return 0;
}
