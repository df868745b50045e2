/*
 * Edits lookup lists through a dialog. Each ListChoice gets a radio button, and the chosen list's
 * file fills a one-column grid through TListModel. New, Edit and Delete change that file through
 * store::ListFile, then call showList. showList rereads the whole file and uses a picker to choose
 * which row to select again. Update Lists fills every list from the distinct values of its column
 * in the database. selected_, the index of the chosen list, is shared by every handler and is set
 * only in RadioGroup1Click.
 */
#include "editors/list_dialog.h"

#include <platform/log.h>
#include <platform/services.h>
#include <shell/one_line.h>
#include <store/record_layout.h>

#include <QAbstractTableModel>
#include <QButtonGroup>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

#include <optional>

namespace editors {

namespace {

const QString OpenFailedText = QStringLiteral("Cannot open the file: ");
const QString AddFailedText = QStringLiteral("Could not Add the Item!");
const QString ModifyFailedText = QStringLiteral("Could not Modify the Item!");
const QString DeleteFailedText = QStringLiteral("Could not Delete the Item!");
const QString DeleteQuestion = QStringLiteral("Are you sure you want to Delete this Item?");
const QString UpdateOpenFailedText = QStringLiteral("Could not open file: ");

// With autoDefault off, no button becomes the dialog's default button when it takes focus.
QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
}

void logFailure(const QString& what, const std::exception& error)
{
    platform::logError(what + QStringLiteral(": ") + QString::fromUtf8(error.what()));
}

// The row whose text is the stored form of item, else the first of its key.
int rowOfItem(const std::vector<store::ListRow>& rows, const std::string& item)
{
    // An exact text match returns at once, even if an earlier row already shared the key;
    // otherwise the first row with the same listKey is used. No match gives -1, which showList
    // turns into row 0.
    const QString text = QString::fromStdString(item);
    const std::string key = store::listKey(item);
    int sameKey = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].text == text)
            return int(i);
        if (sameKey < 0 && store::listKey(rows[i].text.toStdString()) == key)
            sameKey = int(i);
    }
    return sameKey;
}

} // namespace

// The selected list's rows for the grid, read once per change: the view
// asks only for the rows it shows.
class TListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // A flat table: one column, and no index has children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || std::size_t(index.row()) >= rows_.size())
            return {};
        // Only DisplayRole is answered; every other role gets an empty QVariant.
        if (role == Qt::DisplayRole)
            return rows_[std::size_t(index.row())].text;
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
            return QStringLiteral("ITEM");
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    void setRows(std::vector<store::ListRow> rows)
    {
        // The reset makes the view drop its selection and read the new rows again.
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    const std::vector<store::ListRow>& rows() const { return rows_; }

private:
    std::vector<store::ListRow> rows_;
};

std::vector<ListChoice> lookupListChoices(const QStringList& fieldLabels)
{
    std::vector<ListChoice> choices;
    for (const store::LookupList& list : store::LookupLists)
        choices.push_back({list.field, fieldLabels.value(list.field), QLatin1String(list.fileName)});
    return choices;
}

