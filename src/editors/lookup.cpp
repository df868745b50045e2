#include "editors/lookup.h"

#include <platform/log.h>
#include <platform/services.h>
#include <store/list_files.h>

#include <QAbstractListModel>
#include <QApplication>
#include <QDir>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QSignalBlocker>

namespace editors {

namespace {

const QString CreateFailedText = QStringLiteral("Error! Could not create a list file: ");

std::function<bool()>& autoFillSetting()
{
    static std::function<bool()> setting;
    return setting;
}

// One character typed (or committed by an input method) that Auto-Fill
// looks at: code 32 or above, no control character.
bool isTypedText(const QString& text)
{
    const QList<uint> points = text.toUcs4();
    if (points.size() != 1)
        return false;
    const uint c = points.front();
    return c >= 32 && c != 127 && !(c >= 0x80 && c < 0xA0);
}

// Leaving the field means the focus went to another control of the
// window, not to a popup or another window.
bool isLeaving(Qt::FocusReason reason)
{
    return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
}

} // namespace

// The entries as the combo box's model: the drop-down's view asks for the
// rows it shows, never for 50,000 items at once.
class TLookupModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : entries.size(); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= entries.size())
            return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return entries.at(index.row());
        return {};
    }

    void change(const std::function<void(LookupEntries&)>& how)
    {
        beginResetModel();
        how(entries);
        endResetModel();
    }

    LookupEntries entries;
};

TLookup::TLookup(QWidget* parent) : QComboBox(parent), model_(new TLookupModel(this))
{
    setModel(model_);
    setEditable(true);
    // Auto-Fill completes case-sensitively, Qt's completer does not.
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(DefaultDropDownCount);
    // Neither the size hint nor the drop-down measure every entry.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
    if (auto* list = qobject_cast<QListView*>(view()))
        list->setUniformItemSizes(true);
}

TLookup::~TLookup()
{
    // The form closing leaves the field too.
    addIfUnlisted(false);
}

void TLookup::setAutoFillSetting(std::function<bool()> setting) { autoFillSetting() = std::move(setting); }

bool TLookup::autoFillOn()
{
    const std::function<bool()>& setting = autoFillSetting();
    return !setting || setting();
}

void TLookup::setDirectories(const QString& listDir, const QString& programDir)
{
    listDir_ = listDir;
    programDir_ = programDir;
    OpenList();
}

void TLookup::setSource(const QString& fileName)
{
    if (fileName == source_)
        return;
    source_ = fileName;
    OpenList();
}

QStringList TLookup::Items() const { return model_->entries.items(); }

void TLookup::OpenList()
{
    if (source_.isEmpty() || listDir_.isEmpty())
        return;
    showEntries([](LookupEntries& entries) { entries.clear(); });
    const store::ListFile list(listDir_, source_);
    try {
        list.createIfMissing(programDir_);
    } catch (const std::exception& error) {
        platform::logError(QStringLiteral("Creating the list %1: %2").arg(list.path(), QString::fromUtf8(error.what())));
        platform::messages().error(CreateFailedText + u'\r' + QDir(listDir_).filePath(source_), this);
        return;
    }
    ReloadItems();
}

void TLookup::ReloadItems()
{
    if (source_.isEmpty() || listDir_.isEmpty())
        return;
    const store::ListFile list(listDir_, source_);
    try {
        QStringList texts = list.entries();
        showEntries([&texts](LookupEntries& entries) { entries.assign(std::move(texts)); });
    } catch (const std::exception& error) {
        platform::logError(QStringLiteral("Reading the list %1: %2").arg(list.path(), QString::fromUtf8(error.what())));
    }
}

void TLookup::AddCurrentText() { addText(true); }

