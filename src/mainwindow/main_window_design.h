#pragma once
// The main window's design sizes and the small helpers its parts share.

#include <shell/user_options.h>

#include <QFont>
#include <QFrame>
#include <QIcon>
#include <QPushButton>
#include <QSize>
#include <QString>

namespace mainwindow::design {

inline constexpr int WindowHelpTopic = 1;
inline constexpr int WindowMenuHelpTopic = 29;
inline constexpr int SortButtonHelpTopic = 103;
inline constexpr int HeaderHelpTopic = 104;

// Design sizes of the blocks; the layout works out everything else.
inline constexpr QSize DesignWindowSize{780, 560};
// The record pane's fields are placed for this right page.
inline constexpr QSize DesignRightPageSize{380, 470};
inline constexpr int SpeedBarHeight = 34;
inline constexpr int SpeedButtonHeight = 26;
inline constexpr int TabSetHeight = 22;
inline constexpr QSize SplitterSize{10, 14};
inline constexpr int LetterBarWidth = 22;
inline constexpr int LetterScrollHeight = 16;
inline constexpr int NavigationBarHeight = 34;
inline constexpr int RecordBarHeight = 56;
inline constexpr int RecordBarButtonSize = 24;

// Which of the settings' fonts a control takes.
enum FontSlot { RecordButtonFont = 0, SingleLineFont = 1, MultiLineFont = 2 };
QFont fontOf(const shell::FontSetting& setting);
shell::FontSetting fontSettingOf(const QFont& font);

QFrame* newPanel(QWidget* parent, const char* name);
QPushButton* newButton(QWidget* parent, const char* name, const QString& caption, const QString& hint);
QIcon standardIcon(const QWidget* widget, int pixmap);

} // namespace mainwindow::design
