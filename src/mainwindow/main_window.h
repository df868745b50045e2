#pragma once
// The main window: the loaded database shown as a book. The left page
// (Panel1) holds the page list, the letter bar (Panel7) the letter tabs,
// the right page (PgRight) the record pane; the speed bars (Panel3,
// Panel4, chosen by TabSet1) and the menus run the commands. The window
// sees every key before the focused control.

#include "mainwindow/keyboard_map.h"
#include "mainwindow/layout_rules.h"
#include "mainwindow/record_pane_rules.h"
#include "mainwindow/sort_rules.h"

#include <shell/accounts.h>
#include <shell/user_files.h>
#include <shell/user_options.h>
#include <store/copy_buffer.h>
#include <store/database.h>
#include <store/record_templates.h>

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
class TSplitControl;
namespace filter {
class TFilterList;
}
namespace browser {
class QuickAccessSites;
class TBrowser;
}
namespace shell {
class TFilterTemplateList;
class THeaderTemplateList;
}
namespace search {
class FoundField;
class TFindDlg;
class TReplaceDlg;
}
namespace mainwindow {
class BuildProgressWindow;
class TBookView;
class TColorButton;
class TKavrelHeader;
class TRecordPane;
class TSortButton;
}

class TForm3 : public QMainWindow {
    Q_OBJECT
public:
    // What the window works with; the settings and the reminder dates are
    // the session's and outlive the window.
    struct Setup {
        store::DatabaseLocation location;
        shell::UserOptions* options = nullptr;
        shell::ReminderDates* reminders = nullptr;
        // The login and the accounts; none: the Supervisor of a one-user
        // system with the program directory as data root.
        shell::Accounts* accounts = nullptr;
        // The tips file shown by Help > Tips.
        QString hintsPath;
        // The user's home directory: "header.dat" is read from it at the
        // start and written at the end (none when empty).
        QString homeDir;
        // The 17 field labels; empty: the default ones.
        QStringList fieldLabels;
        // The header templates; none: their menu items stay disabled.
        shell::THeaderTemplateList* headerTemplates = nullptr;
        // The program's filter and its templates; none: the window keeps
        // a filter of its own and offers no templates.
        filter::TFilterList* filter = nullptr;
        shell::TFilterTemplateList* filterTemplates = nullptr;
    };

    // The maintenance reminder's answer.
    struct ReminderAnswer {
        bool remindersOn = true;
        bool maintenance = false;
    };
    using ReminderPresenter =
        std::function<ReminderAnswer(QWidget* parent, bool remindersOn, bool maintenanceAvailable)>;

    // Opens the database at once; see databaseOpen().
    explicit TForm3(Setup setup, QWidget* owner = nullptr);
    ~TForm3() override;

    // False when the database could not be opened (the user was told); the
    // program then ends.
    bool databaseOpen() const { return databaseOpen_; }
    store::Database& database() { return *database_; }

    // wnd.dat: the window's bounds and the right page's width.
    shell::WindowPlacement placement() const;
    // Takes a usable placement; anything else leaves the window as it is.
    void applyPlacement(const shell::WindowPlacement& placement);

    // With a tray, closing and minimising hide the window there; without
    // one Close ends the program and Minimise minimises.
    void setHidesOnClose(bool hides) { hidesOnClose_ = hides; }
    // The tray's way back: saves the pane's record first.
    void showFromTray();
    // "Hide On Startup": the first showing sends the window to the tray.
    void setHideOnFirstShow(bool hide) { hideOnFirstShow_ = hide; }
    // How the maintenance reminder asks the user (TReminderDlg by default).
    void setReminderPresenter(ReminderPresenter presenter) { reminderPresenter_ = std::move(presenter); }
    // Today as a day number (the clock by default).
    void setClock(std::function<double()> now) { now_ = std::move(now); }

    // Saves the record in the pane on behalf of another command (a dialog,
    // closing); a new record is then shown as the record it became. False
    // when the user refused and the command must not run.
    bool LeaveRecord();
    // LeaveRecord where nobody can be asked (the program is made to end):
    // a date typed only in part goes back to its value before the edit, a
    // record that cannot be written goes whole into the log; no message.
    bool LeaveRecordUnattended();
    // Validates and writes the pane's record; false when the user chose to
    // stay on it.
    bool SaveRecord();
    // Shows the record table's current record (or a new, empty one) in the
    // pane; the page list calls it for every record it shows.
    void LoadRecord(bool newRecord);
    // Re-opens the database view: caption, letter tabs. False on failure.
    bool OpenDatabaseView();
    void ApplyViewSettings();
    void LayoutWindow();
    // Gives the record pane's fields the fonts of the settings.
    void ApplyFonts();
    // Loads another database (after the load dialog's OK). The one already
    // open is left alone; when the other one cannot be opened, the one
    // open before comes back.
    void LoadDatabase(const QString& databaseDir, const QString& fileName);

