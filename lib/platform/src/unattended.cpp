/*
 * Services that never wait for a user. The message box answers with whatever escapeAnswer gives
 * for the message's buttons, and every input, file, font and colour request returns nothing, as a
 * cancelled dialog would.
 */
#include "platform/unattended.h"

#include <QColor>
#include <QFont>

namespace platform {

MessageAnswer UnattendedMessageBox::present(const Message& message, QWidget*) { return escapeAnswer(message.buttons); }

std::optional<QString> UnattendedInputBox::ask(const InputRequest&, QWidget*) { return std::nullopt; }

std::optional<QString> UnattendedDialogs::openFile(const FileRequest&, QWidget*) { return std::nullopt; }
std::optional<QString> UnattendedDialogs::saveFile(const FileRequest&, QWidget*) { return std::nullopt; }
std::optional<QString> UnattendedDialogs::directory(const FileRequest&, QWidget*) { return std::nullopt; }
std::optional<QFont> UnattendedDialogs::font(const QFont&, QWidget*) { return std::nullopt; }
std::optional<QColor> UnattendedDialogs::color(const QColor&, QWidget*) { return std::nullopt; }

// Only the messages, input and dialogs slots are named here, each pointing at a member, so the
// table is valid only while this object lives.
UnattendedServices::UnattendedServices()
    : installed_(Services{.messages = &messages_, .input = &input_, .dialogs = &dialogs_})
{
}

} // namespace platform
