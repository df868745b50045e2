/*
 * Builds the Save Record As Template dialog in code: a name edit, the template list with Blank on
 * its first row, a delete button and one check box per date field. List row r stands for template
 * r - 1 in the name list, so each handler subtracts one before it calls the todayColumns or
 * deleteTemplate callback. accept() checks the name and adds a new one to the name list when
 * needed, then keeps its index. After OK, callers read templateIndex() and checkedDateColumns().
 */
#include "store/record_template_form.h"

#include "store/record_templates.h"

#include <platform/services.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace store {
namespace {

// The check boxes are placed by hand inside the group box, not by a layout: x 10, first top 20, 8
// between boxes.
constexpr int BoxLeft = 10;
constexpr int FirstBoxTop = 20;
constexpr int BoxSpacing = 8;

QPushButton* namedButton(QDialogButtonBox* box, const QString& text, QDialogButtonBox::ButtonRole role,
                         const QString& name)
{
    QPushButton* button = box->addButton(text, role);
    button->setObjectName(name);
    return button;
}

} // namespace

// names is kept by reference and must outlive the dialog; the widgets are children of the dialog,
// which deletes them.
TRecordTemplateForm::TRecordTemplateForm(TRecordTemplateList& names, std::vector<DateField> dateFields,
                                         TodayColumns todayColumns, DeleteTemplate deleteTemplate, QWidget* parent)
    : QDialog(parent), names_(names), dateFields_(std::move(dateFields)), todayColumns_(std::move(todayColumns)),
      deleteTemplate_(std::move(deleteTemplate)), Edit1(new QLineEdit(this)), ListBox1(new QListWidget(this)),
      DeleteBtn(new QPushButton(QStringLiteral("&Delete"), this)),
      GroupBox1(new QGroupBox(QStringLiteral("Set Date To System Date:"), this))
{
    setObjectName(QStringLiteral("TRecordTemplateForm"));
    setWindowTitle(QStringLiteral("Save Record As Template"));
    setProperty("HelpContext", RecordTemplateHelpTopic);

    auto* grid = new QGridLayout(this);
    auto* nameLabel = new QLabel(QStringLiteral("Template Name:"), this);
    nameLabel->setBuddy(Edit1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setToolTip(QStringLiteral("Enter New Or Existing Template Name"));
    auto* listLabel = new QLabel(QStringLiteral("Existing Templates:"), this);
    listLabel->setBuddy(ListBox1);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setToolTip(QStringLiteral("Double Click To Change"));
    DeleteBtn->setObjectName(QStringLiteral("DeleteBtn"));
    DeleteBtn->setToolTip(QStringLiteral("Delete Selected Template"));
    // Disabled until a real template row, not Blank, is current; ListBox1Click keeps it in step.
    DeleteBtn->setEnabled(false);
    // Not auto-default, so Enter goes to OK, the default button.
    DeleteBtn->setAutoDefault(false);

    // The date boxes stand in one column, one box height + 8 apart.
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    int top = FirstBoxTop;
    int widest = 0;
    for (const DateField& field : dateFields_) {
        auto* box = new QCheckBox(field.label, GroupBox1);
        box->setObjectName(QStringLiteral("DateBox%1").arg(field.column));
        box->adjustSize();
        box->move(BoxLeft, top);
        // Two boxes 20 high get tops 20 and 48, and top ends at 76, the group's minimum height.
        top += box->height() + BoxSpacing;
        widest = std::max(widest, box->width());
        dateBoxes_.push_back(box);
    }
    // The width leaves BoxLeft on both sides of the widest box.
    GroupBox1->setMinimumSize(BoxLeft * 2 + widest, top);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = namedButton(buttons, QStringLiteral("&OK"), QDialogButtonBox::AcceptRole, QStringLiteral("OKBtn"));
    ok->setDefault(true);
    namedButton(buttons, QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole, QStringLiteral("CancelBtn"));
    namedButton(buttons, QStringLiteral("&Help"), QDialogButtonBox::HelpRole, QStringLiteral("HelpBtn"));
    // accepted goes to the overriding accept(), which can keep the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &TRecordTemplateForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this,
            [this] { platform::help().showTopic(RecordTemplateHelpTopic, this); });

    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(Edit1, 1, 0);
    grid->addWidget(listLabel, 2, 0);
    grid->addWidget(ListBox1, 3, 0);
    grid->addWidget(DeleteBtn, 3, 1, Qt::AlignTop);
    grid->addWidget(GroupBox1, 4, 0, 1, 2);
    grid->addWidget(buttons, 5, 0, 1, 2);

    // The row argument is dropped; ListBox1Click reads the current row itself.
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { ListBox1Click(); });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TRecordTemplateForm::ListBox1DblClick);
    connect(DeleteBtn, &QPushButton::clicked, this, &TRecordTemplateForm::DeleteBtnClick);
    fillList();
    Edit1->setFocus();
}

