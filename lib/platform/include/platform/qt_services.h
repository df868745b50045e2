#pragma once
// The Qt implementations of the platform services: real dialogs, the help
// window, QApplication's beep and override cursor, QProcess::startDetached
// and the style's metrics. They are the defaults of platform/services.h; a
// program only needs this header to reach the help window directly.

#include "platform/services.h"

#include <QPointer>
#include <memory>

class QDialog;
class QWidget;

namespace platform {

// On the offscreen platform (tests) a real modal dialog would wait forever
// for an answer nobody gives: the Qt services stop the program with a
// message naming the dialog instead. A test that drives the real dialogs
// itself allows them here.
void allowRealDialogsOffscreen(bool allowed);

class QtMessageBox : public MessageBoxService {
protected:
    MessageAnswer present(const Message& message, QWidget* parent) override;
};

// The dialog QtMessageBox shows, built but not run, so that its look can be
// checked (objectNames: "MessageText", "MessageIcon"; the buttons are in a
// QDialogButtonBox named "MessageButtons").
std::unique_ptr<QDialog> buildMessageDialog(const Message& message, QWidget* parent);

class QtInputBox : public InputBoxService {
public:
    std::optional<QString> ask(const InputRequest& request, QWidget* parent = nullptr) override;
};

class QtDialogs : public CommonDialogs {
public:
    std::optional<QString> openFile(const FileRequest& request, QWidget* parent = nullptr) override;
    std::optional<QString> saveFile(const FileRequest& request, QWidget* parent = nullptr) override;
    std::optional<QString> directory(const FileRequest& request, QWidget* parent = nullptr) override;
    std::optional<QFont> font(const QFont& initial, QWidget* parent = nullptr) override;
    std::optional<QColor> color(const QColor& initial, QWidget* parent = nullptr) override;
};

// One help window for the whole program, created on first use.
class QtHelp : public HelpService {
public:
    ~QtHelp() override;
    void showTopic(int topic, QWidget* parent = nullptr) override;
    void showContents(QWidget* parent = nullptr) override;

private:
    QWidget& window();
    QPointer<QWidget> window_;
};

class QtBeeper : public Beeper {
public:
    void beep() override;
};

class QtCursor : public CursorService {
public:
    void pushBusy() override;
    void popBusy() override;
};

class QtProcessLauncher : public ProcessLauncher {
public:
    bool startDetached(const ProcessRequest& request) override;
};

class QtMetrics : public SystemMetrics {
public:
    QSize screenSize() const override;
    int scrollBarExtent() const override;
    int captionHeight() const override;
    int frameWidth() const override;
};

} // namespace platform