TListDlg::TListDlg(store::DatabaseLocation location, std::vector<ListChoice> choices, QWidget* parent)
    : QDialog(parent), location_(std::move(location)), choices_(std::move(choices))
{
    setObjectName(QStringLiteral("ListDlg"));
    setWindowTitle(QStringLiteral("Edit Lists"));
    setProperty("HelpContext", HelpTopic);

    RadioGroup1 = new QGroupBox(QStringLiteral("Lists"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setToolTip(QStringLiteral("Select List for Editing"));
    radioButtons_ = new QButtonGroup(this);
    auto* radios = new QVBoxLayout(RadioGroup1);
    for (std::size_t i = 0; i < choices_.size(); ++i) {
        // A label is shown as typed: an ampersand is no shortcut mark.
        auto* radio = new QRadioButton(QString(choices_[i].label).replace(u'&', QLatin1String("&&")), RadioGroup1);
        radio->setObjectName(QStringLiteral("RadioGroup1_%1").arg(i));
        // The button id equals the index in choices_; selectList and RadioGroup1Click use it as
        // that index.
        radioButtons_->addButton(radio, int(i));
        radios->addWidget(radio);
    }
    radios->addStretch();

    auto* gridLabel = new QLabel(QStringLiteral("List Elements:"), this);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setToolTip(QStringLiteral("Click Here To Select List Item"));
    model_ = new TListModel(this);
    DBGrid1->setModel(model_);
    // The grid cannot be edited in place; changes go through the Edit, New and Delete buttons.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows keep a fixed height of the font height plus 6 pixels.
    DBGrid1->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    // Tab leaves the grid instead of moving between its cells.
    DBGrid1->setTabKeyNavigation(false);

    Edit_Btn = button(this, "Edit_Btn", QStringLiteral("&Edit"), QStringLiteral("Edit List Item"));
    New_Btn = button(this, "New_Btn", QStringLiteral("&New"), QStringLiteral("Create New List Item"));
    Delete_Btn = button(this, "Delete_Btn", QStringLiteral("&Delete"), QStringLiteral("Delete List Item"));
    UpdateBtn = button(this, "UpdateBtn", QStringLiteral("&Update Lists"),
                       QStringLiteral("Update All Lists From Current Database"));
    OKBtn = button(this, "OKBtn", QStringLiteral("&Close"), QStringLiteral("Close This Window"));
    HelpBtn = button(this, "HelpBtn", QStringLiteral("&Help"), QStringLiteral("Display Help Window"));
    // With no lists to update, the Update button stays disabled.
    UpdateBtn->setEnabled(!choices_.empty());

    auto* gridColumn = new QVBoxLayout;
    gridColumn->addWidget(gridLabel);
    gridColumn->addWidget(DBGrid1, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {Edit_Btn, New_Btn, Delete_Btn, UpdateBtn})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(HelpBtn);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(RadioGroup1);
    layout->addLayout(gridColumn, 1);
    layout->addLayout(buttons);
    resize(520, 330);

    // idClicked is emitted for user clicks only; changes made in code go through selectList.
    connect(radioButtons_, &QButtonGroup::idClicked, this, &TListDlg::RadioGroup1Click);
    connect(New_Btn, &QPushButton::clicked, this, &TListDlg::New_BtnClick);
    connect(Edit_Btn, &QPushButton::clicked, this, &TListDlg::Edit_BtnClick);
    connect(Delete_Btn, &QPushButton::clicked, this, &TListDlg::Delete_BtnClick);
    connect(UpdateBtn, &QPushButton::clicked, this, &TListDlg::UpdateBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { platform::help().showTopic(HelpTopic, this); });
    // A double-click in the grid does the same as the Edit button.
    connect(DBGrid1, &QTableView::doubleClicked, this, &TListDlg::Edit_BtnClick);

    // Loads the first list; with no choices, selectList returns without doing anything.
    selectList(0);
}

TListDlg::~TListDlg() = default;

void TListDlg::selectList(int n)
{
    if (n < 0 || std::size_t(n) >= choices_.size())
        return;
    // setChecked does not emit clicked, so the handler is called directly to load the list.
    radioButtons_->button(n)->setChecked(true);
    RadioGroup1Click(n);
}

int TListDlg::selectedList() const { return selected_; }

store::ListFile TListDlg::selectedFile() const
{
    // Requires selected_ to be a valid index into choices_.
    return store::ListFile(location_.databaseDir, choices_[std::size_t(selected_)].listFile);
}

void TListDlg::RadioGroup1Click(int n)
{
    selected_ = n;
    // The grid is emptied first, so a list that fails to read shows no rows instead of the
    // previous list.
    model_->setRows({});
    const store::ListFile list = selectedFile();
    try {
        // A failure here is only logged; if the file is still missing, showList reports it to the
        // user.
        list.createIfMissing(location_.programDir);
    } catch (const std::exception& error) {
        logFailure(QStringLiteral("Creating the list ") + list.path(), error);
    }
    showList();
}

bool TListDlg::showList(const std::function<int(const std::vector<store::ListRow>&)>& pick)
{
    if (selected_ < 0)
        return false;
    const store::ListFile list = selectedFile();
    try {
        // If reading throws, setRows is not reached and the grid keeps the rows it already had.
        model_->setRows(list.rows());
    } catch (const std::exception& error) {
        logFailure(QStringLiteral("Reading the list ") + list.path(), error);
        platform::messages().error(OpenFailedText + choices_[std::size_t(selected_)].listFile, this);
        return false;
    }
    // Without a picker, row 0 is selected. A negative pick also becomes 0, and a row past the end,
    // as in an empty list, selects nothing.
    int row = pick ? pick(model_->rows()) : 0;
    if (row < 0)
        row = 0;
    if (row < model_->rowCount()) {
        DBGrid1->selectRow(row);
        DBGrid1->scrollTo(model_->index(row, 0));
    }
    return true;
}

int TListDlg::currentRow() const
{
    const QModelIndex current = DBGrid1->currentIndex();
    // A current cell whose row is not selected counts as no row, giving -1.
    return current.isValid() && DBGrid1->selectionModel()->isRowSelected(current.row(), {}) ? current.row() : -1;
}

QString TListDlg::askItem(const QString& caption, const QString& prompt, const QString& initial)
{
    platform::InputRequest request;
    request.caption = caption;
    request.prompt = prompt;
    request.initialText = initial;
    request.maxLength = store::ListItemBytes;
    const std::optional<QString> answer = platform::input().ask(request, this);
    // Cancel gives an empty string, and so does an empty answer; callers take an empty string to
    // mean nothing to store. The answer is made one line and passed through store::listItemBytes
    // before it is returned.
    return answer ? QString::fromStdString(store::listItemBytes(shell::oneLine(*answer))) : QString();
}

void TListDlg::New_BtnClick()
{
    if (selected_ < 0)
        return;
    const QString item = askItem(QStringLiteral("Add New Item"), QStringLiteral("New List Item:"), {});
    if (!item.isEmpty()) {
        try {
            selectedFile().add(item);
            const std::string stored = item.toStdString();
            // Reselects the new item by its converted text through rowOfItem.
            showList([&stored](const std::vector<store::ListRow>& rows) { return rowOfItem(rows, stored); });
        } catch (const std::exception& error) {
            logFailure(QStringLiteral("Adding to ") + selectedFile().path(), error);
            platform::messages().error(AddFailedText, this);
        }
    }
    DBGrid1->setFocus();
}

void TListDlg::Edit_BtnClick()
{
    const int row = currentRow();
    if (row < 0) {
        DBGrid1->setFocus();
        return;
    }
    // The row is copied, because showList replaces the rows vector that a reference would point
    // into.
    const store::ListRow edited = model_->rows()[std::size_t(row)];
    const QString item = askItem(QStringLiteral("Edit Item"), QStringLiteral("Modify List Item:"), edited.text);
    if (!item.isEmpty()) {
        try {
            selectedFile().change(edited.recno, item);
            const std::uint32_t recno = edited.recno;
            // The changed row is found again by its record number; if it is not found, -1 becomes
            // row 0.
            showList([recno](const std::vector<store::ListRow>& rows) {
                for (std::size_t i = 0; i < rows.size(); ++i)
                    if (rows[i].recno == recno)
                        return int(i);
                return -1;
            });
        } catch (const std::exception& error) {
            logFailure(QStringLiteral("Changing a row of ") + selectedFile().path(), error);
            platform::messages().error(ModifyFailedText, this);
        }
    }
    DBGrid1->setFocus();
}

void TListDlg::Delete_BtnClick()
{
    const int row = currentRow();
    if (row >= 0) {
        platform::Message question;
        question.kind = platform::MessageKind::Warning;
        question.text = DeleteQuestion;
        question.buttons = platform::MessageButtons::YesNo;
        if (platform::messages().show(question, this) == platform::MessageAnswer::Yes) {
            try {
                selectedFile().remove(model_->rows()[std::size_t(row)].recno);
                // The row that took its place, or the new last one.
                showList(
                    [row](const std::vector<store::ListRow>& rows) { return std::min(row, int(rows.size()) - 1); });
            } catch (const std::exception& error) {
                logFailure(QStringLiteral("Deleting a row of ") + selectedFile().path(), error);
                platform::messages().error(DeleteFailedText, this);
            }
        }
    }
    DBGrid1->setFocus();
}

void TListDlg::UpdateBtnClick()
{
    if (choices_.empty())
        return;
    // The hourglass is held in an optional so that showError can drop it while a message box is
    // open and then bring it back.
    std::optional<platform::HourglassCursor> hourglass(std::in_place);
    const auto showError = [&](const QString& text) {
        hourglass.reset();
        platform::messages().error(text, this);
        hourglass.emplace();
    };
    std::vector<int> columns;
    for (const ListChoice& choice : choices_)
        columns.push_back(store::FirstDataField + choice.field);
    std::vector<std::vector<std::string>> values;
    try {
        values = store::distinctColumnValues(QDir(location_.databaseDir).filePath(location_.fileName), columns);
    } catch (const std::exception& error) {
        logFailure(QStringLiteral("Reading the database for the lists"), error);
        showError(UpdateOpenFailedText + location_.fileName);
        // On failure, each choice gets an empty value list, so the loop below still creates any
        // missing list files.
        values.assign(choices_.size(), {});
    }
    // Each list is created and updated on its own; a failure is reported for that list, and the
    // loop carries on with the rest.
    for (std::size_t k = 0; k < choices_.size(); ++k) {
        const store::ListFile list(location_.databaseDir, choices_[k].listFile);
        try {
            list.createIfMissing(location_.programDir);
            list.addAll(values[k]);
        } catch (const std::exception& error) {
            logFailure(QStringLiteral("Updating the list ") + list.path(), error);
            showError(UpdateOpenFailedText + choices_[k].listFile);
        }
    }
    hourglass.reset();
    // The grid goes back to the first list and reloads it, whichever list was shown before.
    selectList(0);
}

} // namespace editors
