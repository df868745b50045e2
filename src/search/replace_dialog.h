#pragma once
// "Replace": the modeless window that changes one field in many records
// at once (the whole field, a substring, or a counter), through the
// records the filter in force lets through. Created once and hidden on
// closing; every opening places it beside the main window and hands it
// the main window's two callbacks.

#include "search/replace_run.h"
#include "search/window_run.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace editors {
class TDateEdit;
}
namespace filter {
class TFilterList;
}
namespace shell {
class TRadioGroup;
}
namespace store {
class Database;
}

namespace search {

inline constexpr int ReplaceHelpTopic = 130;
inline constexpr const char* ReplaceWarningText =
    "This function is very Dangerous!\rMake sure you selected the desired set of records using a Filter. Click on "
    "Help for more information. Are you sure you want to use Replace function?";
inline constexpr const char* ReplaceOpenFailedText = "Could not open the database for Replace!";

struct ReplaceCallbacks {
    // Saves the record in the pane, disables the main window, puts the
    // list table on the pane's record and closes the record table. The
    // filter state in force; none when the request ends here.
    std::function<std::optional<store::FilterState>()> OnBeforeReplace;
    // After every request that passed the warning.
    std::function<void()> OnAfterReplace;
};

class TReplaceDlg : public QDialog {
    Q_OBJECT
public:
    explicit TReplaceDlg(SearchSource source, QWidget* parent = nullptr);
    ~TReplaceDlg() override;

    void setCallbacks(ReplaceCallbacks callbacks) { callbacks_ = std::move(callbacks); }
    bool running() const { return run_.running; }

    void BitBtn1Click(); // Replace
    void BitBtn2Click(); // Stop
    void OKBtnClick();   // Close

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void ComboBox1Change();
    void RadioGroup1Click();
    // The editors and captions the field and mode call for.
    void applyRules();
    void updateReplaceButton();
    int chosenColumn() const;
    ReplaceRequest request() const;
    bool keepGoing();
    void closeFindWindow();

    SearchSource source_;
    ReplaceCallbacks callbacks_;
    std::vector<int> columns_; // by item of ComboBox1
    RunState run_;
    EventPacer pacer_;

    QComboBox* ComboBox1 = nullptr;
    shell::TRadioGroup* RadioGroup1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    editors::TDateEdit* DateEdit1 = nullptr;
    shell::TRadioGroup* RadioGroup2 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
};

} // namespace search
