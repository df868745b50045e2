#pragma once
// The right-click menu shared by the text fields of a window: undo, the
// clipboard commands, select all, load and save for memos, font and colour
// requests for the host, and help. It adapts itself to the control it pops
// up for each time.

#include <platform/help_key.h>

#include <QMenu>
#include <QPointer>
#include <functional>

namespace editors {

// Name of the dynamic int property that holds a control's help topic
// (0 or missing: none); F1 reads it too.
inline constexpr const char* HelpContextProperty = platform::HelpContextProperty;

class TEditMenu : public QMenu {
    Q_OBJECT

public:
    // Positions of the items; separators sit at the gaps.
    enum Item {
        UndoItem = 0,
        CutItem = 2,
        CopyItem = 3,
        PasteItem = 4,
        DeleteItem = 5,
        SelectAllItem = 7,
        LoadSeparator = 8,
        LoadItem = 9,
        SaveItem = 10,
        FontItem = 12,
        ColorItem = 13,
        HelpItem = 15,
    };

    explicit TEditMenu(QWidget* parent = nullptr);

    // A right click on the control pops this menu up for it.
    void attachTo(QWidget* control);
    // Adapts the menu to the control and shows it at globalPos.
    void popupFor(QWidget* control, const QPoint& globalPos);
    // Focuses the control and shows and enables the items that fit it; run
    // before every popup.
    void adaptTo(QWidget* control);
    // The control the menu was last adapted to; the font and colour
    // handlers read it.
    QWidget* popupControl() const { return control_; }
    QAction* item(int position) const;

    // Where a combo box menu reads the auto-fill setting whose item a
    // lookup field's menu keeps at the last position but one.
    void setAutoFillState(std::function<bool()> state) { autoFillState_ = std::move(state); }

signals:
    void OnSetFont(editors::TEditMenu* sender);
    void OnSetColor(editors::TEditMenu* sender);

private:
    QAction* addCommand(const QString& caption, void (TEditMenu::*handler)());
    void undo();
    void cut();
    void copy();
    void paste();
    void deleteSelection();
    void selectAll();
    void loadLines();
    void saveLines();
    void help();

    QPointer<QWidget> control_;
    std::function<bool()> autoFillState_;
};

} // namespace editors
