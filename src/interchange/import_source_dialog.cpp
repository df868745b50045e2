/*
 * Builds the kind-of-file form shared by Export and Import: one radio group whose four items
 * follow InterchangeKind's order, so an item's index is its kind's value, plus OK and Cancel
 * buttons. The bookmark and Favorites items start disabled. A caller enables kinds with
 * setKindEnabled, then calls ask, which focuses the chosen item, runs the form modally and returns
 * the kind, or nothing on Cancel.
 */
#include "interchange/import_source_dialog.h"

#include <shell/radio_group.h>

#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace interchange {

TImportSourceDlg::TImportSourceDlg(Direction direction, QWidget* parent) : QDialog(parent)
{
    const bool import = direction == Direction::Import;
    setObjectName(QStringLiteral("TImportSourceDlg"));
    setWindowTitle(import ? QStringLiteral("Import Source") : QStringLiteral("Export Target"));
    // The item order must match InterchangeKind's numbering (Text 0 to Favorites 3), because
    // kind() casts the item index straight to the enum.
    RadioGroup1 = new shell::TRadioGroup(import ? QStringLiteral("Import From:") : QStringLiteral("Export To:"),
                                         {QStringLiteral("Text File"), QStringLiteral("DBF File"),
                                          QStringLiteral("Netscape Bookmark"),
                                          QStringLiteral("Microsoft Internet Explorer Favorites")},
                                         this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    // Text is selected at first, and setKindEnabled falls back to it when it disables the checked
    // item.
    RadioGroup1->setItemIndex(0);
    // A kind is enabled when its command is wired.
    setKindEnabled(InterchangeKind::Bookmark, false);
    setKindEnabled(InterchangeKind::Favorites, false);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RadioGroup1);
    layout->addWidget(buttons);
    // The width is at least 300 and the height comes from the layout; the size is fixed, so the
    // form cannot be resized.
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
}

void TImportSourceDlg::setKindEnabled(InterchangeKind kind, bool enabled)
{
    // This relies on the same index-to-kind mapping; the item for the kind is assumed to exist.
    QRadioButton* item = RadioGroup1->button(int(kind));
    item->setEnabled(enabled);
    // A disabled item must not stay chosen, so a checked one hands the selection back to index 0
    // (Text).
    if (!enabled && item->isChecked())
        RadioGroup1->setItemIndex(0);
}

InterchangeKind TImportSourceDlg::kind() const
{
    // A negative index, meaning nothing is checked, reads as Text.
    return RadioGroup1->itemIndex() < 0 ? InterchangeKind::Text : InterchangeKind(RadioGroup1->itemIndex());
}

std::optional<InterchangeKind> TImportSourceDlg::ask()
{
    // Focus goes to the chosen item so the keyboard starts there.
    RadioGroup1->button(int(kind()))->setFocus();
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return kind();
}

} // namespace interchange
