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
#include <deque>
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

private:
    ScopedServices installed_;
};

} // namespace platform
