#pragma once
// Small desktop services: the beep, the hourglass cursor, starting other
// programs and the system metrics used for sizing.

#include <QSize>
#include <QString>
#include <QStringList>

namespace platform {

class Beeper {
public:
    virtual ~Beeper() = default;
    virtual void beep() = 0;
};

// The busy cursor is a stack: each push needs one pop. Use HourglassCursor
// (platform/services.h) rather than calling these directly, so the cursor
// is restored on every path, exceptions included.
class CursorService {
public:
    virtual ~CursorService() = default;
    virtual void pushBusy() = 0;
    virtual void popBusy() = 0;
};

struct ProcessRequest {
    QString program;
    // Passed one by one: never through a shell, never one joined string.
    QStringList arguments;
    // Empty: the program's own working directory (which never changes).
    QString workingDirectory;
};

class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // Starts the program detached; false when it could not be started.
    virtual bool startDetached(const ProcessRequest& request) = 0;
};

class SystemMetrics {
public:
    virtual ~SystemMetrics() = default;
    // The available area of the primary screen (without panels).
    virtual QSize screenSize() const = 0;
    // Width of a vertical scroll bar, height of a horizontal one.
    virtual int scrollBarExtent() const = 0;
    // Height of a window's title bar.
    virtual int captionHeight() const = 0;
    // Width of a sizeable window's frame.
    virtual int frameWidth() const = 0;
};

} // namespace platform
