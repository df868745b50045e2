/*
 * Maps key presses to window commands through one table of bindings, which also supplies the
 * shortcuts the menus show. keyAction tries Alt with a digit first, then the table, then Ctrl+Alt
 * letters. keyOf and showKeyOf read the same table from command to key, so a menu item shows the
 * key the window acts on.
 */
#include "mainwindow/keyboard_map.h"

#include <QAction>

namespace mainwindow {
namespace {

// The window's single keys, each with its command; the menus show them.
struct Binding {
    Qt::KeyboardModifiers modifiers;
    int key;
    KeyCommand command;
    // Tells apart bindings of one command, such as the three sort menus.
    int argument = 0;
};

constexpr Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers Alt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers Plain = Qt::NoModifier;

const Binding bindings[] = {
    {Ctrl, Qt::Key_PageUp, KeyCommand::PageUp},
    {Ctrl, Qt::Key_PageDown, KeyCommand::PageDown},
    {Ctrl, Qt::Key_End, KeyCommand::LastPage},
    {Ctrl, Qt::Key_Home, KeyCommand::FirstPage},
    {Ctrl, Qt::Key_F, KeyCommand::Find},
    {Ctrl, Qt::Key_G, KeyCommand::QuickAccess},
    {Ctrl, Qt::Key_N, KeyCommand::NewRecord},
    {Ctrl, Qt::Key_O, KeyCommand::Options},
    {Ctrl, Qt::Key_P, KeyCommand::Print},
    {Alt, Qt::Key_PageUp, KeyCommand::PreviousRecord},
    {Alt, Qt::Key_PageDown, KeyCommand::NextRecord},
    {Alt, Qt::Key_Delete, KeyCommand::DeleteRecord},
    {Alt, Qt::Key_C, KeyCommand::CopyRecord},
    {Alt, Qt::Key_T, KeyCommand::PasteRecord},
    {Alt, Qt::Key_U, KeyCommand::UndoRecord},
    {Alt, Qt::Key_G, KeyCommand::GoToWebPage},
    {Alt, Qt::Key_W, KeyCommand::CaptureWebPage},
    {Alt, Qt::Key_P, KeyCommand::PrintRecord},
    {Alt, Qt::Key_Y, KeyCommand::Synchronize},
    {Plain, Qt::Key_F2, KeyCommand::WindowMenu},
    {Plain, Qt::Key_F3, KeyCommand::RecordMenu},
    {Plain, Qt::Key_F4, KeyCommand::PaneMenu},
    {Plain, Qt::Key_F5, KeyCommand::HeaderMenu},
    {Plain, Qt::Key_F6, KeyCommand::SortMenu, 0},
    {Plain, Qt::Key_F7, KeyCommand::SortMenu, 1},
    {Plain, Qt::Key_F8, KeyCommand::SortMenu, 2},
};

bool isModifierKey(int key)
{
    return key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Shift || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr;
}

} // namespace

KeyAction keyAction(int key, Qt::KeyboardModifiers modifiers, bool letterTabsActive)
{
    // The keypad flag is dropped so keypad keys match like the main keys.
    const Qt::KeyboardModifiers exact = modifiers & ~Qt::KeypadModifier;
    // Alt+1 to Alt+9 select record pages 0 to 8.
    if (exact == Alt && key >= Qt::Key_1 && key <= Qt::Key_9)
        return {KeyCommand::RecordPage, key - Qt::Key_1};
    for (const Binding& binding : bindings)
        if (binding.modifiers == exact && binding.key == key)
            return {binding.command, binding.argument};
    // Ctrl+Alt with a non-modifier key is swallowed when letter tabs are off; otherwise A to Z
    // jump to letters 0 to 25 and other keys give no command.
    if (exact == (Ctrl | Alt) && !isModifierKey(key)) {
        if (!letterTabsActive)
            return {KeyCommand::IgnoredLetter};
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return {KeyCommand::JumpToLetter, key - Qt::Key_A};
    }
    return {};
}

QKeySequence keyOf(KeyCommand command)
{
    for (const Binding& binding : bindings)
        if (binding.command == command)
            return QKeySequence(binding.modifiers | Qt::Key(binding.key));
    return {};
}

void showKeyOf(QAction& item, KeyCommand command)
{
    item.setShortcut(keyOf(command));
    // The shortcut acts only while the widget the item belongs to has focus.
    item.setShortcutContext(Qt::WidgetShortcut);
    item.setShortcutVisibleInContextMenu(true);
}

} // namespace mainwindow
