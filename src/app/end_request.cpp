#include "app/end_request.h"

#include <shell/running_work.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace app {
namespace {

// A dialog that reopens itself for ever must not keep the program alive:
// after this many rounds the end runs anyway.
constexpr int MostWaits = 300;
constexpr int WaitMilliseconds = 10;

// Closes the innermost thing that waits for the user; false when none does.
bool closeWhatWaits()
{
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        return true;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
    return true;
}

} // namespace

EndRequest::EndRequest(std::function<void()> end, QObject* parent) : QObject(parent), end_(std::move(end)) {}

void EndRequest::request()
{
    if (requested_)
        return;
    requested_ = true;
    // Not from here: a signal's notifier may run inside a dialog's loop.
    QTimer::singleShot(0, this, &EndRequest::tryToEnd);
}

void EndRequest::tryToEnd()
{
    // A search or a replacement in progress stops first (a replacement
    // cleans up after itself); the end waits for it however long that
    // takes.
    if (shell::RunningWork::anyRunning()) {
        shell::RunningWork::stopAll();
        QTimer::singleShot(WaitMilliseconds, this, &EndRequest::tryToEnd);
        return;
    }
    // What was closed returns from its loop first; the end follows.
    if (waits_ < MostWaits && closeWhatWaits()) {
        ++waits_;
        QTimer::singleShot(WaitMilliseconds, this, &EndRequest::tryToEnd);
        return;
    }
    end_();
}

} // namespace app
