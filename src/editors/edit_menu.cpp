/*
 * Builds one context menu whose items sit at fixed positions, and points it at a control each time
 * it pops up. adaptTo records the control in a guarded pointer and sets which items are visible
 * and enabled. Each command later wraps that recorded control in TextControl, which routes the
 * action to the control's QLineEdit (its own or a combo box's) or to its QPlainTextEdit. Font and
 * colour are only signalled to the host. Load and save run through the platform file dialogs and
 * the text_lines helpers, and help reads the control's help-topic property.
 */
#include "editors/edit_menu.h"

#include "editors/button_edit.h"
#include "editors/text_lines.h"
#include "platform/services.h"

#include <shell/one_line.h>

#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace editors {

namespace {

const QString TextFileFilters = QStringLiteral("Text files (*.txt);;All (*)");

// A combo box that is not editable has no line edit, so here it yields null and counts as no text
// control.
QLineEdit* lineEditOf(QWidget* control)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit;
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->lineEdit();
    return nullptr;
}

// What the menu needs to know of a control and do to it, for single-line
// edits, editable combo boxes and memos alike.
struct TextControl {
    // A widget is never both a QLineEdit and a QPlainTextEdit, so at most one of these two is set;
    // when neither is, valid() is false.
    QLineEdit* line = nullptr;
    QPlainTextEdit* memo = nullptr;

    explicit TextControl(QWidget* control)
        : line(lineEditOf(control)),
          memo(qobject_cast<QPlainTextEdit*>(control))
    {
    }

    bool valid() const { return line || memo; }
    qsizetype textLength() const
    {
        // A document's character count includes its closing paragraph separator, so a memo holding
        // "abc" reports 4 and this returns 3.
        return line ? line->text().size() : memo ? memo->document()->characterCount() - 1 : 0;
    }
    qsizetype selectionLength() const
    {
        return line ? line->selectedText().size() : memo ? memo->textCursor().selectedText().size() : 0;
    }
    bool canUndo() const
    {
        return line ? line->isUndoAvailable() : memo && memo->document()->isUndoAvailable();
    }
    // Read-only and locked fields let nothing change their text.
    bool readOnly() const { return line ? line->isReadOnly() : !memo || memo->isReadOnly(); }

    // These calls require valid(); every caller checks it first.
    void undo() const { line ? line->undo() : memo->undo(); }
    void cut() const { line ? line->cut() : memo->cut(); }
    void copy() const { line ? line->copy() : memo->copy(); }
    void paste() const
    {
        // A line edit holds one line of a record: a pasted line break
        // would end up inside the field's column.
        if (auto* buttonEdit = qobject_cast<TBtnEdit*>(line))
            buttonEdit->pasteClipboard();
        else if (line)
            line->insert(shell::oneLine(QGuiApplication::clipboard()->text()));
        else
            memo->paste();
    }
    void deleteSelection() const { line ? line->del() : memo->textCursor().removeSelectedText(); }
    void selectAll() const { line ? line->selectAll() : memo->selectAll(); }
};

} // namespace

// The order of these calls must match the Item enum: separators take positions 1, 6, 8, 11 and 14.
// Adding or moving an item shifts every later position that adaptTo uses.
TEditMenu::TEditMenu(QWidget* parent)
    : QMenu(parent)
{
    addCommand(QStringLiteral("&Undo"), &TEditMenu::undo);
    addSeparator();
    addCommand(QStringLiteral("Cu&t"), &TEditMenu::cut);
    addCommand(QStringLiteral("&Copy"), &TEditMenu::copy);
    addCommand(QStringLiteral("&Paste"), &TEditMenu::paste);
    addCommand(QStringLiteral("&Delete"), &TEditMenu::deleteSelection);
    addSeparator();
    addCommand(QStringLiteral("Select &All"), &TEditMenu::selectAll);
    addSeparator();
    addCommand(QStringLiteral("&Load"), &TEditMenu::loadLines);
    addCommand(QStringLiteral("&Save"), &TEditMenu::saveLines);
    addSeparator();
    // The host's slot reads popupControl() to learn which control the font or colour is meant for.
    addAction(QStringLiteral("&Font..."), this, [this] { emit OnSetFont(this); });
    addAction(QStringLiteral("C&olor..."), this, [this] { emit OnSetColor(this); });
    addSeparator();
    addCommand(QStringLiteral("&Help"), &TEditMenu::help);
}

QAction* TEditMenu::addCommand(const QString& caption, void (TEditMenu::*handler)())
{
    return addAction(caption, this, handler);
}

QAction* TEditMenu::item(int position) const
{
    const QList<QAction*> all = actions();
    // An out-of-range position gives nullptr instead of failing.
    return position >= 0 && position < all.size() ? all.at(position) : nullptr;
}