    // Every lookup field reads its list again.
    void ReloadLookupLists();
    // Record field n's lookup list: its number (1 to 5) and file name; 0
    // and "" for a field without one.
    struct LookupQuery {
        int number = 0;
        QString source;
    };
    LookupQuery lookupQuery(int field) const;
    // The entries of record field n's lookup list in list order (none for
    // other fields): the choices the field filter offers.
    QStringList lookupEntries(int field) const;

    // The letter-tabs setting (the page list also needs a text sort).
    bool LetterTabsActive() const { return options_.noLetterTabs == 0; }
    // 0 for "A"; the letter the page list starts from.
    int CurrentLetter() const { return currentLetter_; }
    bool speedBarsCompact() const { return speedBarsCompact_; }
    bool navigationCompact() const { return navigationCompact_; }
    QAction* action(const char* name) const;
    QMenu* windowMenu() const { return PopupMenu2; }
    // The page list; null while no database is open.
    mainwindow::TBookView* bookView() const { return bookView_.get(); }
    mainwindow::TRecordPane* recordPane() const { return recordPane_; }
    // Another user holds the pane's record: it is shown read-only.
    bool recordInUse() const { return inUse_; }
    // Read-only for the user's access rights (a public database, the user's
    // public rights "Read Only"), or because its files cannot be written.
    bool databaseReadOnly() const { return readOnly_ || (database_ && database_->readOnly()); }
    bool copyBufferFilled() const { return copyBuffer_ && copyBuffer_->filled(); }
    // The record buttons' menu (for the row given) and the pane's menu,
    // filled as when they open.
    QMenu* recordMenu(int row);
    QMenu* paneMenu();
    QMenu* templateMenu() const { return TemplateRMenu; }
    // The templates offered for new records (the template button's list).
    QMenu* newRecordTemplateMenu();
    // Capture Web Page into a new record (B_RCapture, Alt+W, the tray);
    // only while B_RCapture is enabled.
    void B_RCaptureClick();
    // The quick access sites (the tray lists them too).
    browser::QuickAccessSites* quickAccess() const { return quickAccess_; }

    filter::TFilterList& filterList() { return *filter_; }
    mainwindow::TSortButton* sortButton() const { return SortButton1; }

    // Apply the sort: a new order drops the filter; the list goes to
    // letter "A". False when the order could not be applied (the user was
    // told; the previous order, filter and button stay).
    bool applySort(const store::SortOrder& sort);
    // Apply the filter state (0 off, 1 normal, 2 reversed) without marking
    // again; on failure state, index and button stay as they were.
    bool applyFilterState(int state);
    // Marks every record with the filter, then shows the normal filter (or
    // no filter when the marking failed).
    void applyFilter();

signals:
    // Exit was chosen (or Close without a tray): the program ends.
    void exitRequested();
    // The list's order changed (a new sort was applied): a walk through
    // the list must start afresh.
    void sortApplied();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void buildLeftPage();
    void buildLetterBar();
    void buildRightPage();
    void buildSpeedBars();
    void buildMenus();
    void buildWindowMenu();
    QAction* addCommand(QMenu* menu, const QString& caption, const char* name, void (TForm3::*handler)() = nullptr);
    QPushButton* addSpeedButton(QFrame* bar, const char* name, const QString& caption, const char* actionName,
                                int icon);

    // Keyboard
    bool handleKey(const QKeyEvent& key, bool act);
    void runKeyCommand(const mainwindow::KeyAction& action);
    void clickIfEnabled(QAbstractButton* button);
    void triggerIfEnabled(const char* actionName);

