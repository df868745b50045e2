/*
 * Builds the maintenance reminder dialog: a bold red message, a Do Not Display box with its
 * explanation, and GoTo Maintenance, Close and Help buttons. GoTo and Close both go through
 * finishWith, which records whether the box is clear and which button was pressed, then accepts
 * the dialog. The caller reads remindersOn and maintenanceRequested once the dialog has finished.
 * Help only shows the maintenance help topic and leaves the dialog open.
 */
#include "mainwindow/reminder_dialog.h"

#include <platform/services.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int MaintenanceHelpTopic = 28;
}

TReminderDlg::TReminderDlg(bool doNotDisplay, bool maintenanceAvailable, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ReminderDlg"));
    setWindowTitle(QStringLiteral("Reminder"));
    setProperty("HelpContext", MaintenanceHelpTopic);
    auto* layout = new QVBoxLayout(this);

    auto* message = new QLabel(this);
    message->setObjectName(QStringLiteral("Label1"));
    message->setText(QStringList{QStringLiteral("Protect your Data!"), QString(),
                                 QStringLiteral("We recommend that you BACKUP, REINDEX "),
                                 QStringLiteral("and PACK your database at least twice a month "),
                                 QStringLiteral("and every time you enter new data."), QString(),
                                 QStringLiteral("If you want to do it now, just click on GoTo "),
                                 QStringLiteral("Maintenance button.")}
                         .join(QLatin1Char('\n')));
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    message->setStyleSheet(QStringLiteral("color: red"));
    layout->addWidget(message);

    auto* boxRow = new QHBoxLayout;
    CheckBox1 = new QCheckBox(QStringLiteral("Do Not Display"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // Ticked when the caller passes reminders as off; finishWith turns the box's state back into
    // remindersOn by inverting it.
    CheckBox1->setChecked(doNotDisplay);
    auto* boxText =
        new QLabel(QStringLiteral("Check this box if you do not want to see this Reminder Window anymore."), this);
    boxText->setWordWrap(true);
    boxRow->addWidget(CheckBox1);
    boxRow->addWidget(boxText, 1);
    layout->addLayout(boxRow);

    auto* buttons = new QHBoxLayout;
    auto* goTo = new QPushButton(QStringLiteral("&GoTo Maintenance"), this);
    goTo->setObjectName(QStringLiteral("B_GoTo"));
    goTo->setToolTip(QStringLiteral("Backup or Pack your database Now"));
    // When maintenance cannot be run, the button is shown but disabled, so GoTo can never be the
    // way the dialog ends.
    goTo->setEnabled(maintenanceAvailable);
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("B_Close"));
    close->setToolTip(QStringLiteral("Close Reminder Window"));
    // Close is the default button, so pressing Enter ends the dialog without asking for
    // maintenance.
    close->setDefault(true);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    help->setObjectName(QStringLiteral("B_Help"));
    help->setToolTip(QStringLiteral("Display Help On Database Maintenance"));
    buttons->addWidget(goTo);
    buttons->addWidget(close);
    buttons->addWidget(help);
    layout->addLayout(buttons);

    connect(goTo, &QPushButton::clicked, this, [this] { finishWith(true); });
    connect(close, &QPushButton::clicked, this, [this] { finishWith(false); });
    connect(help, &QPushButton::clicked, this, [this] { platform::help().showTopic(MaintenanceHelpTopic, this); });
}

void TReminderDlg::finishWith(bool maintenance)
{
    // Both buttons accept the dialog, so its result code cannot tell them apart; only
    // maintenanceRequested can.
    remindersOn_ = !CheckBox1->isChecked();
    maintenanceRequested_ = maintenance;
    accept();
}
