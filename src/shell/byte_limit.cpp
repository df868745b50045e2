/*
 * Caps a line edit's text at a number of UTF-8 bytes: pasted line breaks are flattened first, then
 * characters just before the caret are removed, a surrogate pair as one, until the text fits, with
 * a beep when any were removed.
 */
#include "shell/byte_limit.h"

#include "shell/one_line.h"

#include <platform/services.h>

#include <QLineEdit>

namespace shell {

QValidator::State TByteLimit::validate(QString& input, int& pos) const
{
    // A paste (keyboard, middle button or drop) stays on one line.
    if (input.contains(u'\r') || input.contains(u'\n')) {
        pos = int(oneLine(input.left(pos)).size());
        input = oneLine(input);
    }
    qsizetype over = input.toUtf8().size() - bytes_;
    if (over <= 0)
        return Acceptable;
    // Example with a 5-byte limit: typing "é" (2 bytes) after "abcd" gives 6 bytes, 1 over, so the
    // loop removes "é" and leaves "abcd".
    while (over > 0 && pos > 0) {
        const bool pair = pos >= 2 && input.at(pos - 1).isLowSurrogate() && input.at(pos - 2).isHighSurrogate();
        const int width = pair ? 2 : 1;
        over -= input.mid(pos - width, width).toUtf8().size();
        input.remove(pos - width, width);
        pos -= width;
    }
    // Invalid only when the excess lies after the caret, where removing typed characters cannot
    // reach it.
    if (over > 0)
        return Invalid;
    platform::beeper().beep();
    return Acceptable;
}

void limitBytes(QLineEdit* edit, int bytes) { edit->setValidator(new TByteLimit(bytes, edit)); }

} // namespace shell
