#pragma once
// F1: help on what the user is at. A widget carries its help topic in the
// property HelpContextProperty; F1 opens the topic of the widget the key
// goes to (the focused control, an open menu, a window without a focused
// control), else of the nearest widget around it that carries one, else
// the contents.

#include <QObject>

class QWidget;

namespace platform {

inline constexpr char HelpContextProperty[] = "HelpContext";

// The topic of the widget or of the nearest parent that carries one; 0 for
// none.
int helpTopicOf(const QWidget* widget);

// While it lives, F1 anywhere in the application opens help through help().
class HelpKey : public QObject {
public:
    explicit HelpKey(QObject* parent = nullptr);
    ~HelpKey() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace platform
