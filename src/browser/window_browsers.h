#pragma once
// The browsers found by their windows (Internet Explorer in its layouts,
// the frames of the "Afx:b:" family, CompuServe, NCSA and SPRY Mosaic,
// America Online) and by DDE (Internet Explorer, Netscape): each knows how
// to find the main window and the address box, how to read the title from
// the caption and which messages make it open an address.

#include "browser/browser_attempt.h"

#include <platform/dde_client.h>
#include <platform/window_system.h>

#include <QString>

class QWidget;

namespace browser {

inline constexpr const char* MosaicNotSupportedText =
    "This version of NCSA Mosaic is not supported! Get version 2.0.0 or higher.";

// Attempts 1 to 4, 6, 7 and 9 to 13 of the search order.
class WindowBrowser : public BrowserAttempt {
public:
    // parent: the window the NCSA Mosaic notice is shown over.
    WindowBrowser(int attempt, platform::WindowSystem& windows, QWidget* parent = nullptr);

    std::optional<PageInfo> capture() override;
    bool send(const QString& address) override;

private:
    struct Found {
        platform::WindowId main = 0;
        platform::WindowId addressBox = 0;
        platform::WindowId comboBox = 0; // the address box's parent (attempt 9)
        platform::WindowId titleBox = 0; // attempt 12, capture only
    };
    std::optional<Found> find(bool capturing);
    std::optional<Found> findInternetExplorer();
    std::optional<Found> findAfxFrame();
    std::optional<Found> findCompuServe();
    std::optional<Found> findNcsaMosaic();
    std::optional<Found> findSpryMosaic();
    std::optional<Found> findSpryFrame(bool capturing);
    std::optional<Found> findAmericaOnline();
    bool oldNcsaMosaicRunning();
    QString titleOf(const Found& found);

    // Window walking.
    platform::WindowId topLevel(const QString& className);
    platform::WindowId childStartingWith(platform::WindowId parent, const QString& prefix);
    // From `from` on along its siblings, the first of the class.
    platform::WindowId siblingOfClass(platform::WindowId from, const QString& className);
    platform::WindowId siblingStartingWith(platform::WindowId from, const QString& prefix);
    platform::WindowId secondChild(platform::WindowId parent);
    platform::WindowId path(platform::WindowId start, const char* steps);
    bool isClass(platform::WindowId window, const QString& className);
    bool startsWith(platform::WindowId window, const QString& prefix);

    const int attempt_;
    platform::WindowSystem& windows_;
    QWidget* parent_;
};

// Attempts 5 and 8: service "IEXPLORE" or "NETSCAPE".
class DdeBrowser : public BrowserAttempt {
public:
    static constexpr int RequestTimeoutMs = 10000;

    DdeBrowser(QString service, platform::DdeClient& dde);

    std::optional<PageInfo> capture() override;
    bool send(const QString& address) override;

private:
    std::optional<QString> request(const QString& topic, const QString& item, bool& connected);

    const QString service_;
    platform::DdeClient& dde_;
};

} // namespace browser
