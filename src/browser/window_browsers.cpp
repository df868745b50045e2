#include "browser/window_browsers.h"

#include <platform/services.h>

namespace browser {

using platform::WindowId;
using platform::WindowMessage;

namespace {

const QString Edit = QStringLiteral("Edit");
const QString ComboBox = QStringLiteral("ComboBox");
const QString Dialog = QStringLiteral("#32770");
const QString AfxFrameOrView = QStringLiteral("AfxFrameOrView");
const QString NcsaMosaic = QStringLiteral("NCSA Mosaic");

// A caption that names NCSA Mosaic: at its start in any case, or anywhere
// as written.
bool namesNcsaMosaic(const QString& caption)
{
    return caption.startsWith(NcsaMosaic, Qt::CaseInsensitive) || caption.contains(NcsaMosaic);
}

} // namespace

WindowBrowser::WindowBrowser(int attempt, platform::WindowSystem& windows, QWidget* parent)
    : attempt_(attempt), windows_(windows), parent_(parent)
{
}

// ---------------------------------------------------------------- walking windows

bool WindowBrowser::isClass(WindowId window, const QString& className)
{
    return window != 0 && windows_.className(window).compare(className, Qt::CaseInsensitive) == 0;
}

bool WindowBrowser::startsWith(WindowId window, const QString& prefix)
{
    return window != 0 && windows_.className(window).startsWith(prefix, Qt::CaseInsensitive);
}

WindowId WindowBrowser::topLevel(const QString& className)
{
    for (const WindowId window : windows_.topLevelWindows())
        if (isClass(window, className))
            return window;
    return 0;
}

WindowId WindowBrowser::siblingOfClass(WindowId from, const QString& className)
{
    for (WindowId window = from; window != 0; window = windows_.nextSibling(window))
        if (isClass(window, className))
            return window;
    return 0;
}

WindowId WindowBrowser::siblingStartingWith(WindowId from, const QString& prefix)
{
    for (WindowId window = from; window != 0; window = windows_.nextSibling(window))
        if (startsWith(window, prefix))
            return window;
    return 0;
}

WindowId WindowBrowser::childStartingWith(WindowId parent, const QString& prefix)
{
    return parent == 0 ? 0 : siblingStartingWith(windows_.firstChild(parent), prefix);
}

WindowId WindowBrowser::secondChild(WindowId parent)
{
    const WindowId first = parent == 0 ? 0 : windows_.firstChild(parent);
    return first == 0 ? 0 : windows_.nextSibling(first);
}

// Steps: 'c' the first child, 's' the next sibling.
WindowId WindowBrowser::path(WindowId start, const char* steps)
{
    WindowId window = start;
    for (const char* step = steps; *step != '\0' && window != 0; ++step)
        window = *step == 'c' ? windows_.firstChild(window) : windows_.nextSibling(window);
    return window;
}

// ---------------------------------------------------------------- finding

std::optional<WindowBrowser::Found> WindowBrowser::find(bool capturing)
{
    switch (attempt_) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6: return findInternetExplorer();
    case 7: return findAfxFrame();
    case 9: return findCompuServe();
    case 10: return findNcsaMosaic();
    case 11: return findSpryMosaic();
    case 12: return findSpryFrame(capturing);
    case 13: return findAmericaOnline();
    default: return std::nullopt;
    }
}

std::optional<WindowBrowser::Found> WindowBrowser::findInternetExplorer()
{
    const auto edit = [this](WindowId main, WindowId box) -> std::optional<Found> {
        if (!isClass(box, Edit))
            return std::nullopt;
        return Found{main, box};
    };
    if (attempt_ == 1 || attempt_ == 2) {
        const WindowId main = topLevel(QStringLiteral("IExplorer_Frame"));
        const QStringList steps = attempt_ == 1
                                      ? QStringList{QStringLiteral("SizableRebar"), QStringLiteral("ie_ReBarWindow"), ComboBox}
                                      : QStringList{QStringLiteral("IExplorer_TBar"), QStringLiteral("IExplorer_GWC"), ComboBox};
        WindowId window = main;
        for (const QString& step : steps)
            window = childStartingWith(window, step);
        return edit(main, window == 0 ? 0 : windows_.firstChild(window));
    }
    if (attempt_ == 3) {
        const WindowId main = topLevel(QStringLiteral("IExplorer_Frame"));
        return edit(main, path(main, "csccc"));
    }
    if (attempt_ == 4) {
        const WindowId main = topLevel(QStringLiteral("Internet Explorer_Frame"));
        const WindowId bar = path(main, "cs");
        const WindowId combo = siblingOfClass(secondChild(bar), ComboBox);
        const WindowId box = combo == 0 ? 0 : windows_.firstChild(combo);
        if (box == 0)
            return std::nullopt;
        return Found{main, box};
    }
    // Attempt 6.
    const WindowId main = topLevel(QStringLiteral("IEFrame"));
    if (main == 0)
        return std::nullopt;
    if (const WindowId box = path(main, "csccscc"); isClass(box, Edit))
        return Found{main, box};
    WindowId window = main;
    for (const char* step : {"SizableRebar", "ReBarWindow32", "ComboBoxEx32"})
        window = childStartingWith(window, QLatin1String(step));
    return edit(main, path(window, "cc"));
}

