#pragma once
// The welcome window shown while the program starts.

#include <QWidget>

namespace app {

class SplashWindow : public QWidget {
    Q_OBJECT
public:
    SplashWindow();
    // Shows and paints at once, before the start-up goes on.
    void showNow();
};

} // namespace app
