/*
 * Keeps one process-wide table of service pointers that every free accessor reads, filled on first
 * use from a set of Qt-backed and desktop-backed defaults. ScopedServices swaps entries into that
 * table for its own lifetime and restores the whole table when it ends. HourglassCursor brackets a
 * stretch of work with pushBusy and popBusy on the cursor service through its construction and
 * destruction.
 */
#include "platform/services.h"

#include "platform/qt_services.h"

namespace platform {

namespace {

Services& qtDefaults()
{
    // Function-local statics are built once, on the first call, and live until exit, so the
    // pointers in defaults stay valid.
    static QtMessageBox messageBox;
    static QtInputBox inputBox;
    static QtDialogs commonDialogs;
    static QtHelp helpService;
    static QtBeeper qtBeeper;
    static QtCursor qtCursor;
    static QtProcessLauncher launcher;
    static QtMetrics qtMetrics;
    static DesktopWindowSystem desktopWindows;
    static DesktopDdeClient desktopDde;
    static Services defaults{&messageBox, &inputBox, &commonDialogs, &helpService,
                             &qtBeeper,   &qtCursor, &launcher,      &qtMetrics,
                             &desktopWindows, &desktopDde};
    return defaults;
}

Services& current()
{
    // A copy of the defaults: ScopedServices edits this copy, and the Qt defaults themselves stay
    // unchanged.
    static Services installed = qtDefaults();
    return installed;
}

} // namespace

MessageBoxService& messages() { return *current().messages; }
InputBoxService& input() { return *current().input; }
CommonDialogs& dialogs() { return *current().dialogs; }
HelpService& help() { return *current().help; }
Beeper& beeper() { return *current().beeper; }
CursorService& cursor() { return *current().cursor; }
ProcessLauncher& processes() { return *current().processes; }
SystemMetrics& metrics() { return *current().metrics; }
WindowSystem& windowSystem() { return *current().windows; }
DdeClient& dde() { return *current().dde; }

// previous_ copies the whole table before any slot changes, so scopes must end in reverse order of
// creation; if an outer scope ends first, the inner one's destructor puts back the table the outer
// had replaced.
ScopedServices::ScopedServices(const Services& replacement)
    : previous_(current())
{
    Services& now = current();
    // A null entry in the replacement keeps the current service. For example, a replacement with
    // only messages set changes that slot and leaves the other nine.
    auto take = [](auto*& slot, auto* value) {
        if (value != nullptr)
            slot = value;
    };
    take(now.messages, replacement.messages);
    take(now.input, replacement.input);
    take(now.dialogs, replacement.dialogs);
    take(now.help, replacement.help);
    take(now.beeper, replacement.beeper);
    take(now.cursor, replacement.cursor);
    take(now.processes, replacement.processes);
    take(now.metrics, replacement.metrics);
    take(now.windows, replacement.windows);
    take(now.dde, replacement.dde);
}

ScopedServices::~ScopedServices() { current() = previous_; }

HourglassCursor::HourglassCursor()
    : cursor_(cursor())
{
    cursor_.pushBusy();
}

HourglassCursor::~HourglassCursor() { cursor_.popBusy(); }

} // namespace platform
