/*
 * The part of message boxes shared by every implementation. show() asks the subclass's present()
 * for the answer and then writes one log line with the kind, the flattened text and the answer;
 * error, warning, information and confirm only build a Message and go through show(), so each box
 * is logged whichever service is installed.
 */
#include "platform/messages.h"

#include "platform/log.h"

namespace platform {

namespace {

// Lower-case kind names for the log line.
QString kindName(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning: return QStringLiteral("warning");
    case MessageKind::Error: return QStringLiteral("error");
    case MessageKind::Information: return QStringLiteral("information");
    case MessageKind::Confirmation: return QStringLiteral("confirmation");
    }
    return {};
}

QString answerName(MessageAnswer answer)
{
    switch (answer) {
    case MessageAnswer::Ok: return QStringLiteral("OK");
    case MessageAnswer::Yes: return QStringLiteral("Yes");
    case MessageAnswer::No: return QStringLiteral("No");
    case MessageAnswer::Cancel: return QStringLiteral("Cancel");
    }
    return {};
}

} // namespace

// Help buttons do not change the answer: YesNoHelp ends like YesNo, OkHelp like Ok.
MessageAnswer escapeAnswer(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::YesNo:
    case MessageButtons::YesNoHelp: return MessageAnswer::No;
    case MessageButtons::YesNoCancel: return MessageAnswer::Cancel;
    case MessageButtons::Ok:
    case MessageButtons::OkHelp: return MessageAnswer::Ok;
    }
    return MessageAnswer::Ok;
}

QString defaultCaption(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning: return QStringLiteral("Warning");
    case MessageKind::Error: return QStringLiteral("Error");
    case MessageKind::Information: return QStringLiteral("Information");
    case MessageKind::Confirmation: return QStringLiteral("Confirm");
    }
    return {};
}

QString displayText(const QString& text)
{
    QString shown = text;
    // "\r\n" must be replaced before a lone "\r", or it would become two line breaks: "a\r\nb\rc"
    // gives "a\nb\nc".
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A line may break between two "$" (Unicode's rules for currency
    // signs), which cut the name TEMP$$$.DBF in two; a word joiner after
    // each "$" keeps such names whole.
    shown.replace(QLatin1Char('$'), QStringLiteral("$\u2060"));
    return shown;
}

MessageAnswer MessageBoxService::show(const Message& message, QWidget* parent)
{
    // One log line per box: the text on one line, so "\r" stays visible.
    const QString flat = oneLogLine(message.text);
    const MessageAnswer answer = present(message, parent);
    logLine(QStringLiteral("Message (%1): %2 -> %3").arg(kindName(message.kind), flat, answerName(answer)));
    return answer;
}

void MessageBoxService::error(const QString& text, QWidget* parent)
{
    show({MessageKind::Error, text, MessageButtons::Ok, 0, {}}, parent);
}

void MessageBoxService::warning(const QString& text, QWidget* parent)
{
    show({MessageKind::Warning, text, MessageButtons::Ok, 0, {}}, parent);
}

void MessageBoxService::information(const QString& text, QWidget* parent)
{
    show({MessageKind::Information, text, MessageButtons::Ok, 0, {}}, parent);
}

// Escape on a YesNo box gives No, so a closed box counts as false.
bool MessageBoxService::confirm(const QString& text, QWidget* parent, int helpTopic)
{
    return show({MessageKind::Confirmation, text, MessageButtons::YesNo, helpTopic, {}}, parent)
        == MessageAnswer::Yes;
}

} // namespace platform
