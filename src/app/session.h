#pragma once
// One run of the program: the start-up in its fixed order, Exit, and the
// writes on the way out.

#include <shell/accounts.h>
#include <shell/file_log.h>
#include <filter/filter_model.h>
#include <shell/paths.h>
#include <shell/system_options.h>
#include <shell/template_list.h>
#include <shell/user_files.h>
#include <shell/user_options.h>

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;
class TForm3;
namespace app {
class EndRequest;
}
class TMainDlg;
class TTrayForm;

namespace app {

class Session : public QObject {
    Q_OBJECT
public:
    // Runs the tips dialog on the tips file; returns whether the user still
    // wants tips at start.
    using ShowTips = std::function<bool(QWidget* parent, const QString& hintsPath)>;

    // trayAvailable: whether the desktop has a notification area (asked of
    // the desktop when not given).
    explicit Session(QString programDir, ShowTips showTips = {}, std::optional<bool> trayAvailable = {});
    ~Session() override;

    // Everything up to the message loop. False when the program must end
    // at once (the login was refused or the database cannot be opened).
    bool start();
    // Exit: the record in the pane saved (asking nobody: Exit and the tray
    // saved it already), the main window's writes, the tables closed, a
    // normal end marked, then the message loop ends. Runs once.
    void exit();
    // An end from outside (a termination signal): exit() runs from the
    // event loop once no dialog waits for an answer.
    void requestEnd();
    bool endRequested() const;
    // After the message loop.
    void finish();
    // The display is gone and the process is ending (see abrupt_exit.h):
    // exit()'s and finish()'s writes without touching a window, every box
    // on the way answered as Escape would.
    void endWithoutDisplay();
    // Exit already ran (a signal can arrive while a start-up dialog waits).
    bool exited() const { return exited_; }

    TForm3* mainWindow() const { return mainWindow_.get(); }
    TTrayForm* tray() const { return tray_.get(); }
    const shell::Directories& directories() const { return *directories_; }
    const shell::Accounts& accounts() const { return accounts_; }

private:
    void checkDataDirectories();
    void readUserSettings();
    void writeMainWindowSettings();
    // Exit's steps on the data: the pane's record, the settings, the
    // tables, the normal end. Windows are left to the caller.
    void saveAndCloseData(bool hideMainWindow);
    void writeReminderDates();

    QString programDir_;
    // "netkessel.log", from the start to the very end of the run.
    std::optional<shell::InstalledFileLog> log_;
    ShowTips showTips_;
    std::optional<bool> trayAvailable_;
    std::optional<shell::Directories> directories_;
    // The system settings live in the login's accounts (the Supervisor's
    // password changes there); written at the end only when this run
    // changed them or found none, so that another program's change to
    // them is not overwritten with what this one read at its start.
    shell::Accounts accounts_;
    shell::SystemOptions systemOptionsAsRead_;
    bool systemOptionsFound_ = false;
    shell::UserOptions userOptions_;
    QStringList labels_;
    std::vector<shell::DateFormat> dateFormats_;
    // Read at start-up, written at the end; the column header fills and
    // reads its templates through it.
    shell::THeaderTemplateList headerTemplates_;
    // The filter (filter.dat is read when a database opens and written at
    // the end) and its templates, read and written like the header's.
    filter::TFilterList filter_;
    shell::TFilterTemplateList filterTemplates_;
    shell::ReminderDates reminders_;
    std::unique_ptr<TTrayForm> tray_;
    std::unique_ptr<TMainDlg> mainDlg_;
    std::unique_ptr<TForm3> mainWindow_;
    EndRequest* endRequest_; // a child of the session
    bool started_ = false;
    bool exited_ = false;
};

} // namespace app
