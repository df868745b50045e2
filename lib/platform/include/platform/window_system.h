#pragma once
// Other programs' windows, as far as the desktop lets a program see and
// drive them: the top-level windows in stacking order, their child windows,
// class names and captions, and the messages one program may send or post
// to another's controls (set a text, type a character, press a key, take
// the focus, select text) or the request to bring a window to the front.
//
// On X11 the top-level windows are read from the window manager's stacking
// list (class from WM_CLASS, caption from _NET_WM_NAME); X11 has no child
// controls and no such messages, so those calls find nothing and do
// nothing. Wayland and the offscreen platform show no windows at all.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// 0: no window.
using WindowId = std::uint64_t;

enum class WindowMessageKind {
    SetText,    // replace the control's text with `text`
    Char,       // a typed character: `code` is its character code
    KeyDown,    // a key pressed: `code` is the virtual key, `keyData` its repeat count and scan code
    SetFocus,   // the control takes the focus
    SelectText, // select from `start` to `end` (end -1: to the end)
};

struct WindowMessage {
    WindowMessageKind kind = WindowMessageKind::SetText;
    QString text;
    int code = 0;
    std::uint32_t keyData = 0;
    int start = 0;
    int end = 0;

    static WindowMessage setText(const QString& text) { return {WindowMessageKind::SetText, text}; }
    static WindowMessage character(int code) { return {WindowMessageKind::Char, {}, code}; }
    static WindowMessage keyDown(int key, std::uint32_t keyData = 0) { return {WindowMessageKind::KeyDown, {}, key, keyData}; }
    static WindowMessage setFocus() { return {WindowMessageKind::SetFocus}; }
    static WindowMessage select(int start, int end) { return {WindowMessageKind::SelectText, {}, 0, 0, start, end}; }

    bool operator==(const WindowMessage&) const = default;
};

// The message as one line of text, for logs and tests: "SetText abc",
// "Char 32", "KeyDown 13 0x1c0001", "SetFocus", "Select 65535 -1".
QString describe(const WindowMessage& message);

// The virtual keys the browser link presses.
inline constexpr int KeyEnter = 13;
inline constexpr int KeyHome = 36;
inline constexpr int KeyDelete = 46;

// Key data: repeat count in bits 0-15, scan code in bits 16-23.
constexpr std::uint32_t keyData(int repeatCount, int scanCode = 0)
{
    return std::uint32_t(repeatCount & 0xFFFF) | (std::uint32_t(scanCode & 0xFF) << 16);
}

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // The top-level windows of the desktop, topmost first.
    virtual std::vector<WindowId> topLevelWindows() = 0;
    // Child windows in z-order; 0 when there is none.
    virtual WindowId firstChild(WindowId window) = 0;
    virtual WindowId nextSibling(WindowId window) = 0;
    virtual QString className(WindowId window) = 0;
    // The window's text, at most maxChars characters.
    virtual QString caption(WindowId window, int maxChars = 255) = 0;
    virtual bool isVisible(WindowId window) = 0;

    // Sent: handled before the call returns. Posted: queued for the
    // window's program. False when the window is gone or the desktop
    // carries no such messages.
    virtual bool send(WindowId window, const WindowMessage& message) = 0;
    virtual bool post(WindowId window, const WindowMessage& message) = 0;
    virtual bool activate(WindowId window) = 0;
};

// The desktop's windows as the running platform shows them (see above).
class DesktopWindowSystem : public WindowSystem {
public:
    DesktopWindowSystem();
    ~DesktopWindowSystem() override;
    DesktopWindowSystem(const DesktopWindowSystem&) = delete;
    DesktopWindowSystem& operator=(const DesktopWindowSystem&) = delete;

    std::vector<WindowId> topLevelWindows() override;
    WindowId firstChild(WindowId) override { return 0; }
    WindowId nextSibling(WindowId) override { return 0; }
    QString className(WindowId window) override;
    QString caption(WindowId window, int maxChars = 255) override;
    bool isVisible(WindowId window) override;
    bool send(WindowId, const WindowMessage&) override { return false; }
    bool post(WindowId, const WindowMessage&) override { return false; }
    bool activate(WindowId) override { return false; }

private:
    struct X11;
    // Connected on first use, and only on X11.
    X11* x11();
    std::unique_ptr<X11> x11_;
    bool tried_ = false;
};

} // namespace platform
