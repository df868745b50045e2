/*
 * Gives a dialog its help topic and a Help button that shows that topic.
 */
#include "shell/dialog_help.h"

#include <platform/help_key.h>
#include <platform/services.h>

#include <QBoxLayout>
#include <QPushButton>

namespace shell {

QPushButton* addHelpButton(QWidget* dialog, QBoxLayout* buttons, int topic)
{
    dialog->setProperty(platform::HelpContextProperty, topic);
    auto* help = new QPushButton(QStringLiteral("&Help"), dialog);
    help->setObjectName(QStringLiteral("HelpBtn"));
    // Not auto-default, so Enter keeps pressing the dialog's default button even after Help has
    // had the focus.
    help->setAutoDefault(false);
    QObject::connect(help, &QPushButton::clicked, dialog, [dialog, topic] { platform::help().showTopic(topic, dialog); });
    buttons->addWidget(help);
    return help;
}

} // namespace shell