    // Layout
    QSize clientSize() const;
    void PlaceBlocks();
    void layoutSpeedBars();
    void setSpeedBarsCompact(bool compact);
    void layoutLeftPage();
    void layoutNavigationBar();
    void layoutRightPage();
    struct PaneControls {
        std::vector<QWidget*> fields;
        std::vector<QWidget*> labels; // nullptr where a field has none
        std::vector<mainwindow::layout::PaneField> boxes;
        void place() const;
    };
    // The fields' boxes as the growth rules leave them, unclamped so that
    // growing the page again brings back the design; what is shown of them
    // is placePaneFields's business.
    std::vector<mainwindow::layout::PaneField>& paneBoxes();
    void placePaneFields();
    PaneControls paneControls() const;
    void growPaneFields();
    void layoutLetterBar();
    void startBookView();
    void KavrelHeader1HChange();
    // A click on a column's caption sorts the list by that column.
    void KavrelHeader1ColumnClick(int field);
    // The record table afresh on the list's new order, showing its first
    // record.
    void ReopenRecordTable();
    // The sort button shows the sort and the filter state in force.
    void UpdateSortButton();
    // Sort and filter commands (main_window_sort.cpp).
    void buildSortButton();
    void sortChosen(const store::SortOrder& sort);
    void SortButton1Click();
    void B_FilterClick();
    void SortButton1FilterMenuClick(int state);
    void SortButton1QuickFilter(const QString& fileName);
    void popupSortMenu(int part);
    void filterDateOrderChosen(int order);
    void focusPageList();
    mainwindow::sort_rules::SortFields sortFields() const;
    void scrollLetterBar(int direction);
    void SplitterDropped(int canvasX);
    void showSpeedBars(bool show);
    void showMenuBar(bool show);

    // Record pane (Unit3Record.cpp)
    void buildRecordPane();
    void buildRecordMenus();
    bool leaveForMove();
    void showFieldsOf(dbase::Table& table);
    void UpdateStatus();
    void UpdateEnabledStates();
    void updatePasteCommands();
    mainwindow::pane::PaneState paneState() const;
    void B_NewClick();
    void B_RUndoClick();
    void B_RDeleteClick();
    void deletePaneRecord();
    void B_RCopyClick();
    void B_RPasteClick();
    void B_RSynchroClick();
    void Deleterecord1Click(int row);
    void CopyRecord1Click(int row);
    void PasteRecord1Click(int row);
    void correctPositionAfterPaste();
    void PopupMenu1Popup(int row);
    void PopupMenu3Popup();
    void fillFieldMenu(QMenu* menu, const store::RecordValues& values);
    void Font1Click();
    void requestFieldFont(QWidget* field);
    // "Edit List..." of the lookup menu opened on field; over owner (the
    // maintenance window) when given, else over the main window.
    void EditList1Click(QWidget* field, QWidget* owner = nullptr);
    void TemplateBtnClick();
    void rebuildTemplateMenus();
    void replaceWithTemplate(const QString& name);
    void SaveToTemplate1Click();
    void loadDateFormats();
    void applyDateFormats();
    // False, with "Invalid Date!" and the focus in it, when a date field
    // holds a date typed only in part.
    bool datesValid();
    // The text controls take no more bytes than the open table's columns.
    void applyTextLimits();
    void dateFormatChosen(int dateIndex, int code);
    bool handlePaneTab(const QKeyEvent& key);

    // Browser link (main_window_browser.cpp)
    void buildBrowserCommands();
    void setUpBrowser(browser::TBrowser& browser) const;
    void captureIntoField(int field);
    void R0BtnClick();
    void R1BtnClick();
    void B_RGoClick();
    void Go1Click(int row);
    void IntoNewRecord1Click();
    void IntoCurrentRecord1Click(int row);
    void showCapturedRecord(std::uint32_t recno);
    void SponsorBtnClick();

    // Commands
    void B_ExportClick();
    void B_ImportClick();
    void B_MaintenanceClick();
    void LoadDatabase1Click();
    void Password1Click();
    // The database view without the close request on failure.
    bool showDatabase();
    void updateCaption();
    void TabSet1Click(int tab);
    void B_ExitClick();
    void Help2Click();
    void DisplayHints1Click();
    void B_AboutClick();
    // Where every command that opened a dialog leaves the focus.
    void focusSelectedRecord();
    void PopupMenu2Popup();
    void A_BtnClick(int letter);
    void setMenusMode(int mode);
    void setSpeedBarLocation(int location);
    void setLetterTabs(bool enabled);
    void setLetterLocation(int location);
    void setHints(int hide);
    void setDeleteMode(int mode);

    // Find and Replace (main_window_search.cpp)
    void B_SearchClick();
    void Replace1Click();
    // Before another database is loaded: the windows work on this one.
    void closeSearchWindows();
    std::map<int, QString> datePatternsByColumn() const;
    bool findBeforeFind(bool forward);
    bool findRangeEnd(bool forward);
    void findFound();
    void findNotFound();
    bool findBeforeFindNext();
    bool findBeforeFindAll();
    void findAfterFindAll();
    std::optional<store::FilterState> replaceBefore();
    void replaceAfter();

    // Showing and closing
    void showRecordAfresh();
    bool runCloseSequence();
    void runReminder();

