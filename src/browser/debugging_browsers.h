#pragma once
// The browsers of today, reached through the debugging server they open on
// this machine when started for it: Chromium-family browsers through the
// DevTools protocol (attempt 14), Firefox through WebDriver BiDi (attempt
// 15). The ports come from "browser.ini" in the user's home directory.

#include "browser/browser_attempt.h"
#include "browser/local_exchange.h"

#include <platform/window_system.h>

#include <QString>

namespace browser {

inline constexpr quint16 DefaultDebuggingPort = 9222;
inline constexpr const char* PortsFileName = "browser.ini";

struct DebuggingPorts {
    quint16 chromium = DefaultDebuggingPort;
    quint16 firefox = DefaultDebuggingPort;
};
// "ChromiumPort=n" and "FirefoxPort=n" lines; a missing or bad value is
// the default port.
DebuggingPorts parsePorts(const QByteArray& contents);
// The ports of "browser.ini" in the directory (found in any case).
DebuggingPorts readPorts(const QString& homeDir);

// Attempt 14: GET /json/list names the page the user last worked with; a
// send navigates it over its WebSocket and activates it, or opens a new
// page when there is none.
class ChromiumBrowser : public BrowserAttempt {
public:
    explicit ChromiumBrowser(quint16 port, ExchangeLimits limits = {});

    std::optional<PageInfo> capture() override;
    bool send(const QString& address) override;

private:
    const quint16 port_;
    const ExchangeLimits limits_;
};

// Attempt 15: a BiDi session for each command, ended on every path (the
// browser takes one session at a time).
class FirefoxBrowser : public BrowserAttempt {
public:
    FirefoxBrowser(quint16 port, platform::WindowSystem& windows, ExchangeLimits limits = {});

    std::optional<PageInfo> capture() override;
    bool send(const QString& address) override;

private:
    class Session;
    // The caption of the topmost Firefox window, to tell visible pages
    // apart.
    QString topWindowCaption();

    const quint16 port_;
    platform::WindowSystem& windows_;
    const ExchangeLimits limits_;
};

} // namespace browser
