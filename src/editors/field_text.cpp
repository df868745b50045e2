/*
 * Reads and writes a field's text by trying each widget type in turn: QLineEdit, then QComboBox,
 * then QPlainTextEdit. Any other widget reads as an empty string and is left unchanged.
 */
#include "editors/field_text.h"

#include "editors/text_lines.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace editors {

QString fieldText(const QWidget* control)
{
    if (auto* line = qobject_cast<const QLineEdit*>(control))
        return line->text();
    if (auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentText();
    if (auto* memo = qobject_cast<const QPlainTextEdit*>(control))
        return memoText(*memo); // toPlainText() would turn no-break spaces into spaces
    return {};
}

void setFieldText(QWidget* control, const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(control)) {
        line->setText(text);
        // Putting the cursor at 0 after setText scrolls a long value back to its start.
        line->setCursorPosition(0);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        combo->setEditText(text);
        if (combo->lineEdit())
            combo->lineEdit()->setCursorPosition(0);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
        memo->setPlainText(text);
    }
}

} // namespace editors
