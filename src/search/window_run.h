#pragma once
// What the Search and Replace windows share: where their fields come
// from, their buttons, and how a search or a replacement runs in the
// user-interface thread, letting events run between records so that Stop
// can be pressed.

#include <QString>
#include <QStringList>
#include <QStyle>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QPushButton;
class QWidget;

namespace filter {
class TFilterList;
}
namespace store {
class Database;
}

namespace search {

// Where a window's fields come from: the database and its list table, the
// filter whose evaluation switch a run turns off, the 17 field labels and
// each date column's pattern (asked at every run: it may change).
struct SearchSource {
    store::Database* database = nullptr;
    filter::TFilterList* filter = nullptr;
    QStringList labels;
    std::function<std::map<int, QString>()> datePatterns;
};

// A button with an icon, caption and hint that Enter does not press by
// accident (only the window's default button takes Enter).
QPushButton* newWindowButton(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                             QStyle::StandardPixmap icon);

// Lets pending events run at least every few milliseconds, never more
// often: a record costs microseconds, an event pass far more.
class EventPacer {
public:
    // The next check lets events run: Stop is answered at the first record.
    void restart();
    // Whether events are due now.
    bool due() const;
    // Lets the events run when they are due.
    void letEventsRun();

private:
    qint64 last_ = 0;
};

// Whether a window's run is going, and whether Stop, Escape, closing the
// window or the end of the program asked it to stop.
struct RunState {
    bool running = false;
    bool stopRequested = false;

    // During a run, closing the window (Escape, Close) stops the run
    // instead and the window stays: true then.
    bool stopInsteadOfClosing();
};

// While a run lasts: running is true, the controls disabled (each gets its
// state back), Stop enabled and focused, the hourglass up, and the run
// known to an end of the program asked for meanwhile, which asks the run
// to stop (as Stop does) and waits for it to end.
class RunningControls {
public:
    RunningControls(std::vector<QWidget*> controls, QPushButton* stop, RunState& run);
    ~RunningControls();
    RunningControls(const RunningControls&) = delete;
    RunningControls& operator=(const RunningControls&) = delete;

private:
    struct Held;
    std::vector<std::pair<QWidget*, bool>> states_;
    QPushButton* stop_;
    RunState& run_;
    std::unique_ptr<Held> held_;
};

} // namespace search
