#pragma once
// The column header above the page list: one section per column. A section
// dragged elsewhere changes the order, a dragged border changes a width,
// and the header's menu adds and removes columns and loads, saves and
// deletes header templates. Every change is announced by HChange; a click
// on a caption asks for the list to be sorted by that column.

#include "mainwindow/header_layout.h"

#include <QFrame>
#include <vector>

class QAction;
class QMenu;
namespace shell {
class THeaderTemplateList;
}

namespace mainwindow {

class TKavrelHeader : public QFrame {
    Q_OBJECT
public:
    static constexpr int HelpContext = 104;

    explicit TKavrelHeader(QWidget* parent = nullptr);

    HeaderLayout& layout() { return layout_; }
    const HeaderLayout& layout() const { return layout_; }
    // Which labels may become columns (memo and picture fields may not).
    void setOfferedLabels(std::vector<bool> offered) { offered_ = std::move(offered); }
    // The header templates; none: the template items stay disabled.
    void setTemplates(shell::THeaderTemplateList* templates);

    bool loadFile(const QString& path);
    bool saveFile(const QString& path) const;
    // The header's width changed: new shares, announced.
    void recomputePercentages();
    // The same when the width is not the one the shares were computed for
    // (a hidden header gets no resize events).
    void followWidth();

    // The field labels were renamed: each column shows its field's new
    // label; the widths stay.
    void renameSections(const QStringList& labels);

    // Builds the menu as it is about to be shown (tests look at it).
    QMenu* popupMenu();
    void insertColumn(int label);
    void removeColumn(const QString& text);
    void loadTemplate(const QString& name);
    void saveAsTemplate();

signals:
    void HChange();
    // A column's caption was clicked (pressed and released over the same
    // section): the field (label index) of that column.
    void ColumnClick(int field);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void changed();
    void createMenu();
    void buildMenu();
    void keepIndex() const;

    HeaderLayout layout_;
    std::vector<bool> offered_;
    shell::THeaderTemplateList* templates_ = nullptr;
    QMenu* menu_ = nullptr;
    QMenu* insertMenu_ = nullptr;
    QMenu* removeMenu_ = nullptr;
    QMenu* loadMenu_ = nullptr;
    QAction* saveAction_ = nullptr;
    QMenu* deleteMenu_ = nullptr;
    int draggedSection_ = -1;
    int resizedSection_ = -1;
    int resizeStartX_ = 0;
    int resizeStartWidth_ = 0;
};

} // namespace mainwindow
