/*
 * Turns each line break into one space. "\r\n" is replaced first, so it yields one space rather
 * than two.
 */
#include "shell/one_line.h"

namespace shell {

QString oneLine(const QString& text)
{
    QString joined = text;
    joined.replace(QLatin1String("\r\n"), QLatin1String(" "));
    joined.replace(QLatin1Char('\r'), QLatin1Char(' '));
    joined.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return joined;
}

} // namespace shell