void TLookup::addText(bool reloadSelf)
{
    const QString item = QString::fromStdString(store::listItemBytes(currentText()));
    if (item.isEmpty())
        return;
    if (reloadSelf)
        showEntries([&item](LookupEntries& entries) { entries.insert(item); });
    if (source_.isEmpty() || listDir_.isEmpty())
        return;
    try {
        store::ListFile(listDir_, source_).add(item);
    } catch (const std::exception& error) {
        // The entry stays in the drop-down until the next reload.
        platform::logError(QStringLiteral("Adding \"%1\" to the list %2: %3")
                               .arg(item, QDir(listDir_).filePath(source_), QString::fromUtf8(error.what())));
        return;
    }
    if (reloadSelf)
        ReloadItems();
    if (twin_)
        twin_->ReloadItems();
}

bool TLookup::writable() const { return isEnabled() && lineEdit() && !lineEdit()->isReadOnly(); }

void TLookup::addIfUnlisted(bool reloadSelf)
{
    if (writable() && !model_->entries.containsIgnoringCase(currentText()))
        addText(reloadSelf);
}

void TLookup::showEntries(const std::function<void(LookupEntries&)>& change)
{
    // Resetting the model would set the text to the first entry.
    const QSignalBlocker blocker(this);
    QLineEdit* edit = lineEdit();
    const QString text = edit->text();
    const int cursor = edit->cursorPosition();
    const int selectionStart = edit->selectionStart();
    const int selectionLength = edit->selectedText().size();
    model_->change(change);
    setCurrentIndex(-1);
    edit->setText(text);
    if (selectionStart >= 0 && selectionLength > 0) {
        // The caret stays where it was: at either end of the selection.
        if (cursor == selectionStart)
            edit->setSelection(selectionStart + selectionLength, -selectionLength);
        else
            edit->setSelection(selectionStart, selectionLength);
    } else {
        edit->setCursorPosition(cursor);
    }
}

bool TLookup::autoFill(const QString& typed)
{
    if (!autoFillOn() || !writable())
        return false;
    QLineEdit* edit = lineEdit();
    const int caret = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    const QString prefix = edit->text().left(caret) + typed;
    const int found = model_->entries.firstStartingWith(prefix);
    if (found < 0)
        return false;
    const QString& entry = model_->entries.at(found);
    setCurrentIndex(found);
    if (edit->text() != entry)
        setEditText(entry);
    const int typedEnd = int(prefix.size());
    edit->setSelection(typedEnd, int(entry.size()) - typedEnd);
    return true;
}

void TLookup::keyPressEvent(QKeyEvent* event)
{
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && isTypedText(event->text()) && autoFill(event->text())) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TLookup::inputMethodEvent(QInputMethodEvent* event)
{
    const QString committed = event->commitString();
    if (event->preeditString().isEmpty() && event->replacementLength() == 0 && isTypedText(committed) && autoFillOn()
        && writable()) {
        QLineEdit* edit = lineEdit();
        const int caret = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        if (model_->entries.firstStartingWith(edit->text().left(caret) + committed) >= 0) {
            // The composition ends without its text, which Auto-Fill types.
            QInputMethodEvent done;
            QComboBox::inputMethodEvent(&done);
            autoFill(committed);
            event->accept();
            return;
        }
    }
    QComboBox::inputMethodEvent(event);
}

void TLookup::focusInEvent(QFocusEvent* event)
{
    QComboBox::focusInEvent(event);
    // Entering puts the caret at the start with nothing selected; coming
    // back from a menu or another window leaves the text as it was.
    if (isLeaving(event->reason()) && lineEdit()) {
        lineEdit()->deselect();
        lineEdit()->setCursorPosition(0);
    }
}

void TLookup::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    if (!isLeaving(event->reason()))
        return;
    // The drop-down's list takes the focus within its popup as it opens.
    if (const QWidget* now = QApplication::focusWidget();
        now && (now->window() != window() || (now->window()->windowFlags() & Qt::Popup) == Qt::Popup))
        return;
    hidePopup();
    addIfUnlisted(true);
}

} // namespace editors
