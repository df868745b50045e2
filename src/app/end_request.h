#pragma once
// An end asked for from outside the program's own commands (a termination
// signal). It runs from the event loop once nothing waits for an answer:
// dialogs that wait are turned down and open menus closed first, so the
// end never runs inside a dialog whose caller would go on afterwards over
// closed tables.

#include <QObject>
#include <functional>

namespace app {

class EndRequest : public QObject {
    Q_OBJECT
public:
    explicit EndRequest(std::function<void()> end, QObject* parent = nullptr);

    // Asks for the end; it runs once, from the event loop.
    void request();
    bool requested() const { return requested_; }

private:
    void tryToEnd();

    std::function<void()> end_;
    bool requested_ = false;
    int waits_ = 0;
};

} // namespace app
