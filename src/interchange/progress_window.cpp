/*
 * Drives a TPercentDlg from the Progress calls of an export or import. The constructor opens it
 * with a total of 0, and for an import it hides the bar and shows a record counter instead.
 * started sets the bar's total and rangeEntered puts the letter in the caption. advanced moves the
 * bar on every call, but due() throttles label updates and event processing.
 */
#include "interchange/progress_window.h"

#include <shell/percent.h>

#include <QCoreApplication>

namespace interchange {

ProgressWindow::ProgressWindow(Kind kind, QWidget* parent)
    : kind_(kind),
      window_(std::make_unique<shell::TPercentDlg>(
          QLatin1String(kind == Kind::Export ? ExportingCaption : ImportingCaption), parent))
{
    // The total stays 0 until started gives the record count.
    window_->setTotal(0);
    if (kind_ == Kind::Import) {
        window_->setBarVisible(false);
        window_->setLabelText(QLatin1String(RecordCounterText));
    }
    sinceRefresh_.start();
    // An immediate processEvents lets the window appear before the work starts.
    refresh();
}

ProgressWindow::~ProgressWindow() = default;

bool ProgressWindow::due()
{
    if (sinceRefresh_.elapsed() < RefreshMilliseconds)
        return false;
    // The timer restarts only when an update is due, so updates come at most every
    // RefreshMilliseconds.
    sinceRefresh_.restart();
    return true;
}

void ProgressWindow::refresh()
{
    QCoreApplication::processEvents();
}

void ProgressWindow::started(std::uint64_t total)
{
    window_->setTotal(qint64(total));
    window_->setPosition(0);
    refresh();
}

void ProgressWindow::rangeEntered(const std::string& label)
{
    QString caption = QLatin1String(kind_ == Kind::Export ? ExportingCaption : ImportingCaption);
    if (!label.empty())
        caption += QStringLiteral(" (") + QString::fromStdString(label) + u')';
    window_->setWindowTitle(caption);
}

void ProgressWindow::advanced(std::uint64_t done)
{
    // The bar's position is set on every call, but pending messages, which include repaints, only
    // run when due.
    if (kind_ == Kind::Export)
        window_->setPosition(qint64(done));
    if (!due())
        return;
    if (kind_ == Kind::Import)
        window_->setLabelText(QLatin1String(RecordCounterText) + QString::number(done));
    refresh();
}

} // namespace interchange
