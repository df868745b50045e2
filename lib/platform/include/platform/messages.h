#pragma once
// Modal message boxes. Every window reports through this service so that
// tests can answer the boxes (see platform/fakes.h) and so that every box
// shown also lands in the program's log.

#include <QString>

class QWidget;

namespace platform {

enum class MessageKind { Warning, Error, Information, Confirmation };

enum class MessageButtons {
    Ok,
    YesNo,
    // OK and Help: pressing Help opens the help topic and leaves the box
    // open; only OK (or closing) ends it.
    OkHelp,
    // "&Yes", "&No" and "Cancel"; closing the box (Escape) is Cancel.
    YesNoCancel,
    // Yes, No and Help: Help as above; closing counts as No.
    YesNoHelp,
};

// What ended the box. Closing a Yes/No box with Escape counts as No, a
// Yes/No/Cancel box as Cancel.
enum class MessageAnswer { Ok, Yes, No, Cancel };

struct Message {
    MessageKind kind = MessageKind::Information;
    // "\r" inside the text is a line break.
    QString text;
    MessageButtons buttons = MessageButtons::Ok;
    // 0: no help topic.
    int helpTopic = 0;
    // Empty: the kind's own caption ("Warning", "Error", "Information",
    // "Confirm").
    QString caption;
};

// The answer a box gives when it is closed (Escape): No for Yes/No boxes,
// Cancel for Yes/No/Cancel boxes, else OK.
MessageAnswer escapeAnswer(MessageButtons buttons);

// The caption a box of this kind gets when the message names none.
QString defaultCaption(MessageKind kind);

// The text as displayed: each "\r" (and "\r\n") becomes one line break;
// a "$" never ends a line (file names such as TEMP$$$.DBF stay whole).
QString displayText(const QString& text);

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;

    // Logs the message and its answer, then shows it through the installed
    // implementation.
    MessageAnswer show(const Message& message, QWidget* parent = nullptr);

    // Shorthands for the common boxes.
    void error(const QString& text, QWidget* parent = nullptr);
    void warning(const QString& text, QWidget* parent = nullptr);
    void information(const QString& text, QWidget* parent = nullptr);
    // A confirmation with Yes and No; true only for Yes.
    bool confirm(const QString& text, QWidget* parent = nullptr, int helpTopic = 0);

protected:
    virtual MessageAnswer present(const Message& message, QWidget* parent) = 0;
};

} // namespace platform
