/*
 * Test doubles for every platform service. Each fake records what it was asked in public lists and
 * answers from queues that a test fills beforehand; an empty queue gives the answer a cancelled or
 * escaped dialog gives. FakeWindowSystem keeps its own tree of windows, counts every query in
 * `reads` and writes every send, post and activate as one text line into `actions`. FakeDdeClient
 * accepts only the service and topic pairs added beforehand and writes connects, requests and
 * closes into `calls`, a list its conversations share. FakeServices installs all ten fakes through
 * ScopedServices for as long as it lives.
 */
#include "platform/fakes.h"

#include <algorithm>

namespace platform {

namespace {

// Removes and returns the oldest queued answer; on an empty queue it returns whenEmpty and leaves
// the queue as it is. The front is moved out before pop_front, which destroys the element.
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

// The reply presses Help before giving its answer; see present().
void FakeMessageBox::queueHelpThen(MessageAnswer answer) { replies_.push_back({answer, true}); }

QStringList FakeMessageBox::texts() const
{
    QStringList result;
    for (const Message& message : shown)
        result << message.text;
    return result;
}

// The message is recorded before any answer is chosen, so texts() lists every box shown. With
// nothing queued, the box gets its Escape answer: a YesNoCancel box gives Cancel, a YesNo box No.
// This fake writes no log line itself; MessageBoxService::show does that around present().
MessageAnswer FakeMessageBox::present(const Message& message, QWidget* parent)
{
    shown.push_back(message);
    const Reply reply = takeFront(replies_, Reply{escapeAnswer(message.buttons), false});
    const bool hasHelp = message.buttons == MessageButtons::OkHelp || message.buttons == MessageButtons::YesNoHelp;
    // Help is pressed only on a box that has a Help button; on an Ok or YesNo box the flag is
    // dropped and only the answer is used. The call goes through help(), so under FakeServices it
    // lands in FakeHelp::topics.
    if (reply.pressHelpFirst && hasHelp)
        help().showTopic(message.helpTopic, parent);
    return reply.answer;
}

void FakeInputBox::queueAnswer(std::optional<QString> answer) { answers_.push_back(std::move(answer)); }

// With nothing queued the box is cancelled (nullopt). A queued empty string is still an answer,
// not a cancel.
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

// maxDepth keeps the deepest nesting reached, so a test can see nested hourglasses even after
// every pop.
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

// Ids are handed out in order from next_. A window with parent 0 joins the top-level list; any
// other window is appended to its parent's children. Insertion order is the z-order that
// firstChild and nextSibling walk.
WindowId FakeWindowSystem::addWindow(const QString& className, const QString& caption, WindowId parent, bool visible)
{
    const WindowId id = next_++;
    windows_[id] = Window{className, caption, parent, visible, {}};
    if (parent == 0)
        topLevel_.push_back(id);
    else
        windows_[parent].children.push_back(id);
    return id;
}

// Every query adds one to reads, so a test can count how often the desktop was looked at.
std::vector<WindowId> FakeWindowSystem::topLevelWindows()
{
    ++reads;
    return topLevel_;
}

// An unknown window and a window without children both give 0.
WindowId FakeWindowSystem::firstChild(WindowId window)
{
    ++reads;
    const auto it = windows_.find(window);
    return it == windows_.end() || it->second.children.empty() ? 0 : it->second.children.front();
}

// at() throws for an unknown id, so callers check that the window exists first, as nextSibling
// does.
const std::vector<WindowId>& FakeWindowSystem::siblingsOf(WindowId window) const
{
    const WindowId parent = windows_.at(window).parent;
    return parent == 0 ? topLevel_ : windows_.at(parent).children;
}

// Finds the window among its siblings by a linear search; the last sibling, like an unknown
// window, gives 0.
WindowId FakeWindowSystem::nextSibling(WindowId window)
{
    ++reads;
    if (!windows_.count(window))
        return 0;
    const std::vector<WindowId>& siblings = siblingsOf(window);
    const auto it = std::find(siblings.begin(), siblings.end(), window);
    return it == siblings.end() || it + 1 == siblings.end() ? 0 : *(it + 1);
}

QString FakeWindowSystem::className(WindowId window)
{
    ++reads;
    const auto it = windows_.find(window);
    return it == windows_.end() ? QString() : it->second.className;
}

// The caption is cut to maxChars: "abcdef" with maxChars 3 gives "abc". An unknown window gives an
// empty string.
QString FakeWindowSystem::caption(WindowId window, int maxChars)
{
    ++reads;
    const auto it = windows_.find(window);
    return it == windows_.end() ? QString() : it->second.caption.left(maxChars);
}

bool FakeWindowSystem::isVisible(WindowId window)
{
    ++reads;
    const auto it = windows_.find(window);
    return it != windows_.end() && it->second.visible;
}

// The action is logged before the window is looked up, so a message to an unknown window still
// shows in actions (e.g. "send 7 SetText abc") while the call returns false. Only SetText changes
// state: it replaces the caption, so a later caption() reads the new text.
bool FakeWindowSystem::deliver(const char* how, WindowId window, const WindowMessage& message)
{
    actions << QStringLiteral("%1 %2 %3").arg(QLatin1String(how)).arg(window).arg(describe(message));
    const auto it = windows_.find(window);
    if (it == windows_.end())
        return false;
    if (message.kind == WindowMessageKind::SetText)
        it->second.caption = message.text;
    return true;
}

bool FakeWindowSystem::send(WindowId window, const WindowMessage& message) { return deliver("send", window, message); }

bool FakeWindowSystem::post(WindowId window, const WindowMessage& message) { return deliver("post", window, message); }

// Logged whether or not the window exists; true only for a known window.
bool FakeWindowSystem::activate(WindowId window)
{
    actions << QStringLiteral("activate %1").arg(window);
    return windows_.count(window) > 0;
}

namespace {

// Holds the client's calls list by reference, so the client must outlive each conversation it
// hands out. The reply is fixed when the conversation is opened.
class FakeDdeConversation : public DdeConversation {
public:
    FakeDdeConversation(QStringList& calls, std::optional<QString> reply)
        : calls_(calls), reply_(std::move(reply))
    {
    }
    ~FakeDdeConversation() override { close(); }

