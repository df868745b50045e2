#pragma once
// The set of platform services in use. Windows reach them through the
// accessors below (platform::messages().error(...)). The program starts
// with the Qt implementations (platform/qt_services.h); tests install
// fakes with platform::FakeServices (platform/fakes.h), which replaces all
// of them for its lifetime.

#include "platform/dde_client.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/help.h"
#include "platform/messages.h"
#include "platform/window_system.h"

namespace platform {

struct Services {
    MessageBoxService* messages = nullptr;
    InputBoxService* input = nullptr;
    CommonDialogs* dialogs = nullptr;
    HelpService* help = nullptr;
    Beeper* beeper = nullptr;
    CursorService* cursor = nullptr;
    ProcessLauncher* processes = nullptr;
    SystemMetrics* metrics = nullptr;
    WindowSystem* windows = nullptr;
    DdeClient* dde = nullptr;
};

// Until something is installed these are the Qt implementations.
MessageBoxService& messages();
InputBoxService& input();
CommonDialogs& dialogs();
HelpService& help();
Beeper& beeper();
CursorService& cursor();
ProcessLauncher& processes();
SystemMetrics& metrics();
WindowSystem& windowSystem();
DdeClient& dde();

// Installs a set of services (members left null keep the current ones) and
// puts the previous set back when it goes. The services must outlive it.
class ScopedServices {
public:
    explicit ScopedServices(const Services& replacement);
    ~ScopedServices();
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;

private:
    Services previous_;
};

// Shows the hourglass while it lives.
class HourglassCursor {
public:
    HourglassCursor();
    ~HourglassCursor();
    HourglassCursor(const HourglassCursor&) = delete;
    HourglassCursor& operator=(const HourglassCursor&) = delete;

private:
    CursorService& cursor_;
};

} // namespace platform
