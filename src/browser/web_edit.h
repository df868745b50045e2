#pragma once
// TWebEdit: a one-line web address field whose button sends the address to
// the web browser; its right-click menu also takes the address of the
// browser's page, offers the edit commands and asks the host for a font or
// a colour.

#include <editors/button_edit.h>

class QMenu;

namespace browser {

class TWebEdit : public editors::TBtnEdit {
    Q_OBJECT
public:
    static constexpr int HelpTopic = 36;

    explicit TWebEdit(QWidget* parent = nullptr);

    QMenu* menu() const { return menu_; }
    // Enables the menu's items for the field's state, as before it opens.
    void updateMenu();

signals:
    void OnSetFont(QMenu* sender);
    void OnSetColor(QMenu* sender);

protected:
    void ButtonClick() override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void sendAddress();
    void getAddress();

    QMenu* menu_ = nullptr;
};

} // namespace browser
