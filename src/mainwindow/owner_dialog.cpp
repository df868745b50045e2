/*
 * Gives one copy of the program the shutdown marker. activate takes a file lock beside the marker,
 * and only when it gets the lock does it check how the previous run ended, warn if that end was
 * not normal, and mark this run started. markNormalEnd writes the end mark and releases the lock.
 * The ownsMarker_ flag gates both methods, so a copy without the lock never touches the marker.
 * The dialog itself is small, fixed-size and disabled.
 */
#include "mainwindow/owner_dialog.h"

#include <platform/services.h>
#include <shell/file_lock.h>
#include <shell/user_files.h>

#include <QDir>
#include <QFileInfo>

TMainDlg::TMainDlg(QString shutdownMarkerPath, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), markerPath_(std::move(shutdownMarkerPath))
{
    setObjectName(QStringLiteral("MainDlg"));
    setWindowTitle(QStringLiteral("Kavrel"));
    setFixedSize(131, 32);
    // At y -100 the 32-pixel-high window sits wholly above the top edge.
    move(0, -100);
    setEnabled(false);
}

TMainDlg::~TMainDlg() = default;

QString TMainDlg::runLockPath(const QString& shutdownMarkerPath)
{
    // The lock file lives in the marker's own directory, under shell::runLockFileName.
    return QFileInfo(shutdownMarkerPath).dir().filePath(QLatin1String(shell::runLockFileName));
}

void TMainDlg::activate(QWidget* mainWindow)
{
    if (mainWindow)
        mainWindow->show();
    runLock_ = std::make_unique<shell::FileLock>(runLockPath(markerPath_));
    ownsMarker_ = runLock_->acquired();
    if (!ownsMarker_)
        return;
    if (!shell::previousRunEndedNormally(markerPath_)) {
        platform::beeper().beep();
        platform::messages().show({platform::MessageKind::Warning,
                                   QStringLiteral("Kavrel Netkessel was not Closed normally!\rIt is STRONGLY "
                                                  "recommended that you Restore the last used database from your "
                                                  "backup. For more information click on Help."),
                                   platform::MessageButtons::OkHelp, CrashHelpTopic},
                                  mainWindow);
        // The program may have been ended while the warning waited; the
        // end it marked stands.
        if (!ownsMarker_)
            return;
    }
    shell::markRunStarted(markerPath_);
}

void TMainDlg::markNormalEnd()
{
    if (!ownsMarker_)
        return;
    shell::markRunEnded(markerPath_);
    // The lock is released only after the end mark is written, and the cleared flag makes a second
    // call do nothing.
    runLock_->release();
    ownsMarker_ = false;
}