void TRecordTemplateForm::fillList()
{
    ListBox1->clear();
    // Row 0 is always Blank, so template k sits on row k + 1.
    ListBox1->addItem(QLatin1String(BlankTemplateName));
    ListBox1->addItems(names_.names());
}

// Blank (row 0) and no selection (-1) both disable Delete.
void TRecordTemplateForm::ListBox1Click() { DeleteBtn->setEnabled(ListBox1->currentRow() > 0); }

void TRecordTemplateForm::ListBox1DblClick(QListWidgetItem* item)
{
    const int line = ListBox1->row(item);
    // Blank is not a stored template and has no date settings.
    if (line < 1)
        return;
    Edit1->setText(item->text());
    // Without a callback every box is cleared. Row 3 asks for template 2, and a returned {5} ticks
    // only the box of column 5.
    const std::set<int> today = todayColumns_ ? todayColumns_(line - 1) : std::set<int>();
    for (std::size_t i = 0; i < dateFields_.size(); ++i)
        dateBoxes_[i]->setChecked(today.count(dateFields_[i].column) > 0);
}

void TRecordTemplateForm::DeleteBtnClick()
{
    const int line = ListBox1->currentRow();
    // Nothing happens for Blank, or when the user declines.
    if (line < 1 || !platform::messages().confirm(QLatin1String(DeleteTemplateQuestion), this))
        return;
    // Without a callback only the row goes. When the callback returns false, the row stays in
    // place.
    if (deleteTemplate_ && !deleteTemplate_(line - 1))
        return;
    // takeItem detaches the row, so it is deleted here; the Delete button then follows the new
    // current row.
    delete ListBox1->takeItem(line);
    ListBox1Click();
}

void TRecordTemplateForm::accept()
{
    const QString name = Edit1->text();
    // An empty name or Blank keeps the dialog open.
    if (name.isEmpty() || name == QLatin1String(BlankTemplateName)) {
        platform::messages().warning(QLatin1String(TemplateNameRequiredText), this);
        return;
    }
    int index = names_.find(name);
    if (index < 0) {
        // add writes the names file. On failure the dialog stays open and nothing is added.
        if (!names_.add(name)) {
            platform::messages().warning(QLatin1String(TemplateNotCreatedText), this);
            return;
        }
        // The row is added too, keeping the list in line with names_, and the new name is the last
        // index.
        ListBox1->addItem(name);
        index = names_.count() - 1;
    }
    // Set only when accept succeeds; after Cancel it stays -1.
    templateIndex_ = index;
    QDialog::accept();
}

std::set<int> TRecordTemplateForm::checkedDateColumns() const
{
    std::set<int> columns;
    for (std::size_t i = 0; i < dateFields_.size(); ++i) {
        if (dateBoxes_[i]->isChecked())
            columns.insert(dateFields_[i].column);
    }
    return columns;
}

} // namespace store
