#pragma once
// Colours in the settings files are stored as 32-bit 0x00BBGGRR values
// (0x0000FF is red). These two functions are the only place that knows it.

#include <QColor>
#include <cstdint>

namespace mainwindow {

QColor colorFromWin(std::uint32_t bbggrr);
std::uint32_t winFromColor(const QColor& color);

} // namespace mainwindow
