/*
 * Modal dialog that lists a filter template list's names, returns the chosen template's file name
 * on OK and deletes templates after a confirmation. List rows are used directly as indexes into
 * the template list, so the widget must show names() in the same order as at() and count().
 * choose() builds the dialog on the stack, runs it and reads fileName() only when the dialog was
 * accepted.
 */
#include "filter/load_filters_dialog.h"

#include <editors/edit_menu.h>
#include <platform/services.h>
#include <shell/template_list.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace filter {

TLoadFiltersDlg::TLoadFiltersDlg(shell::TFilterTemplateList& templates, QWidget* parent)
    : QDialog(parent), templates_(templates)
{
    setObjectName(QStringLiteral("LoadFiltersDlg"));
    setWindowTitle(QStringLiteral("Load Filter Template"));
    setProperty(editors::HelpContextProperty, LoadFiltersHelpTopic);
    auto* caption = new QLabel(QStringLiteral("Filter Templates:"), this);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    caption->setBuddy(ListBox1);
    const auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    QPushButton* ok = button("OKBtn", QStringLiteral("&OK"));
    // Default button, so Enter in the dialog acts as OK.
    ok->setDefault(true);
    QPushButton* cancel = button("CancelBtn", QStringLiteral("&Cancel"));
    QPushButton* remove = button("DeleteBtn", QStringLiteral("&Delete"));
    QPushButton* help = button("HelpBtn", QStringLiteral("&Help"));
    connect(ok, &QPushButton::clicked, this, &TLoadFiltersDlg::OKBtnClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(remove, &QPushButton::clicked, this, &TLoadFiltersDlg::DeleteBtnClick);
    connect(help, &QPushButton::clicked, this, [this] { platform::help().showTopic(LoadFiltersHelpTopic, this); });
    // A double-clicked item is already the current row, so OK picks it up.
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TLoadFiltersDlg::OKBtnClick);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {ok, cancel, remove, help})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* list = new QVBoxLayout;
    list->addWidget(caption);
    list->addWidget(ListBox1);
    auto* layout = new QHBoxLayout(this);
    // Stretch factor 1: the list column takes the spare width, the button column keeps its size.
    layout->addLayout(list, 1);
    layout->addLayout(buttons);
    fill(0);
    resize(360, 240);
}

void TLoadFiltersDlg::fill(int select)
{
    ListBox1->clear();
    ListBox1->addItems(templates_.names());
    if (ListBox1->count() > 0)
        ListBox1->setCurrentRow(std::min(select, ListBox1->count() - 1));
}

void TLoadFiltersDlg::OKBtnClick()
{
    const int row = ListBox1->currentRow();
    // No selection (row -1) still accepts the dialog, with an empty file name.
    fileName_ = row >= 0 && row < templates_.count() ? templates_.at(row).fileName : QString();
    accept();
}

void TLoadFiltersDlg::DeleteBtnClick()
{
    const int row = ListBox1->currentRow();
    if (row < 0 || row >= templates_.count())
        return;
    if (!platform::messages().confirm(QStringLiteral("Delete Selected Template?"), this))
        return;
    templates_.remove(row);
    fill(row);
}

QString TLoadFiltersDlg::choose(shell::TFilterTemplateList& templates, QWidget* parent)
{
    TLoadFiltersDlg dialog(templates, parent);
    return dialog.exec() == QDialog::Accepted ? dialog.fileName() : QString();
}

} // namespace filter
