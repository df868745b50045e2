#pragma once
// The record pane's editor that shows a find match: red with yellow text,
// until the page list is refilled or another match is shown; a memo match
// is selected in the memo.

#include "search/field_search.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace search {

class FoundField {
public:
    // Paints the editor (the one painted before gets its colours back).
    void paint(QWidget* editor);
    // Gives the painted editor its colours back.
    void clear();
    QWidget* painted() const { return editor_; }

private:
    QPointer<QWidget> editor_;
    QString styleBefore_;
};

// Selects the match in a memo editor (a QPlainTextEdit); other editors
// are left alone.
void selectMemoMatch(QWidget* editor, const MemoMatch& match);

} // namespace search
