#include "interchange/import_source_dialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace interchange {

TImportSourceDlg::TImportSourceDlg(Direction direction, QWidget* parent) : QDialog(parent)
{
    const bool import = direction == Direction::Import;
    setObjectName(QStringLiteral("TImportSourceDlg"));
    setWindowTitle(import ? QStringLiteral("Import Source") : QStringLiteral("Export Target"));
    RadioGroup1 = new QGroupBox(import ? QStringLiteral("Import From:") : QStringLiteral("Export To:"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto* groupLayout = new QVBoxLayout(RadioGroup1);
    const char* captions[] = {"Text File", "DBF File", "Netscape Bookmark", "Microsoft Internet Explorer Favorites"};
    for (std::size_t i = 0; i < items_.size(); ++i) {
        items_[i] = new QRadioButton(QLatin1String(captions[i]), RadioGroup1);
        items_[i]->setObjectName(QStringLiteral("RadioItem%1").arg(i));
        groupLayout->addWidget(items_[i]);
    }
    items_[0]->setChecked(true);
    // The bookmark file and the Favorites wait for their own commands.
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
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
}

void TImportSourceDlg::setKindEnabled(InterchangeKind kind, bool enabled)
{
    QRadioButton* item = items_[std::size_t(kind)];
    item->setEnabled(enabled);
    if (!enabled && item->isChecked())
        items_[0]->setChecked(true);
}

InterchangeKind TImportSourceDlg::kind() const
{
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i]->isChecked())
            return InterchangeKind(i);
    }
    return InterchangeKind::Text;
}

std::optional<InterchangeKind> TImportSourceDlg::ask()
{
    items_[std::size_t(kind())]->setFocus();
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return kind();
}

} // namespace interchange
