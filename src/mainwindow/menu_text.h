#pragma once
// Texts the user chose (template names, field values) shown as menu items
// or button captions: an "&" there is a letter, not a shortcut mark.

#include <QString>

namespace mainwindow {

inline QString literalCaption(QString text)
{
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace mainwindow