    std::optional<QString> request(const QString& item, int timeoutMs) override
    {
        calls_ << QStringLiteral("request %1 %2").arg(item).arg(timeoutMs);
        // A request after close() is still logged but gets no reply.
        return open_ ? reply_ : std::nullopt;
    }

    // Only the first close is logged; the destructor calls it too, so dropping an open
    // conversation logs one "close".
    void close() override
    {
        if (!open_)
            return;
        open_ = false;
        calls_ << QStringLiteral("close");
    }

private:
    QStringList& calls_;
    std::optional<QString> reply_;
    bool open_ = true;
};

} // namespace

// Adding the same service and topic again replaces the reply. A nullopt reply gives a server that
// accepts the connection but answers no request.
void FakeDdeClient::addServer(const QString& service, const QString& topic, std::optional<QString> reply)
{
    servers_[{service, topic}] = std::move(reply);
}

// An unknown pair is logged as "refused service topic" and gives no conversation.
std::unique_ptr<DdeConversation> FakeDdeClient::connect(const QString& service, const QString& topic)
{
    const auto it = servers_.find({service, topic});
    if (it == servers_.end()) {
        calls << QStringLiteral("refused %1 %2").arg(service, topic);
        return nullptr;
    }
    calls << QStringLiteral("connect %1 %2").arg(service, topic);
    return std::make_unique<FakeDdeConversation>(calls, it->second);
}

// Every member is passed, so none of the current services stays in place while this object lives.
FakeServices::FakeServices()
    : installed_(Services{&messages, &input, &dialogs, &help, &beeper, &cursor, &processes, &metrics, &windows, &dde})
{
}

} // namespace platform
