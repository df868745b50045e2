/*
 * Creates OK and Cancel as children of the dialog, wired to accept and reject; the row layout
 * comes back without a parent, so the caller must add it to a layout that takes ownership of it.
 */
#include "shell/dialog_buttons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace shell {

OkCancelButtons okCancelButtons(QDialog* dialog)
{
    OkCancelButtons buttons;
    buttons.ok = new QPushButton(QStringLiteral("&OK"), dialog);
    buttons.ok->setObjectName(QStringLiteral("OKBtn"));
    buttons.ok->setDefault(true);
    buttons.cancel = new QPushButton(QStringLiteral("&Cancel"), dialog);
    buttons.cancel->setObjectName(QStringLiteral("CancelBtn"));
    QObject::connect(buttons.ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(buttons.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    buttons.row = new QHBoxLayout;
    buttons.row->addStretch();
    buttons.row->addWidget(buttons.ok);
    buttons.row->addWidget(buttons.cancel);
    return buttons;
}

} // namespace shell
