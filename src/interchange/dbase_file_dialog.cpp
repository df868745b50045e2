/*
 * A modal dialog for choosing a dBase file in the EXPIMP folder below a home directory. The
 * constructor makes sure the folder exists, lists its .DBF files, and wires the list to the name
 * edit: picking an entry fills the name, and activating one accepts. ask runs the dialog and
 * returns the name text after OK. The help button shows the export or import topic, chosen by
 * whether the caption contains "Export".
 */
#include "interchange/dbase_file_dialog.h"

#include "interchange/expimp_folder.h"
#include "interchange/text_options_dialog.h"

#include <platform/services.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace interchange {

// The topic depends only on the caption; any caption without "Export" gets the import topic.
TSelectFileDlg::TSelectFileDlg(const QString& caption, const QString& homeDir, QWidget* parent)
    : QDialog(parent), helpTopic_(caption.contains(QLatin1String("Export")) ? ExportHelpTopic : ImportHelpTopic)
{
    setObjectName(QStringLiteral("TSelectFileDlg"));
    setWindowTitle(caption);
    FileNameEdit = new QLineEdit(QStringLiteral("*.*"), this);
    FileNameEdit->setObjectName(QStringLiteral("FileName"));
    auto* nameLabel = new QLabel(QStringLiteral("File &Name:"), this);
    nameLabel->setObjectName(QStringLiteral("Label1"));
    nameLabel->setBuddy(FileNameEdit);
    FileListBox1 = new QListWidget(this);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    auto* folderLabel = new QLabel(this);
    folderLabel->setObjectName(QStringLiteral("DirLabel"));

    // The result is ignored; a folder that could not be made just lists nothing.
    ensureExpImpFolder(homeDir);
    const QString folder = expImpFolder(homeDir);
    folderLabel->setText(QDir::toNativeSeparators(folder));
    fillList(folder);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    QPushButton* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("HelpBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { platform::help().showTopic(helpTopic_, this); });
    // Empty text from the list, as when the current item is cleared, leaves what the user typed.
    connect(FileListBox1, &QListWidget::currentTextChanged, FileNameEdit, [this](const QString& name) {
        if (!name.isEmpty())
            FileNameEdit->setText(name);
    });
    // Activating an entry with a double-click or Enter accepts the dialog at once.
    connect(FileListBox1, &QListWidget::itemActivated, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(nameLabel);
    layout->addWidget(FileNameEdit);
    layout->addWidget(folderLabel);
    layout->addWidget(FileListBox1);
    layout->addWidget(buttons);
    FileNameEdit->setFocus();
    FileNameEdit->selectAll();
    resize(340, 320);
}

void TSelectFileDlg::fillList(const QString& folder)
{
    QStringList names;
    // Names are sorted ignoring case, and only files ending in ".DBF" in any case are kept.
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        if (name.endsWith(QLatin1String(DbaseExtension), Qt::CaseInsensitive))
            names << name;
    }
    FileListBox1->addItems(names);
}

QString TSelectFileDlg::FileName() const { return FileNameEdit->text(); }

std::optional<QString> TSelectFileDlg::ask()
{
    // The text is returned as typed, "*.*" included when unchanged; dbaseBaseName, for one,
    // rejects that.
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return FileName();
}

} // namespace interchange
