/*
 * An address field built on editors::TBtnEdit whose button and context menu send its text to the
 * browser, or fill it with the browser's current address. The constructor replaces the default
 * context menu with its own. updateMenu runs on every aboutToShow and finds the items by object
 * name, so the names given in both places must match. The font and colour items only emit signals
 * with the menu, and help opens the topic.
 */
#include "browser/web_edit.h"

#include "browser/browser.h"

#include <platform/services.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>

namespace browser {

namespace {

QAction* addItem(QMenu* menu, const char* name, const QString& caption)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(QLatin1String(name));
    return item;
}

} // namespace

TWebEdit::TWebEdit(QWidget* parent)
    : editors::TBtnEdit(parent)
{
    setAutoSelect(false);
    setButtonHint(QStringLiteral("Click here to Send this Address to your Web Browser"));
    if (toolTip().isEmpty())
        setToolTip(QStringLiteral("Internet Address Field - see Help on how to use it with your Web Browser"));
    setProperty("HelpContext", HelpTopic);

    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("WebEditMenu"));
    connect(addItem(menu_, "SendAddress1", QStringLiteral("Send Address To Web Browser")), &QAction::triggered, this,
            &TWebEdit::sendAddress);
    connect(addItem(menu_, "GetAddress1", QStringLiteral("Get Address From Web Browser")), &QAction::triggered, this,
            &TWebEdit::getAddress);
    menu_->addSeparator();
    connect(addItem(menu_, "Undo1", QStringLiteral("&Undo")), &QAction::triggered, this, &QLineEdit::undo);
    connect(addItem(menu_, "Cut1", QStringLiteral("Cu&t")), &QAction::triggered, this, &QLineEdit::cut);
    connect(addItem(menu_, "Copy1", QStringLiteral("&Copy")), &QAction::triggered, this, &QLineEdit::copy);
    connect(addItem(menu_, "Paste1", QStringLiteral("&Paste")), &QAction::triggered, this,
            [this] { pasteClipboard(); });
    connect(addItem(menu_, "Delete1", QStringLiteral("Delete")), &QAction::triggered, this, [this] {
        // The lock is checked again at the click, not only when the menu opened.
        if (!IsInputLocked() && !isReadOnly())
            del();
    });
    menu_->addSeparator();
    connect(addItem(menu_, "SetFont1", QStringLiteral("Set Font...")), &QAction::triggered, this,
            [this] { emit OnSetFont(menu_); });
    connect(addItem(menu_, "SetColor1", QStringLiteral("Set Color...")), &QAction::triggered, this,
            [this] { emit OnSetColor(menu_); });
    menu_->addSeparator();
    connect(addItem(menu_, "Help1", QStringLiteral("&Help")), &QAction::triggered, this,
            [this] { platform::help().showTopic(HelpTopic, this); });
    connect(menu_, &QMenu::aboutToShow, this, &TWebEdit::updateMenu);
}

void TWebEdit::updateMenu()
{
    const bool editable = !IsInputLocked() && !isReadOnly();
    const auto item = [this](const char* name) { return menu_->findChild<QAction*>(QLatin1String(name)); };
    // findChild gives nullptr for a name not set in the constructor, so each name here must be one
    // given there.
    item("GetAddress1")->setEnabled(editable);
    item("Undo1")->setEnabled(editable && isUndoAvailable());
    item("Cut1")->setEnabled(editable && hasSelectedText());
    item("Copy1")->setEnabled(hasSelectedText());
    // Paste is offered only when the clipboard holds text.
    item("Paste1")->setEnabled(editable && !QApplication::clipboard()->text().isEmpty());
    item("Delete1")->setEnabled(editable && hasSelectedText());
}

void TWebEdit::ButtonClick() { sendAddress(); }

void TWebEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // Focus comes first so Cut, Copy and Paste act on this field; popup returns at once, and
    // accept keeps the event from reaching the parent.
    setFocus(Qt::PopupFocusReason);
    menu_->popup(event->globalPos());
    event->accept();
}

void TWebEdit::sendAddress()
{
    // An empty field sends nothing.
    if (text().isEmpty())
        return;
    TBrowser browser(TBrowser::RecordPanePositions, this);
    browser.setSlot(TBrowser::AddressSlot, text());
    browser.SendAddress();
}

void TWebEdit::getAddress()
{
    TBrowser browser(TBrowser::RecordPanePositions, this);
    // A free field: the address is taken whole.
    browser.setColumnLimits(0, 0);
    browser.CapturePage();
    // The page is captured even when the field is locked, but its address replaces the text only
    // when one was found and the field can be edited.
    if (browser.found() && !IsInputLocked() && !isReadOnly())
        setText(browser.slot(TBrowser::AddressSlot));
}

} // namespace browser
