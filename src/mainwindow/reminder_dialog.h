#pragma once
// The maintenance reminder shown at close when a backup or a reindex/pack
// is overdue.

#include <QDialog>

class QCheckBox;

class TReminderDlg : public QDialog {
    Q_OBJECT
public:
    // doNotDisplay: the box's initial state (ticked when reminders are off).
    // "&GoTo Maintenance" is offered only when maintenance can be run.
    TReminderDlg(bool doNotDisplay, bool maintenanceAvailable, QWidget* parent = nullptr);

    // After either button: whether reminders stay on (the box is clear).
    bool remindersOn() const { return remindersOn_; }
    // "&GoTo Maintenance" was pressed.
    bool maintenanceRequested() const { return maintenanceRequested_; }

private:
    void finishWith(bool maintenance);

    QCheckBox* CheckBox1 = nullptr;
    bool remindersOn_ = true;
    bool maintenanceRequested_ = false;
};
