#include "platform/fakes.h"

#include <algorithm>

namespace platform {

namespace {

template <typename T>
T takeFront(std::deque<T>& queue, T whenEmpty)
{
    if (queue.empty())
        return whenEmpty;
    T front = std::move(queue.front());
    queue.pop_front();
    return front;
}

} // namespace

void FakeMessageBox::queueAnswer(MessageAnswer answer) { replies_.push_back({answer, false}); }

void FakeMessageBox::queueHelpThen(MessageAnswer answer) { replies_.push_back({answer, true}); }

QStringList FakeMessageBox::texts() const
{
    QStringList result;
    for (const Message& message : shown)
        result << message.text;
    return result;
}

MessageAnswer FakeMessageBox::present(const Message& message, QWidget* parent)
{
    shown.push_back(message);
    const MessageAnswer cancel = message.buttons == MessageButtons::YesNo         ? MessageAnswer::No
                                 : message.buttons == MessageButtons::YesNoCancel ? MessageAnswer::Cancel
                                                                                  : MessageAnswer::Ok;
    const Reply reply = takeFront(replies_, Reply{cancel, false});
    if (reply.pressHelpFirst && message.buttons == MessageButtons::OkHelp)
        help().showTopic(message.helpTopic, parent);
    return reply.answer;
}

void FakeInputBox::queueAnswer(std::optional<QString> answer) { answers_.push_back(std::move(answer)); }

std::optional<QString> FakeInputBox::ask(const InputRequest& request, QWidget*)
{
    asked.push_back(request);
    return takeFront(answers_, std::optional<QString>{});
}

void FakeDialogs::queueOpenFile(std::optional<QString> path) { openAnswers_.push_back(std::move(path)); }
void FakeDialogs::queueSaveFile(std::optional<QString> path) { saveAnswers_.push_back(std::move(path)); }
void FakeDialogs::queueDirectory(std::optional<QString> path) { directoryAnswers_.push_back(std::move(path)); }
void FakeDialogs::queueFont(std::optional<QFont> chosen) { fontAnswers_.push_back(std::move(chosen)); }
void FakeDialogs::queueColor(std::optional<QColor> chosen) { colorAnswers_.push_back(std::move(chosen)); }

std::optional<QString> FakeDialogs::openFile(const FileRequest& request, QWidget*)
{
    openRequests.push_back(request);
    return takeFront(openAnswers_, std::optional<QString>{});
}

std::optional<QString> FakeDialogs::saveFile(const FileRequest& request, QWidget*)
{
    saveRequests.push_back(request);
    return takeFront(saveAnswers_, std::optional<QString>{});
}

std::optional<QString> FakeDialogs::directory(const FileRequest& request, QWidget*)
{
    directoryRequests.push_back(request);
    return takeFront(directoryAnswers_, std::optional<QString>{});
}

std::optional<QFont> FakeDialogs::font(const QFont& initial, QWidget*)
{
    fontRequests.push_back(initial);
    return takeFront(fontAnswers_, std::optional<QFont>{});
}

std::optional<QColor> FakeDialogs::color(const QColor& initial, QWidget*)
{
    colorRequests.push_back(initial);
    return takeFront(colorAnswers_, std::optional<QColor>{});
}

void FakeHelp::showTopic(int topic, QWidget*) { topics.push_back(topic); }

void FakeHelp::showContents(QWidget*) { ++contentsShown; }

void FakeCursor::pushBusy()
{
    ++depth;
    maxDepth = std::max(maxDepth, depth);
}

void FakeCursor::popBusy() { --depth; }

bool FakeProcessLauncher::startDetached(const ProcessRequest& request)
{
    started.push_back(request);
    return succeed;
}

FakeServices::FakeServices()
    : installed_(Services{&messages, &input, &dialogs, &help, &beeper, &cursor, &processes, &metrics})
{
}

} // namespace platform
