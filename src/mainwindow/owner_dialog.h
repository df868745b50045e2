#pragma once
// The hidden owner of the main window. Its first activation shows the main
// window and checks how the previous run ended.

#include <QDialog>
#include <memory>

namespace shell {
class FileLock;
}

class TMainDlg : public QDialog {
    Q_OBJECT
public:
    // The help on the warning that the last run did not end normally.
    static constexpr int CrashHelpTopic = 123;

    explicit TMainDlg(QString shutdownMarkerPath, QWidget* parent = nullptr);
    ~TMainDlg() override;

    // Shows the main window, warns once when the previous run did not end
    // normally, then marks this run as running. While another copy of the
    // program runs for the same user, the marker is that copy's: its
    // "running" is no sign of a crash, and this copy leaves the marker alone.
    void activate(QWidget* mainWindow);
    // Marks a normal end (only the copy that owns the marker).
    void markNormalEnd();

    // The lock a running copy holds beside the marker ("shut.lck").
    static QString runLockPath(const QString& shutdownMarkerPath);

private:
    QString markerPath_;
    std::unique_ptr<shell::FileLock> runLock_;
    bool ownsMarker_ = false;
};
