/*
 * Binds a menu item to a button. A filter object owned by the item copies the button's enabled
 * state into the item on each EnabledChange. The item's triggered signal clicks the button only
 * while the button is enabled.
 */
#include "mainwindow/button_command.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QPointer>

namespace mainwindow {
namespace {

// Watches the button's enabled state on the item's behalf.
class EnabledFollower : public QObject {
public:
    EnabledFollower(QAction* item, QAbstractButton* button) : QObject(item), item_(item), button_(button)
    {
        button->installEventFilter(this);
        item->setEnabled(button->isEnabled());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == button_ && event->type() == QEvent::EnabledChange)
            item_->setEnabled(button_->isEnabled());
        // Returning false lets the button still receive every event it is sent.
        return false;
    }

private:
    QAction* item_;
    QPointer<QAbstractButton> button_;
};

} // namespace

void runsButton(QAction* item, QAbstractButton* button)
{
    // The follower is parented to the item, so it is deleted with it.
    new EnabledFollower(item, button);
    QObject::connect(item, &QAction::triggered, button, [button] {
        if (button->isEnabled())
            button->click();
    });
}

} // namespace mainwindow
