/*
 * Gives long searches and replaces a way to keep the window responsive and stoppable. EventPacer
 * lets pending events run at most once every 5 ms. RunningControls, for as long as it exists,
 * disables the given controls, enables Stop, and holds an hourglass cursor and a running-work
 * entry whose stop request sets RunState.stopRequested. Its destructor restores each control's
 * earlier enabled state.
 */
#include "search/window_run.h"

#include <platform/services.h>
#include <shell/running_work.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <memory>

namespace search {

namespace {

constexpr qint64 EventsEveryMs = 5;

qint64 now()
{
    // The clock starts at the first call, and every pacer shares it.
    static const QElapsedTimer timer = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return timer.elapsed();
}

} // namespace

QPushButton* newWindowButton(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                             QStyle::StandardPixmap icon)
{
    auto* button = new QPushButton(parent->style()->standardIcon(icon), caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    button->setAutoDefault(false);
    return button;
}

// last_ is set back a full interval, so the next due() is true at once.
void EventPacer::restart() { last_ = now() - EventsEveryMs; }

bool EventPacer::due() const { return now() - last_ >= EventsEveryMs; }

void EventPacer::letEventsRun()
{
    if (!due())
        return;
    QCoreApplication::processEvents();
    last_ = now();
}

struct RunningControls::Held {
    explicit Held(std::function<void()> requestStop) : work(std::move(requestStop)) {}
    const platform::HourglassCursor hourglass;
    const shell::RunningWork work;
};

// While a run lasts, closing only asks it to stop; the return value tells the caller whether to
// keep the window open.
bool RunState::stopInsteadOfClosing()
{
    if (running)
        stopRequested = true;
    return running;
}

// The lambda holds run by reference, so the RunState must outlive these controls. Each control's
// enabled state is saved before it is disabled.
RunningControls::RunningControls(std::vector<QWidget*> controls, QPushButton* stop, RunState& run)
    : stop_(stop), run_(run), held_(std::make_unique<Held>([&run] { run.stopRequested = true; }))
{
    run_.stopRequested = false;
    run_.running = true;
    for (QWidget* control : controls) {
        states_.emplace_back(control, control->isEnabled());
        control->setEnabled(false);
    }
    stop_->setEnabled(true);
    stop_->setFocus();
}

// Controls get back the states saved at construction, not simply enabled.
RunningControls::~RunningControls()
{
    for (const auto& [control, enabled] : states_)
        control->setEnabled(enabled);
    stop_->setEnabled(false);
    run_.running = false;
}

} // namespace search
