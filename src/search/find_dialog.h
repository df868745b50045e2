#pragma once
// "Search": the modeless window that finds a text in one field or in all
// fields of the records, walking from match to match (Find, Find Next,
// Find Previous) or marking every match in one pass (non-stop mode),
// which then becomes the main window's filter. The window works on the
// list table; the main window shows what it finds through the callbacks.

#include "search/field_search.h"
#include "search/find_walk.h"
#include "search/window_run.h"

#include <QDialog>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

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

inline constexpr int FindHelpTopic = 21;
inline constexpr int MaxSearchTextBytes = 128;
inline constexpr const char* EnterTextText = "You have to enter Text!";
inline constexpr const char* TextNotFoundText = "Text Not Found!";
inline constexpr const char* FindReadOnlyText =
    "This database can only be read: the non-stop search cannot mark its records.";

// What the main window does for the window (each may be absent).
struct FindCallbacks {
    // A new Find in the direction (forward: true): saves the record in the
    // pane, goes to the first letter range, disables the main window.
    // False: nothing is searched.
    std::function<bool(bool forward)> OnBeforeFind;
    // The walk left the current range: true when none is left, false when
    // the list holds the next range with records.
    std::function<bool(bool forward)> OnRangeEnd;
    std::function<void()> OnFound;
    std::function<void()> OnNotFound;
    // Before Find Next or Find Previous after a match.
    std::function<bool()> OnBeforeFindNext;
    // Before and after a non-stop search (after also when before refused).
    std::function<bool()> OnBeforeFindAll;
    std::function<void()> OnAfterFindAll;
};

class TFindDlg : public QDialog {
    Q_OBJECT
public:
    // Settings kept from one window to the next while the program runs.
    struct Remembered {
        QString lastText;
        QStringList history; // most recent first
        int fieldIndex = 0;
        int startFrom = 0;
        bool skipMemos = false;
    };
    static Remembered& remembered();

    TFindDlg(SearchSource source, QWidget* parent = nullptr);
    ~TFindDlg() override;

    void setCallbacks(FindCallbacks callbacks) { callbacks_ = std::move(callbacks); }

    // The letter of the current letter range (none: no letter tabs).
    void setCurrentLetter(std::optional<char> letter);
    std::optional<char> currentLetter() const { return letter_; }
    // Where the walk stands in the current range, from 0.
    std::int64_t recordPosition() const;
    // The column of the last match, and where a memo match lies.
    int matchedColumn() const;
    std::optional<MemoMatch> memoMatch() const;
    bool nonStop() const { return nonStop_; }
    // Matches of the last non-stop search.
    std::uint64_t foundCount() const { return foundCount_; }
    bool running() const { return run_.running; }
    // The list's order changed: the last match is gone.
    void forgetLastMatch();

    void BitBtn1Click(); // Find
    void BitBtn2Click(); // Find Next
    void BitBtn3Click(); // Find Previous
    void BitBtn4Click(); // Stop
    void OKBtnClick();   // Close

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void Edit1Change();
    void ComboBox1Change();
    void CheckBox1Click();
    void CheckBox2Click();
    int chosenColumn() const;
    void prepareSearch();
    // Runs a walk in the direction; the answer says how it ended.
    WalkResult runWalk(bool forward);
    void notFound(bool forward);
    void findAll();
    bool keepGoing();
    // Every control a run disables.
    std::vector<QWidget*> controls() const;
    void showPosition(std::int64_t position, bool now);
    void closeReplaceWindow();
    // The main window's callbacks disable it and its windows: this one
    // must stay usable (Stop).
    void stayEnabled();
    void storeSettings();

    SearchSource source_;
    FindCallbacks callbacks_;
    std::unique_ptr<FieldSearch> search_;
    std::unique_ptr<FindWalk> walk_;
    std::optional<char> letter_;
    bool nonStop_ = false;
    RunState run_;
    std::uint64_t foundCount_ = 0;
    EventPacer pacer_;

    QComboBox* ComboBox1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    shell::TRadioGroup* RadioGroup1 = nullptr;
    QComboBox* Edit1 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QPushButton* BitBtn5 = nullptr;
    QPushButton* OKBtn = nullptr;
};

} // namespace search
