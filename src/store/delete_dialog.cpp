/*
 * Builds the confirmation dialog from the given texts: the question and prompt labels above a line
 * edit, a bold red warning below it, and OK and Cancel buttons wired to accept and reject. The
 * answer counts as confirmed only when the dialog was accepted and the edit holds exactly "YES".
 * Cancel, closing the window, or OK with "yes" or " YES" all give false. ask runs the dialog
 * modally on the stack and reads the answer after exec returns.
 */
#include "store/delete_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace store {

TDeleteDlg1::TDeleteDlg1(const DeleteDlgTexts& texts, QWidget* parent) : QDialog(parent), Edit1(new QLineEdit(this))
{
    setObjectName(QStringLiteral("TDeleteDlg1"));
    setWindowTitle(texts.caption);
    auto* layout = new QVBoxLayout(this);
    const auto addLabel = [this, layout](const QString& name, const QString& text) {
        auto* label = new QLabel(text, this);
        label->setObjectName(name);
        layout->addWidget(label);
        return label;
    };
    addLabel(QStringLiteral("Label1"), texts.question);
    addLabel(QStringLiteral("Label2"), texts.prompt);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    layout->addWidget(Edit1);
    QLabel* warning = addLabel(QStringLiteral("Label3"), texts.warning);
    warning->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    // OK is the default button, so Enter in the edit accepts the dialog, but confirmed still
    // checks the typed word.
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    Edit1->setFocus();
}

bool TDeleteDlg1::isConfirmation(const QString& typed) { return typed == QLatin1String("YES"); }

bool TDeleteDlg1::confirmed() const { return result() == QDialog::Accepted && isConfirmation(Edit1->text()); }

bool TDeleteDlg1::ask(const DeleteDlgTexts& texts, QWidget* parent)
{
    TDeleteDlg1 dialog(texts, parent);
    dialog.exec();
    return dialog.confirmed();
}

} // namespace store
