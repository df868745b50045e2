/*
 * Converts between QColor and the settings' 0x00BBGGRR integers: red in the low byte, blue in the
 * third, top byte zero.
 */
#include "mainwindow/stored_color.h"

namespace mainwindow {

QColor colorFromWin(std::uint32_t bbggrr)
{
    return QColor(int(bbggrr & 0xFF), int((bbggrr >> 8) & 0xFF), int((bbggrr >> 16) & 0xFF));
}

std::uint32_t winFromColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return std::uint32_t(rgb.red()) | (std::uint32_t(rgb.green()) << 8)
           | (std::uint32_t(rgb.blue()) << 16);
}

} // namespace mainwindow
