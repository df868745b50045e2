/*
 * Reads top-level windows, their class names, captions and visibility from the X server over a
 * separate xcb connection of its own, opened on first use and only under Qt's xcb platform. X11
 * holds that connection, the root window and three interned atoms, and its property method is the
 * one path for reading window properties. A failed setup is remembered, so later queries give
 * empty results without retrying. describe turns a WindowMessage into a line of text.
 */
#include "platform/window_system.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace platform {

namespace {

// xcb replies are malloc'ed.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// The longest property read: captions and class names are short.
constexpr std::uint32_t MaxPropertyWords = 4096;

} // namespace

// Example: a KeyDown with code 13 and keyData 28 gives "KeyDown 13 0x1c". A kind missing from the
// switch gives an empty string.
QString describe(const WindowMessage& message)
{
    switch (message.kind) {
    case WindowMessageKind::SetText: return QStringLiteral("SetText ") + message.text;
    case WindowMessageKind::Char: return QStringLiteral("Char %1").arg(message.code);
    case WindowMessageKind::KeyDown:
        return QStringLiteral("KeyDown %1 0x%2").arg(message.code).arg(message.keyData, 0, 16);
    case WindowMessageKind::SetFocus: return QStringLiteral("SetFocus");
    case WindowMessageKind::SelectText: return QStringLiteral("Select %1 %2").arg(message.start).arg(message.end);
    }
    return {};
}

struct DesktopWindowSystem::X11 {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t clientListStacking = XCB_ATOM_NONE;
    xcb_atom_t netWmName = XCB_ATOM_NONE;
    xcb_atom_t utf8String = XCB_ATOM_NONE;

    // x11 can drop a half-built state on an early return, and this closes its connection.
    ~X11()
    {
        if (connection)
            xcb_disconnect(connection);
    }

    xcb_atom_t atom(const char* name) const
    {
        // only_if_exists is 1, so no atom is created; an atom the server does not know comes back
        // as XCB_ATOM_NONE, and property then reads nothing for it.
        const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 1, std::uint16_t(strlen(name)), name);
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // The property's bytes; empty when it is missing or not of the type.
    QByteArray property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) const
    {
        if (name == XCB_ATOM_NONE)
            return {};
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(connection, 0, window, name, type, 0, MaxPropertyWords);
        const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
        // The type must match exactly: for example, a WM_NAME stored in another encoding than
        // STRING reads as empty.
        if (!reply || reply->type != type)
            return {};
        const int length = xcb_get_property_value_length(reply.get());
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
    }

    std::vector<WindowId> stacking() const
    {
        std::vector<WindowId> windows;
        // The property is a packed array of window ids; the count is bytes divided by the id size,
        // with any partial trailing bytes dropped.
        const QByteArray list = property(root, clientListStacking, XCB_ATOM_WINDOW);
        if (!list.isEmpty()) {
            const auto* ids = reinterpret_cast<const xcb_window_t*>(list.constData());
            for (qsizetype i = 0; i < list.size() / qsizetype(sizeof(xcb_window_t)); ++i)
                windows.push_back(ids[i]);
        } else {
            // No window manager: the root's children are the top-level
            // windows; those without a class are no program's.
            const Reply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
            if (tree) {
                const xcb_window_t* children = xcb_query_tree_children(tree.get());
                for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
                    if (!property(children[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).isEmpty())
                        windows.push_back(children[i]);
            }
        }
        // Both lists run from the bottom up.
        std::reverse(windows.begin(), windows.end());
        return windows;
    }
};

DesktopWindowSystem::DesktopWindowSystem() = default;

DesktopWindowSystem::~DesktopWindowSystem() = default;

DesktopWindowSystem::X11* DesktopWindowSystem::x11()
{
    // tried_ is set before any failure return, so each object makes at most one connection attempt
    // and a failure gives nullptr from then on.
    if (tried_)
        return x11_.get();
    tried_ = true;
    // On other platforms every query returns empty or false.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto state = std::make_unique<X11>();
    int screenNumber = 0;
    // A null display name makes xcb use the DISPLAY environment variable and fill screenNumber
    // with the default screen.
    state->connection = xcb_connect(nullptr, &screenNumber);
    // The unique_ptr frees the state on this and the later early returns.
    if (!state->connection || xcb_connection_has_error(state->connection))
        return nullptr;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(state->connection));
    // Steps the root iterator to the default screen; too few screens leaves rem at 0.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0)
        return nullptr;
    state->root = screens.data->root;
    state->clientListStacking = state->atom("_NET_CLIENT_LIST_STACKING");
    state->netWmName = state->atom("_NET_WM_NAME");
    state->utf8String = state->atom("UTF8_STRING");
    x11_ = std::move(state);
    return x11_.get();
}

std::vector<WindowId> DesktopWindowSystem::topLevelWindows()
{
    X11* x = x11();
    return x ? x->stacking() : std::vector<WindowId>{};
}

QString DesktopWindowSystem::className(WindowId window)
{
    X11* x = x11();
    if (!x || window == 0)
        return {};
    // WM_CLASS holds the instance name, a NUL, the class name, a NUL.
    const QList<QByteArray> parts = x->property(xcb_window_t(window), XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    // Example: "edit\0Edit\0" splits into "edit", "Edit" and an empty part, giving "Edit". A
    // missing property yields one empty part and so an empty name.
    return parts.size() >= 2 ? QString::fromLatin1(parts.at(1)) : QString();
}

QString DesktopWindowSystem::caption(WindowId window, int maxChars)
{
    X11* x = x11();
    if (!x || window == 0)
        return {};
    // _NET_WM_NAME in UTF-8 comes first; WM_NAME as Latin-1 is the fallback when that is missing
    // or empty.
    QString text = QString::fromUtf8(x->property(xcb_window_t(window), x->netWmName, x->utf8String));
    if (text.isEmpty())
        text = QString::fromLatin1(x->property(xcb_window_t(window), XCB_ATOM_WM_NAME, XCB_ATOM_STRING));
    // A negative maxChars is clamped to 0 and gives an empty caption.
    return text.left(std::max(0, maxChars));
}

bool DesktopWindowSystem::isVisible(WindowId window)
{
    X11* x = x11();
    if (!x || window == 0)
        return false;
    const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        x->connection, xcb_get_window_attributes(x->connection, xcb_window_t(window)), nullptr));
    // Only XCB_MAP_STATE_VIEWABLE counts, so an unmapped window, or one under an unmapped
    // ancestor, is not visible. A failed reply also gives false.
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

} // namespace platform
