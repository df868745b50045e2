#pragma once
// The main window's own keys. The window sees every key before the focused
// control; this table says which ones it takes and what they do. Modifier
// states are exact: Ctrl means Ctrl alone, Alt means Alt alone.

#include <QKeySequence>
#include <Qt>

class QAction;

namespace mainwindow {

enum class KeyCommand {
    None, // not the window's key: the focused control gets it
    FirstPage,
    PageUp,
    PageDown,
    LastPage,
    Find,
    QuickAccess,
    NewRecord,
    Options,
    Print,
    PreviousRecord,
    NextRecord,
    DeleteRecord,
    CopyRecord,
    PasteRecord,
    UndoRecord,
    GoToWebPage,
    CaptureWebPage,
    PrintRecord,
    Synchronize,
    RecordPage,     // argument: the tab, from 0
    WindowMenu,     // F2
    RecordMenu,     // F3
    PaneMenu,       // F4
    HeaderMenu,     // F5
    SortMenu,       // F6 to F8, argument: 0 primary, 1 secondary, 2 filter
    JumpToLetter,   // argument: 0 for "A" to 25 for "Z"
    IgnoredLetter,  // a Ctrl+Alt key while letter tabs are off: taken, no action
};

struct KeyAction {
    KeyCommand command = KeyCommand::None;
    int argument = 0;
};

KeyAction keyAction(int key, Qt::KeyboardModifiers modifiers, bool letterTabsActive);

// The key of a command, for its menu item to show; the first of the keys
// for a command with several (F6 for the sort menus), none for a command
// that has no key of its own.
QKeySequence keyOf(KeyCommand command);
// A menu item shows the key of its command beside its caption. The key
// stays the window's (above): the item only takes it while its menu is open.
void showKeyOf(QAction& item, KeyCommand command);

} // namespace mainwindow
