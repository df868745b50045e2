#pragma once
// "Database Maintenance": the window over the maintenance operations of
// store/maintenance.h. It asks, shows the progress and the outcome; the
// operations themselves run without it. The main window saves the pane's
// record and closes the record table before it opens, and afterwards
// reloads what the three flags say changed.

#include "store/database.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

namespace store {

struct MaintenanceResult;
struct DeleteDlgTexts;

inline constexpr int MaintenanceHelpTopic = 28;
inline constexpr int BackupHelpTopic = 123;
inline constexpr const char* ExclusiveUseText =
    "Function Failed!\rDatabase may be used by someone else - this function requires Exclusive Database Use.";

struct MaintenanceSetup {
    Database* database = nullptr;
    // The database is read-only for the user: only "&Close" works.
    bool readOnly = false;
    // Opened from the reminder: the ">>" labels point at the recommended
    // buttons.
    bool fromReminder = false;
    // The security check after a "YES"; none passes.
    std::function<bool(QWidget* parent)> securityCheck;
    // Opens "Edit Lists".
    std::function<void(QWidget* parent)> editLists;
    // A backup succeeded; a reindex or pack did.
    std::function<void()> backedUp;
    std::function<void()> packed;
};

class TMntnDlg : public QDialog {
    Q_OBJECT
public:
    explicit TMntnDlg(MaintenanceSetup setup, QWidget* parent = nullptr);

    // What the main window reloads afterwards.
    bool dataTouched() const { return dataTouched_; }
    bool sortReset() const { return sortReset_; }
    bool listsChanged() const { return listsChanged_; }

private:
    void Button1Click(); // reindex
    void Button2Click(); // delete indexes
    void Button3Click(); // pack
    void Button4Click(); // delete all records
    void Button5Click(); // repair
    void Button6Click(); // backup
    void Button7Click(); // restore
    void Button8Click(); // edit lists
    void Button9Click(); // delete selected records

    QPushButton* addButton(const char* name, const QString& caption, const QString& hint, void (TMntnDlg::*handler)());
    // Runs the function with the hourglass and "&Close" disabled, restored
    // however it ends.
    void busy(const std::function<void()>& work);
    // The "YES" confirmation with this first line, then the security check.
    bool confirmedWithYes(const QString& question);
    bool confirmed(const QString& question);
    // Runs an operation on the data file with the list table closed (and
    // reopened on its order afterwards).
    MaintenanceResult withListClosed(const std::function<MaintenanceResult()>& operation);
    // An exclusive function on the data file: the exclusive-use error when
    // refused; true (data touched) when done.
    bool runOnDataFile(MaintenanceResult (*operation)(const std::string&));
    // Reindex or pack: the data file, then the catalog; the reminder dates.
    void reindexOrPack(MaintenanceResult (*operation)(const std::string&));
    // Packs the catalog with the program's own handle on it closed; others
    // using it leave it as it is.
    void packCatalog();
    MaintenanceResult withProgress(const QString& caption,
                                   const std::function<MaintenanceResult(const std::function<void(std::uint64_t, std::uint64_t)>&)>& operation);
    // The list files that were not copied, as a line for the message.
    static QString listsLine(const MaintenanceResult& result);

    MaintenanceSetup setup_;
    QPushButton* OKBtn;
    std::vector<QPushButton*> functionButtons_;
    bool dataTouched_ = false;
    bool sortReset_ = false;
    bool listsChanged_ = false;
};

} // namespace store
