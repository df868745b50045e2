#pragma once
// The text of any field control (one-line edit, lookup combo box, memo),
// for code that treats the record pane's fields alike.

#include <QString>

class QWidget;

namespace editors {

QString fieldText(const QWidget* control);
// Sets the text and shows its start; controls without text are left alone.
void setFieldText(QWidget* control, const QString& text);

} // namespace editors