std::optional<WindowBrowser::Found> WindowBrowser::findAfxFrame()
{
    WindowId main = 0;
    for (const WindowId window : windows_.topLevelWindows())
        if (startsWith(window, QStringLiteral("Afx:b:"))) {
            main = window;
            break;
        }
    if (main == 0)
        main = topLevel(AfxFrameOrView);
    const WindowId dialog = siblingOfClass(secondChild(main), Dialog);
    const WindowId next = dialog == 0 ? 0 : windows_.nextSibling(dialog);
    WindowId box = next == 0 ? 0 : windows_.firstChild(next);
    if (isClass(box, ComboBox))
        box = windows_.firstChild(box);
    if (box == 0)
        return std::nullopt;
    return Found{main, box};
}

std::optional<WindowBrowser::Found> WindowBrowser::findCompuServe()
{
    const WindowId main = topLevel(QStringLiteral("CIM3MainClass"));
    const WindowId frame = main == 0 ? 0 : siblingStartingWith(windows_.firstChild(main), QStringLiteral("Afx:400000:0:"));
    const WindowId combo = frame == 0 ? 0 : siblingStartingWith(windows_.firstChild(frame), ComboBox);
    const WindowId box = combo == 0 ? 0 : windows_.firstChild(combo);
    if (!isClass(box, Edit))
        return std::nullopt;
    return Found{main, box, combo};
}

bool WindowBrowser::oldNcsaMosaicRunning()
{
    for (const WindowId window : windows_.topLevelWindows())
        if (isClass(window, AfxFrameOrView) && namesNcsaMosaic(windows_.caption(window)))
            return true;
    return false;
}

std::optional<WindowBrowser::Found> WindowBrowser::findNcsaMosaic()
{
    if (oldNcsaMosaicRunning()) {
        platform::messages().information(QLatin1String(MosaicNotSupportedText), parent_);
        return std::nullopt;
    }
    WindowId main = 0;
    for (const WindowId window : windows_.topLevelWindows())
        if (windows_.isVisible(window) && startsWith(window, QStringLiteral("Afx:b"))) {
            main = window;
            break;
        }
    if (main == 0 || !namesNcsaMosaic(windows_.caption(main)))
        return std::nullopt;
    const WindowId dialog = siblingOfClass(secondChild(main), Dialog);
    const WindowId combo = siblingOfClass(secondChild(dialog), ComboBox);
    const WindowId box = combo == 0 ? 0 : windows_.firstChild(combo);
    if (box == 0)
        return std::nullopt;
    return Found{main, box};
}

std::optional<WindowBrowser::Found> WindowBrowser::findSpryMosaic()
{
    const WindowId main = topLevel(QStringLiteral("SPRYMosaicCls"));
    const WindowId dialog = siblingOfClass(secondChild(main), Dialog);
    const WindowId combo = siblingOfClass(secondChild(dialog), ComboBox);
    const WindowId box = combo == 0 ? 0 : windows_.firstChild(combo);
    if (box == 0)
        return std::nullopt;
    return Found{main, box};
}

std::optional<WindowBrowser::Found> WindowBrowser::findSpryFrame(bool capturing)
{
    WindowId main = 0;
    for (const WindowId window : windows_.topLevelWindows())
        if (isClass(window, AfxFrameOrView)
            && windows_.caption(window).startsWith(QLatin1String("SPRY Mosaic"), Qt::CaseInsensitive)) {
            main = window;
            break;
        }
    Found found{main};
    for (WindowId window = secondChild(main); window != 0; window = windows_.nextSibling(window)) {
        if (!isClass(window, Dialog))
            continue;
        if (capturing)
            if (const WindowId titleBox = siblingOfClass(secondChild(window), ComboBox))
                found.titleBox = titleBox;
        const WindowId next = windows_.nextSibling(window);
        if (!isClass(next, Dialog))
            continue;
        const WindowId combo = siblingOfClass(secondChild(next), ComboBox);
        found.addressBox = combo == 0 ? 0 : windows_.firstChild(combo);
        if (found.addressBox == 0)
            return std::nullopt;
        return found;
    }
    return std::nullopt;
}

