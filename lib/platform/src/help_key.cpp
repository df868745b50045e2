/*
 * Handles F1 for the whole program. HelpKey filters every event the application delivers; a key
 * press of F1 with no modifier other than the keypad one is taken at the widget it was sent to and
 * opens that widget's help topic, or the contents when neither it nor any parent names one.
 * helpTopicOf finds the topic by walking up the parent chain.
 */
#include "platform/help_key.h"

#include "platform/services.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace platform {

// The first widget, going up from this one, whose HelpContextProperty is positive wins; a missing
// property reads as 0. A null widget gives 0.
int helpTopicOf(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        const int topic = widget->property(HelpContextProperty).toInt();
        if (topic > 0)
            return topic;
    }
    return 0;
}

// Needs a QCoreApplication at construction time.
HelpKey::HelpKey(QObject* parent) : QObject(parent) { QCoreApplication::instance()->installEventFilter(this); }

// The application may already be gone when this is destroyed, so it is checked first.
HelpKey::~HelpKey()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool HelpKey::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || !widget)
        return false;
    // Taken here, at the widget the key was sent to, before it can travel
    // on to the parents.
    if (const int topic = helpTopicOf(widget))
        help().showTopic(topic, widget->window());
    else
        help().showContents(widget->window());
    // Returning true consumes the key, so neither the widget nor its parents see this F1.
    return true;
}

} // namespace platform
