/*
 * Runs one session of the program: start() creates the program directory, log, splash and
 * installed files, reads the system options, logs the user in, reads the user's settings, then
 * builds the tray, the main dialog and the main window on the start database. Exit, the tray's
 * terminate request and an end request all come to exit(), which saves through saveAndCloseData,
 * closes the tray, rejects any waiting dialog and quits the loop; finish() then writes the
 * reminders and destroys the windows. started_ and exited_ are shared by every ending path, so the
 * saving steps run at most once and only after start() got as far as the main window.
 */
#include "app/session.h"

#include "app/abrupt_exit.h"
#include "app/end_request.h"
#include "app/login.h"
#include "app/splash.h"

#include <browser/home_page.h>
#include <filter/filter_store.h>
#include <mainwindow/owner_dialog.h>
#include <mainwindow/tray_window.h>
#include <mainwindow/main_window.h>
#include <mainwindow/header_layout.h>
#include <mainwindow/reminder.h>
#include <platform/help_key.h>
#include <platform/log.h>
#include <platform/services.h>
#include <platform/unattended.h>
#include <shell/hints_file.h>
#include <shell/running_work.h>
#include <store/template_files.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QIcon>
#include <sys/resource.h>

namespace app {
namespace {

constexpr rlim_t WantedFileHandles = 100;

// Every table is three files and the program keeps several tables open.
void askForFileHandles()
{
    // Only a soft limit under 100 is raised: with a soft limit of 64 and a hard one of 1024 it
    // becomes 100; with a hard limit of 50 it becomes 50. A failed getrlimit leaves the limits
    // untouched.
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= WantedFileHandles)
        return;
    limit.rlim_cur = std::min(WantedFileHandles, limit.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);
}

// Only usable once setHomeDir has run in start(); before that the home directory is not the
// login's.
QString homeFile(const shell::Directories& dirs, const char* name) { return shell::joinPath(dirs.homeDir(), QLatin1String(name)); }

} // namespace

// EndRequest is a child of the session and calls exit() when an end request is acted on.
Session::Session(QString programDir, ShowTips showTips, std::optional<bool> trayAvailable)
    : programDir_(std::move(programDir)), showTips_(std::move(showTips)), trayAvailable_(trayAvailable),
      endRequest_(new EndRequest([this] { exit(); }, this))
{
}

Session::~Session()
{
    // Unregistered first, so the abrupt-exit handling cannot reach a session that is being
    // destroyed.
    forgetSessionAtAbruptExit();
    // If start() returned before setting started_, there is nothing to save and exit() would
    // return anyway.
    if (started_ && !exited_)
        exit();
}