std::optional<WindowBrowser::Found> WindowBrowser::findAmericaOnline()
{
    const WindowId main = topLevel(QStringLiteral("AOL Frame25"));
    const WindowId client = main == 0 ? 0 : windows_.firstChild(main);
    for (WindowId r = client == 0 ? 0 : windows_.firstChild(client); r != 0; r = windows_.nextSibling(r)) {
        const WindowId s = windows_.firstChild(r);
        if (const WindowId combo = s == 0 ? 0 : siblingOfClass(s, QStringLiteral("_AOL_Combobox"))) {
            const WindowId box = windows_.firstChild(combo);
            if (box == 0)
                return std::nullopt;
            return Found{main, box};
        }
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- capture and send

QString WindowBrowser::titleOf(const Found& found)
{
    switch (attempt_) {
    case 10: return ncsaTitle(windows_.caption(found.main));
    case 11: return spryTitle(windows_.caption(found.main));
    case 12: return found.titleBox == 0 ? QString() : windows_.caption(found.titleBox);
    default: return generalTitle(windows_.caption(found.main));
    }
}

std::optional<PageInfo> WindowBrowser::capture()
{
    const std::optional<Found> found = find(true);
    if (!found)
        return std::nullopt;
    return PageInfo{windows_.caption(found->addressBox), titleOf(*found)};
}

bool WindowBrowser::send(const QString& address)
{
    const std::optional<Found> found = find(false);
    if (!found)
        return false;
    const WindowId box = found->addressBox;
    const WindowMessage enter = WindowMessage::keyDown(platform::KeyEnter);
    switch (attempt_) {
    case 1:
    case 2:
        windows_.activate(found->main);
        windows_.send(box, WindowMessage::setText(address));
        windows_.send(box, WindowMessage::character(' '));
        windows_.post(box, enter);
        break;
    case 9:
        windows_.activate(found->main);
        windows_.send(box, WindowMessage::setText(address));
        windows_.post(found->comboBox, WindowMessage::setFocus());
        windows_.post(box, WindowMessage::select(65535, -1));
        windows_.post(box, WindowMessage::keyDown(platform::KeyHome, platform::keyData(1)));
        windows_.post(box, WindowMessage::keyDown(platform::KeyEnter, platform::keyData(1, 28)));
        break;
    case 11:
        windows_.post(box, WindowMessage::select(0, -1));
        windows_.post(box, WindowMessage::keyDown(platform::KeyDelete));
        windows_.post(box, WindowMessage::setText(address));
        windows_.post(box, enter);
        windows_.activate(found->main);
        break;
    case 12:
    case 13:
        if (attempt_ == 12)
            windows_.post(box, WindowMessage::setText(address));
        else
            windows_.send(box, WindowMessage::setText(address));
        windows_.post(box, enter);
        windows_.activate(found->main);
        break;
    default: // 3, 4, 6, 7, 10
        windows_.activate(found->main);
        windows_.send(box, WindowMessage::setText(address));
        windows_.post(box, enter);
        break;
    }
    return true;
}

// ---------------------------------------------------------------- DDE

DdeBrowser::DdeBrowser(QString service, platform::DdeClient& dde)
    : service_(std::move(service)), dde_(dde)
{
}

std::optional<QString> DdeBrowser::request(const QString& topic, const QString& item, bool& connected)
{
    const std::unique_ptr<platform::DdeConversation> conversation = dde_.connect(service_, topic);
    connected = conversation != nullptr;
    if (!conversation)
        return std::nullopt;
    std::optional<QString> reply = conversation->request(item, RequestTimeoutMs);
    conversation->close();
    return reply;
}

std::optional<PageInfo> DdeBrowser::capture()
{
    bool connected = false;
    const std::optional<QString> reply =
        request(QStringLiteral("WWW_GetWindowInfo"), QStringLiteral("0xFFFFFFFF"), connected);
    if (!connected)
        return std::nullopt;
    return reply ? windowInfoFromReply(*reply) : PageInfo{};
}

bool DdeBrowser::send(const QString& address)
{
    bool connected = false;
    request(QStringLiteral("WWW_Activate"), QStringLiteral("0xFFFFFFFF,0x0"), connected);
    request(QStringLiteral("WWW_OpenURL"), address + QStringLiteral(",,0xFFFFFFFF,0x1"), connected);
    return connected;
}

} // namespace browser
