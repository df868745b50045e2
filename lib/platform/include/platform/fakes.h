#pragma once
// Test doubles for every platform service. A test creates one
// FakeServices; while it lives every window talks to its fakes, which
// record each call and return scripted answers. Nothing ever opens a real
// modal window, so no test can block.
//
//   platform::FakeServices fake;
//   fake.messages.queueAnswer(platform::MessageAnswer::Yes);   // next box
//   fake.input.queueAnswer(QStringLiteral("YES"));            // next input box
//   fake.dialogs.queueOpenFile(QStringLiteral("/tmp/a.txt"));  // next open dialog
//   ... run the code ...
//   EXPECT_EQ(fake.messages.shown.size(), 1u);
//   EXPECT_EQ(fake.messages.shown[0].text, "Wrong Password!");
//
// When its queue is empty a fake gives the "cancel" answer: OK for OK
// boxes, No for Yes/No boxes, Cancel for Yes/No/Cancel boxes,
// std::nullopt for input boxes and dialogs.
// A box scripted with queueHelpThen presses Help first (which goes to the
// fake help service, the box staying open) and then gives the answer.

#include "platform/services.h"

#include <QFont>
#include <QStringList>
#include <deque>
#include <map>
#include <optional>
#include <vector>

namespace platform {

class FakeMessageBox : public MessageBoxService {
public:
    void queueAnswer(MessageAnswer answer);
    void queueHelpThen(MessageAnswer answer);

    std::vector<Message> shown;
    // Texts only, for short assertions.
    QStringList texts() const;

protected:
    MessageAnswer present(const Message& message, QWidget* parent) override;

private:
    struct Reply {
        MessageAnswer answer;
        bool pressHelpFirst;
    };
    std::deque<Reply> replies_;
};

class FakeInputBox : public InputBoxService {
public:
    void queueAnswer(std::optional<QString> answer);
    std::optional<QString> ask(const InputRequest& request, QWidget* parent = nullptr) override;

    std::vector<InputRequest> asked;

private:
    std::deque<std::optional<QString>> answers_;
};

class FakeDialogs : public CommonDialogs {
public:
    void queueOpenFile(std::optional<QString> path);
    void queueSaveFile(std::optional<QString> path);
    void queueDirectory(std::optional<QString> path);
    void queueFont(std::optional<QFont> font);
    void queueColor(std::optional<QColor> color);

    std::optional<QString> openFile(const FileRequest& request, QWidget* parent = nullptr) override;
    std::optional<QString> saveFile(const FileRequest& request, QWidget* parent = nullptr) override;
    std::optional<QString> directory(const FileRequest& request, QWidget* parent = nullptr) override;
    std::optional<QFont> font(const QFont& initial, QWidget* parent = nullptr) override;
    std::optional<QColor> color(const QColor& initial, QWidget* parent = nullptr) override;

    std::vector<FileRequest> openRequests;
    std::vector<FileRequest> saveRequests;
    std::vector<FileRequest> directoryRequests;
    std::vector<QFont> fontRequests;
    std::vector<QColor> colorRequests;

private:
    std::deque<std::optional<QString>> openAnswers_;
    std::deque<std::optional<QString>> saveAnswers_;
    std::deque<std::optional<QString>> directoryAnswers_;
    std::deque<std::optional<QFont>> fontAnswers_;
    std::deque<std::optional<QColor>> colorAnswers_;
};

class FakeHelp : public HelpService {
public:
    void showTopic(int topic, QWidget* parent = nullptr) override;
    void showContents(QWidget* parent = nullptr) override;

    std::vector<int> topics;
    int contentsShown = 0;
};

class FakeBeeper : public Beeper {
public:
    void beep() override { ++beeps; }
    int beeps = 0;
};

class FakeCursor : public CursorService {
public:
    void pushBusy() override;
    void popBusy() override;

    // Busy levels now; 0 when the cursor is back to normal.
    int depth = 0;
    // Highest level reached, to check that the hourglass was shown.
    int maxDepth = 0;
};

class FakeProcessLauncher : public ProcessLauncher {
public:
    bool startDetached(const ProcessRequest& request) override;

    std::vector<ProcessRequest> started;
    // What startDetached answers.
    bool succeed = true;
};

class FakeMetrics : public SystemMetrics {
public:
    QSize screenSize() const override { return screen; }
    int scrollBarExtent() const override { return scrollBar; }
    int captionHeight() const override { return caption; }
    int frameWidth() const override { return frame; }

    QSize screen{1280, 800};
    int scrollBar = 16;
    int caption = 22;
    int frame = 4;
};

// A scripted desktop of windows. Reads are answered from the windows
// added; sends, posts and activations are recorded in `actions`, one line
// each: "send 5 SetText http://a/", "post 5 KeyDown 13 0x1c0001",
// "activate 2" (see describe()). A SetText changes the window's caption,
// as it would change a real control's text.
class FakeWindowSystem : public WindowSystem {
public:
    // parent 0: a top-level window, below those added before it. Children
    // follow each other in the order they are added.
    WindowId addWindow(const QString& className, const QString& caption = {}, WindowId parent = 0,
                       bool visible = true);

    std::vector<WindowId> topLevelWindows() override;
    WindowId firstChild(WindowId window) override;
    WindowId nextSibling(WindowId window) override;
    QString className(WindowId window) override;
    QString caption(WindowId window, int maxChars = 255) override;
    bool isVisible(WindowId window) override;
    bool send(WindowId window, const WindowMessage& message) override;
    bool post(WindowId window, const WindowMessage& message) override;
    bool activate(WindowId window) override;

    QStringList actions;
    // Every read (window list, child, sibling, class, caption, visibility).
    int reads = 0;

private:
    struct Window {
        QString className;
        QString caption;
        WindowId parent = 0;
        bool visible = true;
        std::vector<WindowId> children;
    };
    bool deliver(const char* how, WindowId window, const WindowMessage& message);
    const std::vector<WindowId>& siblingsOf(WindowId window) const;

    std::map<WindowId, Window> windows_;
    std::vector<WindowId> topLevel_;
    WindowId next_ = 1;
};

// Scripted DDE servers. Every call is recorded in `calls`: "connect
// NETSCAPE WWW_OpenURL" (or "refused ..." when no server takes it),
// "request <item> <time-out>", "close".
class FakeDdeClient : public DdeClient {
public:
    // A server that takes the service and topic and answers every request
    // with the reply (nullopt: the request fails).
    void addServer(const QString& service, const QString& topic, std::optional<QString> reply = QString());

    std::unique_ptr<DdeConversation> connect(const QString& service, const QString& topic) override;

    QStringList calls;

private:
    std::map<std::pair<QString, QString>, std::optional<QString>> servers_;
};

// All fakes, installed for the lifetime of the object.
class FakeServices {
public:
    FakeServices();
    FakeServices(const FakeServices&) = delete;
    FakeServices& operator=(const FakeServices&) = delete;

    FakeMessageBox messages;
    FakeInputBox input;
    FakeDialogs dialogs;
    FakeHelp help;
    FakeBeeper beeper;
    FakeCursor cursor;
    FakeProcessLauncher processes;
    FakeMetrics metrics;
    FakeWindowSystem windows;
    FakeDdeClient dde;

private:
    ScopedServices installed_;
};

} // namespace platform
