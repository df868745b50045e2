#pragma once
// Services for the end of a run that has no display left (the X server
// went away): nothing can be shown or answered, so every box gets the
// answer its Escape key gives (logged, as every box is) and every input
// box and file dialog is cancelled. Install with ScopedServices.

#include "platform/dialogs.h"
#include "platform/messages.h"
#include "platform/services.h"

namespace platform {

class UnattendedMessageBox : public MessageBoxService {
protected:
    MessageAnswer present(const Message& message, QWidget* parent) override;
};

class UnattendedInputBox : public InputBoxService {
public:
    std::optional<QString> ask(const InputRequest& request, QWidget* parent = nullptr) override;
};

class UnattendedDialogs : public CommonDialogs {
public:
    std::optional<QString> openFile(const FileRequest& request, QWidget* parent = nullptr) override;
    std::optional<QString> saveFile(const FileRequest& request, QWidget* parent = nullptr) override;
    std::optional<QString> directory(const FileRequest& request, QWidget* parent = nullptr) override;
    std::optional<QFont> font(const QFont& initial, QWidget* parent = nullptr) override;
    std::optional<QColor> color(const QColor& initial, QWidget* parent = nullptr) override;
};

// The three installed while it lives.
class UnattendedServices {
public:
    UnattendedServices();

private:
    UnattendedMessageBox messages_;
    UnattendedInputBox input_;
    UnattendedDialogs dialogs_;
    ScopedServices installed_;
};

} // namespace platform