    Setup setup_;
    shell::UserOptions& options_;
    std::unique_ptr<shell::Accounts> ownAccounts_;
    shell::Accounts& accounts_;
    // Decided by the user's rights for every database opened.
    bool readOnly_ = false;
    // The filter marks the records the database posts: it goes after it.
    std::unique_ptr<filter::TFilterList> ownFilter_;
    filter::TFilterList* filter_ = nullptr;
    std::unique_ptr<store::Database> database_;
    std::unique_ptr<mainwindow::TBookView> bookView_;
    bool databaseOpen_ = false;
    bool hidesOnClose_ = true;
    bool hideOnFirstShow_ = false;
    bool shownBefore_ = false;
    bool closing_ = false;
    ReminderPresenter reminderPresenter_;
    std::function<double()> now_;
    // Maintenance runs because the reminder's "&GoTo Maintenance" asked.
    bool maintenanceFromReminder_ = false;

    bool LayoutSuspended = true;
    int currentLetter_ = 0;
    bool speedBarsCompact_ = false;
    bool navigationCompact_ = false;
    bool menuShown_ = true;
    QSize lastRightPageSize_{-1, -1};
    std::vector<mainwindow::layout::PaneField> paneBoxes_;
    // The right page's width the user chose (design, splitter, placement):
    // a narrow window takes from it, a wider one gives it back.
    int wantedRightPageWidth_ = 0;
    int letterButtonHeight_ = 0;

    QWidget* client_ = nullptr;
    QFrame* Panel1 = nullptr;
    mainwindow::TSortButton* SortButton1 = nullptr;
    mainwindow::TKavrelHeader* KavrelHeader1 = nullptr;
    QWidget* PageList = nullptr;
    QFrame* Panel6 = nullptr;
    std::vector<QPushButton*> navigationButtons_; // B_First, B_PgUp, B_PgDn, B_Last
    QPushButton* SponsorBtn = nullptr;
    QFrame* Panel7 = nullptr;
    QFrame* Panel9 = nullptr;
    QFrame* Panel5 = nullptr;
    QFrame* Panel8 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    std::vector<mainwindow::TColorButton*> letterButtons_;
    QFrame* PgRight = nullptr;
    QLabel* RStatus = nullptr;
    QFrame* Panel10 = nullptr;
    QPushButton* TemplateBtn = nullptr;
    // The record template New starts from (the button shows it).
    QString newRecordTemplate_ = QLatin1String(store::BlankTemplateName);
    QMenu* TemplateRMenu = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QMenu* PopupMenu3 = nullptr;
    // The replace-with-template submenus of TemplateRMenu and PopupMenu3.
    std::vector<QMenu*> replaceMenus_;
    int menuRow_ = -1; // the record button PopupMenu1 was opened for
    mainwindow::TRecordPane* recordPane_ = nullptr;
    bool inUse_ = false;
    bool RecordSaved = false;
    bool unattended_ = false; // saving where nobody can be asked
    std::unique_ptr<store::CopyBuffer> copyBuffer_;
    std::unique_ptr<mainwindow::BuildProgressWindow> buildProgress_;
    store::TRecordTemplateList templateNames_;
    std::vector<shell::DateFormat> dateFormats_;
    QStackedWidget* Notebook1 = nullptr;
    QTabBar* TabSet2 = nullptr;
    QFrame* Panel2 = nullptr;
    std::vector<QPushButton*> recordBarButtons_;
    QPushButton* B_Prev = nullptr;
    QPushButton* B_Next = nullptr;
    QLabel* PgR_Lbl = nullptr;
    QLabel* Perc_Lbl = nullptr;
    QFrame* Panel3 = nullptr;
    QFrame* Panel4 = nullptr;
    QTabBar* TabSet1 = nullptr;
    TSplitControl* Splitter = nullptr;
    // Each speed bar's buttons in tab order with their captions.
    struct SpeedButton {
        QPushButton* button;
        QString caption;
    };
    std::vector<SpeedButton> standardButtons_;
    std::vector<SpeedButton> advancedButtons_;
    std::map<QString, QAction*> actions_;
    QMenu* PopupMenu2 = nullptr;
    browser::QuickAccessSites* quickAccess_ = nullptr;
    QMenu* PopupMenu5 = nullptr;
    QPointer<search::TFindDlg> findDlg_;
    QPointer<search::TReplaceDlg> replaceDlg_;
    std::unique_ptr<search::FoundField> foundField_;
    // The letter range the last Find or match was in.
    char findLetter_ = 'A';
    // A non-stop search or a replacement passed its save of the pane's
    // record: afterwards the view is rebuilt.
    bool searchRunning_ = false;
};
