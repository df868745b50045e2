#pragma once
// The hidden owner of the main window. Its first activation shows the main
// window and checks how the previous run ended.

#include <QDialog>

class TMainDlg : public QDialog {
    Q_OBJECT
public:
    explicit TMainDlg(QString shutdownMarkerPath, QWidget* parent = nullptr);

    // Shows the main window, warns once when the previous run did not end
    // normally, then marks this run as running.
    void activate(QWidget* mainWindow);
    // Marks a normal end.
    void markNormalEnd();

private:
    QString markerPath_;
};
