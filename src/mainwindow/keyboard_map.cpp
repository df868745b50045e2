#include "mainwindow/keyboard_map.h"

namespace mainwindow {
namespace {

KeyAction ctrlKey(int key)
{
    switch (key) {
    case Qt::Key_PageUp: return {KeyCommand::PageUp};
    case Qt::Key_PageDown: return {KeyCommand::PageDown};
    case Qt::Key_End: return {KeyCommand::LastPage};
    case Qt::Key_Home: return {KeyCommand::FirstPage};
    case Qt::Key_F: return {KeyCommand::Find};
    case Qt::Key_G: return {KeyCommand::QuickAccess};
    case Qt::Key_N: return {KeyCommand::NewRecord};
    case Qt::Key_O: return {KeyCommand::Options};
    case Qt::Key_P: return {KeyCommand::Print};
    default: return {};
    }
}

KeyAction altKey(int key)
{
    if (key >= Qt::Key_1 && key <= Qt::Key_9)
        return {KeyCommand::RecordPage, key - Qt::Key_1};
    switch (key) {
    case Qt::Key_PageUp: return {KeyCommand::PreviousRecord};
    case Qt::Key_PageDown: return {KeyCommand::NextRecord};
    case Qt::Key_Delete: return {KeyCommand::DeleteRecord};
    case Qt::Key_C: return {KeyCommand::CopyRecord};
    case Qt::Key_T: return {KeyCommand::PasteRecord};
    case Qt::Key_U: return {KeyCommand::UndoRecord};
    case Qt::Key_G: return {KeyCommand::GoToWebPage};
    case Qt::Key_W: return {KeyCommand::CaptureWebPage};
    case Qt::Key_P: return {KeyCommand::PrintRecord};
    case Qt::Key_Y: return {KeyCommand::Synchronize};
    default: return {};
    }
}

KeyAction plainKey(int key)
{
    switch (key) {
    case Qt::Key_F2: return {KeyCommand::WindowMenu};
    case Qt::Key_F3: return {KeyCommand::RecordMenu};
    case Qt::Key_F4: return {KeyCommand::PaneMenu};
    case Qt::Key_F5: return {KeyCommand::HeaderMenu};
    case Qt::Key_F6: return {KeyCommand::SortMenu, 0};
    case Qt::Key_F7: return {KeyCommand::SortMenu, 1};
    case Qt::Key_F8: return {KeyCommand::SortMenu, 2};
    default: return {};
    }
}

bool isModifierKey(int key)
{
    return key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Shift || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr;
}

} // namespace

KeyAction keyAction(int key, Qt::KeyboardModifiers modifiers, bool letterTabsActive)
{
    const Qt::KeyboardModifiers exact = modifiers & ~Qt::KeypadModifier;
    if (exact == Qt::ControlModifier)
        return ctrlKey(key);
    if (exact == Qt::AltModifier)
        return altKey(key);
    if (exact == Qt::NoModifier)
        return plainKey(key);
    if (exact == (Qt::ControlModifier | Qt::AltModifier) && !isModifierKey(key)) {
        if (!letterTabsActive)
            return {KeyCommand::IgnoredLetter};
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return {KeyCommand::JumpToLetter, key - Qt::Key_A};
    }
    return {};
}

} // namespace mainwindow