void TEditMenu::attachTo(QWidget* control)
{
    // The custom policy replaces the control's built-in context menu with this one; the local
    // click point is mapped to screen coordinates.
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(control, &QWidget::customContextMenuRequested, this,
            [this, control](const QPoint& pos) { popupFor(control, control->mapToGlobal(pos)); });
}

void TEditMenu::popupFor(QWidget* control, const QPoint& globalPos)
{
    adaptTo(control);
    popup(globalPos);
}

void TEditMenu::adaptTo(QWidget* control)
{
    // control_ is a QPointer, so if the control is destroyed before an item is chosen it becomes
    // null, TextControl finds nothing, and the handlers do nothing.
    control_ = control;
    control->setFocus(Qt::PopupFocusReason);
    const TextControl text(control);
    const bool memo = text.memo != nullptr;
    const bool combo = qobject_cast<QComboBox*>(control) != nullptr;

    // Load and save show only for memos; combo boxes hide Undo and the separator after it.
    item(LoadSeparator)->setVisible(memo);
    item(LoadItem)->setVisible(memo);
    item(SaveItem)->setVisible(memo);
    item(UndoItem)->setVisible(!combo);
    item(UndoItem + 1)->setVisible(!combo);
    // This applies only to combo boxes that have an auto-fill state function; the item then shows
    // that function's current value as a check mark.
    if (combo && autoFillState_ && item(HelpItem)) {
        item(HelpItem)->setCheckable(true);
        item(HelpItem)->setChecked(autoFillState_());
    }

    const bool selection = text.selectionLength() > 0;
    const bool writable = text.valid() && !text.readOnly();
    // Select All is offered only when nothing is selected yet. Copy needs only a selection, so it
    // works in read-only fields, while Cut, Delete, Undo, Paste and Load also need the field to be
    // writable.
    item(SelectAllItem)->setEnabled(!selection && text.textLength() > 0);
    item(CopyItem)->setEnabled(selection);
    item(CutItem)->setEnabled(selection && writable);
    item(DeleteItem)->setEnabled(selection && writable);
    item(UndoItem)->setEnabled(writable && text.canUndo());
    item(PasteItem)->setEnabled(writable);
    item(LoadItem)->setEnabled(writable);
}

void TEditMenu::undo()
{
    // Each handler wraps the control again and repeats the checks, so it stays a no-op for a
    // control that is gone or has turned read-only.
    const TextControl text(control_);
    if (text.valid() && !text.readOnly())
        text.undo();
}

void TEditMenu::cut()
{
    const TextControl text(control_);
    if (text.valid() && !text.readOnly())
        text.cut();
}

void TEditMenu::copy()
{
    const TextControl text(control_);
    if (text.valid())
        text.copy();
}

void TEditMenu::paste()
{
    const TextControl text(control_);
    if (text.valid() && !text.readOnly())
        text.paste();
}

void TEditMenu::deleteSelection()
{
    const TextControl text(control_);
    if (text.valid() && !text.readOnly())
        text.deleteSelection();
}

void TEditMenu::selectAll()
{
    const TextControl text(control_);
    if (text.valid())
        text.selectAll();
}

void TEditMenu::loadLines()
{
    const TextControl text(control_);
    // Loading replaces the memo's text, so it is refused for read-only memos.
    if (!text.memo || text.readOnly())
        return;
    platform::FileRequest request;
    request.fileName = QStringLiteral("*.txt");
    request.filters = TextFileFilters;
    request.defaultSuffix = QStringLiteral("txt");
    const std::optional<QString> path = platform::dialogs().openFile(request, control_);
    if (!path)
        return;
    const std::optional<QStringList> lines = readTextLines(*path);
    if (!lines) {
        platform::messages().error(QStringLiteral("Cannot read the file ") + *path, control_);
        return;
    }
    // The file's lines are joined with '\n' and replace the whole memo text.
    text.memo->setPlainText(lines->join(QLatin1Char('\n')));
}

void TEditMenu::saveLines()
{
    const TextControl text(control_);
    // Saving only reads the memo, so read-only memos may be saved too.
    if (!text.memo)
        return;
    platform::FileRequest request;
    request.fileName = QStringLiteral("*.txt");
    request.filters = TextFileFilters;
    request.defaultSuffix = QStringLiteral("txt");
    const std::optional<QString> path = platform::dialogs().saveFile(request, control_);
    if (!path)
        return;
    // memoText is used, as in fieldText, rather than toPlainText.
    const QStringList lines = memoText(*text.memo).split(QLatin1Char('\n'));
    if (!writeTextLines(*path, lines))
        platform::messages().error(QStringLiteral("Cannot write the file ") + *path, control_);
}

void TEditMenu::help()
{
    if (!control_)
        return;
    // A missing property reads as 0, which means there is no topic and no help is shown.
    const int topic = control_->property(HelpContextProperty).toInt();
    if (topic != 0)
        platform::help().showTopic(topic, control_);
}

} // namespace editors
