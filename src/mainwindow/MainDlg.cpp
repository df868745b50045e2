/*
 * A small disabled dialog, placed above the screen's top edge, that owns the main window.
 * activate() shows the main window. If the marker left by the previous run says it did not end
 * normally, it beeps and warns. Only then does it mark this run as started; markNormalEnd()
 * records a clean end in the same marker.
 */
#include "mainwindow/MainDlg.h"

#include <platform/services.h>
#include <shell/user_files.h>

namespace {
constexpr int CrashHelpTopic = 123;
}

TMainDlg::TMainDlg(QString shutdownMarkerPath, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), markerPath_(std::move(shutdownMarkerPath))
{
    setObjectName(QStringLiteral("MainDlg"));
    setWindowTitle(QStringLiteral("Kavrel"));
    setFixedSize(131, 32);
    move(0, -100);
    setEnabled(false);
}

void TMainDlg::activate(QWidget* mainWindow)
{
    if (mainWindow)
        mainWindow->show();
    if (!shell::previousRunEndedNormally(markerPath_)) {
        platform::beeper().beep();
        platform::messages().show({platform::MessageKind::Warning,
                                   QStringLiteral("Kavrel Netkessel was not Closed normally!\rIt is STRONGLY "
                                                  "recommended that you Restore the last used database from your "
                                                  "backup. For more information click on Help."),
                                   platform::MessageButtons::OkHelp, CrashHelpTopic},
                                  mainWindow);
    }
    // Marking comes after the check, since marking first would hide how the previous run ended.
    shell::markRunStarted(markerPath_);
}

void TMainDlg::markNormalEnd() { shell::markRunEnded(markerPath_); }
