#include "mainwindow/build_progress.h"

#include "shell/percent.h"

#include <dbase/table.h>

#include <QCoreApplication>
#include <QWidget>

namespace mainwindow {

namespace {
// Pending window messages run this often while the build holds the thread:
// enough to repaint, little enough to cost the build nothing.
constexpr qint64 kEventsEveryMs = 40;
} // namespace

BuildProgressWindow::BuildProgressWindow(QWidget* parent) : parent_(parent) {}

BuildProgressWindow::~BuildProgressWindow() = default;

qint64 BuildProgressWindow::positionOf(const dbase::BuildProgress& progress)
{
    const double share = progress.total == 0 ? 1.0 : double(progress.done) / double(progress.total);
    if (progress.stage == dbase::BuildProgress::Stage::ReadingRecords)
        return qint64(share * kReadingSteps);
    return kReadingSteps + qint64(share * (kSteps - kReadingSteps));
}

void BuildProgressWindow::report(const dbase::BuildProgress& progress)
{
    if (!window_) {
        window_ = std::make_unique<shell::TPercentDlg>(QString::fromLatin1(SortProgressCaption), parent_.data());
        window_->setTotal(kSteps);
        sinceEvents_.invalidate();
    }
    window_->setPosition(positionOf(progress));
    if (!sinceEvents_.isValid() || sinceEvents_.elapsed() >= kEventsEveryMs) {
        // The user's input waits until the sort is done; paints do not.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        sinceEvents_.start();
    }
}

void BuildProgressWindow::close() { window_.reset(); }

} // namespace mainwindow