bool Session::start()
{
    // The log is opened in this directory, so it has to exist first.
    QDir().mkpath(programDir_);
    // Before anything can show a message: every message lands in the log.
    log_.emplace(programDir_);
    // F1 opens the help on what the user is at, in every window.
    new platform::HelpKey(this);
    askForFileHandles();
    QApplication::setApplicationName(QStringLiteral("Kavrel Netkessel"));
    QApplication::setApplicationVersion(QStringLiteral(NK_VERSION));
    // The window, the tray and the desktop's launcher show the same icon.
    QApplication::setDesktopFileName(QStringLiteral("netkessel"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/netkessel.svg")));
    // Closing the main window hides it; only Exit ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    // Lives on the stack: closed explicitly below, or destroyed when start() returns early.
    SplashWindow splash;
    splash.showNow();

    shell::installProgramFiles(programDir_);
    browser::installHomePage(programDir_);
    store::installTemplateTables(programDir_);

    const shell::LoadedSystemOptions loaded = shell::loadSystemOptions(programDir_);
    accounts_.system = loaded.options;
    // The copy as read and the found flag decide at the end whether the system options are written
    // back.
    systemOptionsAsRead_ = loaded.options;
    systemOptionsFound_ = loaded.found;
    // An empty data root in the system options puts the data under the program directory.
    directories_.emplace(programDir_, accounts_.system.dataRoot.isEmpty() ? programDir_ : accounts_.system.dataRoot);
    // A provisional choice until the start database is known further down.
    directories_->setCurrentDatabaseDir(directories_->publicDataDir());
    checkDataDirectories();

    const LoginOutcome login = logIn(accounts_.system, loaded.found, *directories_);
    if (login.status != LoginOutcome::Status::Accepted) {
        platform::messages().error(login.status == LoginOutcome::Status::Deactivated
                                       ? QStringLiteral("Your acount has been disactivated! Please, contact the "
                                                        "System Supervisor.")
                                       : QStringLiteral("Incorrect Login!"));
        // started_ is still false, so neither exit() nor the destructor saves anything for a
        // refused login.
        return false;
    }
    accounts_.programDir = directories_->programDir();
    accounts_.dataRoot = directories_->dataRoot();
    accounts_.login = login.values;
    // Must come before readUserSettings, which reads every user file from this directory.
    directories_->setHomeDir(login.values.homeDir);
    readUserSettings();

    // Without a given answer the one-argument tray constructor is used.
    tray_ = trayAvailable_ ? std::make_unique<TTrayForm>(userOptions_.startsHidden(), *trayAvailable_)
                           : std::make_unique<TTrayForm>(userOptions_.startsHidden());
    mainDlg_ = std::make_unique<TMainDlg>(homeFile(*directories_, shell::shutdownFileName));
    reminders_ = shell::readReminderDates(homeFile(*directories_, shell::reminderFileName));

    const shell::StartDatabase startDb =
        shell::startDatabase(userOptions_, accounts_.login, directories_->dataRoot(), directories_->publicDataDir());
    // An empty directory from the start database falls back to the public data directory.
    directories_->setCurrentDatabaseDir(startDb.directory.isEmpty() ? directories_->publicDataDir() : startDb.directory);
    TForm3::Setup setup;
    // The setup hands the window pointers to session members; mainWindow_ is declared after all of
    // them, so it is destroyed first.
    setup.location = {programDir_, directories_->currentDatabaseDir(), startDb.fileName};
    setup.options = &userOptions_;
    setup.reminders = &reminders_;
    setup.hintsPath = shell::joinPath(programDir_, QLatin1String(shell::hintsFileName));
    setup.homeDir = directories_->homeDir();
    setup.fieldLabels = labels_;
    setup.headerTemplates = &headerTemplates_;
    setup.filter = &filter_;
    setup.filterTemplates = &filterTemplates_;
    setup.accounts = &accounts_;
    mainWindow_ = std::make_unique<TForm3>(std::move(setup), mainDlg_.get());
    // From here exit() is effective, and the abrupt-exit handling may end this session.
    started_ = true;
    endSessionAtAbruptExit(*this);
    // With no database open, exit() saves nothing (saveAndCloseData checks databaseOpen) but still
    // closes the tray and quits.
    if (!mainWindow_->databaseOpen()) {
        exit();
        return false;
    }
    // Without a tray nothing could bring a hidden window back.
    mainWindow_->setHidesOnClose(tray_->hasIcon());
    mainWindow_->setHideOnFirstShow(userOptions_.startsHidden());
    tray_->setMainWindow(mainWindow_.get());
    if (const auto placement = shell::readWindowPlacement(homeFile(*directories_, shell::windowFileName)))
        mainWindow_->applyPlacement(*placement);
    // The tray's terminate request uses the window's Exit action rather than exit() directly, so
    // it waits for running work and saves like a menu Exit.
    connect(mainWindow_.get(), &TForm3::exitRequested, this, &Session::exit);
    // "Terminate Netkessel" is Exit, record save and all, once a search or
    // a replacement in progress has stopped.
    connect(tray_.get(), &TTrayForm::terminateRequested, mainWindow_.get(), [window = mainWindow_.get()] {
        shell::afterRunningWork(window, [window] { window->action("Exit1")->trigger(); });
    });
    splash.close();
    // An end asked for during the start-up is the end of the run.
    if (endRequested()) {
        exit();
        return true;
    }

    mainDlg_->activate(mainWindow_.get());
    // The end may have been asked for while the crash warning waited.
    if (!exited_ && !endRequested() && userOptions_.displayTips && showTips_) {
        const bool displayTips =
            showTips_(mainWindow_.get(), shell::joinPath(programDir_, QLatin1String(shell::hintsFileName)));
        // If the end came while the tips dialog was open, exit() has already written the options,
        // so the answer is dropped.
        if (!exited_ && !endRequested())
            userOptions_.displayTips = displayTips;
    }
    return true;
}

void Session::checkDataDirectories()
{
    // A failure is only reported; start-up continues.
    if (!directories_->ensurePublicDataDirectories())
        platform::messages().warning(QStringLiteral("Could not Create Data Directory!"));
}

void Session::readUserSettings()
{
    const shell::Directories& dirs = *directories_;
    userOptions_ = shell::loadUserOptions(homeFile(dirs, shell::optionsFileName), dirs.homeDir());
    // The path is resolved against the data root when read and made relative again by storedPath
    // when written.
    userOptions_.lastDatabaseDir = shell::resolvedPath(userOptions_.lastDatabaseDir, dirs.dataRoot());
    labels_ = shell::readFieldLabels(homeFile(dirs, shell::labelsFileName), mainwindow::defaultFieldLabels());
    dateFormats_ = shell::readDateFormats(homeFile(dirs, shell::dateFormatsFileName), 1);
    headerTemplates_.setHomeDir(dirs.homeDir());
    headerTemplates_.loadIndex();
    filterTemplates_.setHomeDir(dirs.homeDir());
    filterTemplates_.loadIndex();
    // Connected only after both lists are loaded.
    filter::connectFilterTemplates(filterTemplates_, filter_);
}

// What the main window writes when it goes, in this order.
void Session::writeMainWindowSettings()
{
    const shell::Directories& dirs = *directories_;
    shell::writeWindowPlacement(homeFile(dirs, shell::windowFileName), mainWindow_->placement());
    // The database this run had open is the last used one.
    userOptions_.lastDataFile = mainWindow_->database().location().fileName;
    userOptions_.lastDatabaseDir = mainWindow_->database().location().databaseDir;
    mainWindow_->database().sortIndex().saveSort();
    filter::saveFilter(filter_, dirs.homeDir(), mainWindow_.get());
    // Written only when the tray's choice differs from what the options say, so an unchanged
    // stored value is kept.
    if (tray_ && tray_->startHidden() != userOptions_.startsHidden())
        userOptions_.startHidden = tray_->startHidden() ? 6 : 0;
    if (!systemOptionsFound_ || accounts_.system != systemOptionsAsRead_)
        shell::saveSystemOptions(programDir_, accounts_.system);
    // A copy, so the in-memory directory stays resolved while the file gets the form relative to
    // the data root.
    shell::UserOptions stored = userOptions_;
    stored.lastDatabaseDir = shell::storedPath(userOptions_.lastDatabaseDir, dirs.dataRoot());
    shell::saveUserOptions(homeFile(dirs, shell::optionsFileName), stored);
    headerTemplates_.saveIndex();
    filterTemplates_.saveIndex();
}

void Session::requestEnd() { endRequest_->request(); }

bool Session::endRequested() const { return endRequest_->requested(); }

void Session::exit()
{
    if (exited_ || !started_)
        return;
    // Set before any saving, so a call arriving while a dialog is rejected or a save runs returns
    // at once.
    exited_ = true;
    saveAndCloseData(true);
    if (tray_)
        tray_->close();
    // A dialog waiting for an answer (the tips at start) must not keep the
    // program alive after the end was asked for.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Rejecting ends each dialog's own loop so that quit() can end the main one.
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
            dialog->reject();
    }
    QCoreApplication::quit();
}

void Session::saveAndCloseData(bool hideMainWindow)
{
    if (mainWindow_) {
        if (mainWindow_->databaseOpen()) {
            // Nothing typed is lost at any end; nobody is asked any more.
            mainWindow_->LeaveRecordUnattended();
            writeMainWindowSettings();
        }
        if (hideMainWindow)
            mainWindow_->hide();
        // Closing the tables can throw; the session still closes the tray and quits.
        try {
            mainWindow_->database().recordTable().close();
            mainWindow_->database().closeAll();
        } catch (const std::exception&) {
            // what could be posted is on disk; the end is still normal
        }
    }
    // Marked even when no database was open, since the end is still an orderly one.
    if (mainDlg_)
        mainDlg_->markNormalEnd();
}

void Session::writeReminderDates()
{
    // Skipped when no home directory is known, since there is nowhere to write.
    if (directories_ && !directories_->homeDir().isEmpty()) {
        mainwindow::stampMissingMaintenance(reminders_, mainwindow::currentDayNumber());
        shell::writeReminderDates(homeFile(*directories_, shell::reminderFileName), reminders_);
    }
}

void Session::finish()
{
    // Unregistered before exit(), so an abrupt end during these writes does not run them a second
    // time.
    forgetSessionAtAbruptExit();
    exit();
    // Written after exit() so the reminders reflect the whole run; the windows are destroyed last.
    writeReminderDates();
    mainWindow_.reset();
    mainDlg_.reset();
    tray_.reset();
}

void Session::endWithoutDisplay()
{
    if (exited_ || !started_)
        return;
    exited_ = true;
    platform::logLine(QStringLiteral("The display is gone: the run ends without its windows."));
    // Held for the rest of the method, so it covers both the data saves and the reminder write.
    const platform::UnattendedServices unattended;
    // False: with the display gone no window is hidden.
    saveAndCloseData(false);
    writeReminderDates();
}

} // namespace app
