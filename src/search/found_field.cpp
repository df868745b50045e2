#include "search/found_field.h"

#include <QPlainTextEdit>
#include <QTextCursor>

namespace search {

void FoundField::paint(QWidget* editor)
{
    clear();
    if (!editor)
        return;
    editor_ = editor;
    styleBefore_ = editor->styleSheet();
    // By name: the colours must not reach the editor's own parts (its
    // button, its scroll bars). The editors' colours of the palette stay
    // underneath and come back with the style sheet.
    editor->setStyleSheet(QStringLiteral("#%1 { background-color: red; color: yellow; }").arg(editor->objectName()));
}

void FoundField::clear()
{
    if (editor_)
        editor_->setStyleSheet(styleBefore_);
    editor_.clear();
    styleBefore_.clear();
}

void selectMemoMatch(QWidget* editor, const MemoMatch& match)
{
    auto* memo = qobject_cast<QPlainTextEdit*>(editor);
    if (!memo)
        return;
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(match.offset);
    cursor.setPosition(match.offset + match.length, QTextCursor::KeepAnchor);
    memo->setTextCursor(cursor);
}

} // namespace search
