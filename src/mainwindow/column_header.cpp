/*
 * Draws the header's sections from a HeaderLayout and turns mouse input into layout changes. A
 * press on a border starts a width drag and a press elsewhere starts a section drag. The release
 * then commits the widths, moves the section or, over the same section, emits ColumnClick. Each
 * committed change goes through changed(), which repaints and emits HChange. The context menu is
 * rebuilt from the layout and the template list each time it opens, and templates reach files
 * through the save and load callbacks handed to the list.
 */
#include "mainwindow/column_header.h"

#include "mainwindow/menu_text.h"

#include <platform/services.h>
#include <shell/template_list.h>

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

namespace mainwindow {

namespace {
constexpr const char* LoadErrorText = "Error Loading Template.";
constexpr const char* DuplicateText = "Duplicate name - Template Not Saved!";
} // namespace

TKavrelHeader::TKavrelHeader(QWidget* parent)
    : QFrame(parent)
    , menu_(new QMenu(this))
{
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setMouseTracking(true);
    setToolTip(QStringLiteral("Left Click - Change Order;  Right Click - Menu"));
    setProperty("HelpContext", HelpContext);
    QFont headerFont(QStringLiteral("Arial"));
    headerFont.setBold(true);
    headerFont.setItalic(true);
    setFont(headerFont);
    QPalette colours = palette();
    colours.setColor(QPalette::ButtonText, Qt::blue);
    setPalette(colours);
    // The layout's width is still 0 here, so every share starts at 0 until the first resize sets a
    // width.
    layout_.setDefault();
    createMenu();
}

void TKavrelHeader::setTemplates(shell::THeaderTemplateList* templates)
{
    templates_ = templates;
    if (!templates_)
        return;
    // The list reads and writes templates through this header: a load replaces the layout from a
    // file, a save writes the current one.
    templates_->setContent([this](const QString& path) { return saveFile(path); },
                           [this](const QString& path) { return loadFile(path); });
}

bool TKavrelHeader::loadFile(const QString& path)
{
    // The width is set before reading so that the shares of the loaded sections are computed
    // against the current header width.
    layout_.setHeaderWidth(contentsRect().width());
    const bool read = layout_.load(path);
    update();
    return read;
}

bool TKavrelHeader::saveFile(const QString& path) const { return layout_.save(path); }

void TKavrelHeader::changed()
{
    update();
    emit HChange();
}

void TKavrelHeader::recomputePercentages()
{
    layout_.setHeaderWidth(contentsRect().width());
    layout_.computePercentages();
    changed();
}

void TKavrelHeader::renameSections(const QStringList& labels)
{
    layout_.setLabels(labels);
    layout_.renameSections();
    changed();
}

void TKavrelHeader::followWidth()
{
    // Compares with the width the layout last used, so repeated calls with no change send no
    // HChange.
    if (contentsRect().width() != layout_.headerWidth())
        recomputePercentages();
}

void TKavrelHeader::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    followWidth();
}

void TKavrelHeader::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect inner = contentsRect();
    int left = inner.left();
    for (int i = 0; i < layout_.count(); ++i) {
        // The last section's rest is negative when the others overflow; it is drawn 0 wide then.
        const int width = std::max(layout_.shownWidth(i), 0);
        QStyleOptionHeader option;
        option.initFrom(this);
        option.rect = QRect(left, inner.top(), width, inner.height());
        option.text = layout_.sections()[std::size_t(i)].text;
        option.palette.setColor(QPalette::ButtonText, Qt::blue);
        // The section being dragged is drawn pressed; all others are raised.
        option.state |= draggedSection_ == i ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawControl(QStyle::CE_Header, &option, &painter, this);
        left += width;
    }
}

void TKavrelHeader::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || layout_.count() == 0)
        return;
    // Positions are taken from the contents' left edge, the origin the layout measures from.
    const int x = event->position().toPoint().x() - contentsRect().left();
    bool onBorder = false;
    const int section = layout_.sectionAt(x, &onBorder);
    // Start of a border drag: the new width is later measured from this press point and the width
    // shown now. A press past the last section does nothing but repaint.
    if (onBorder && layout_.count() >= 2) {
        resizedSection_ = section;
        resizeStartX_ = x;
        resizeStartWidth_ = layout_.shownWidth(section);
    } else if (section >= 0) {
        draggedSection_ = section;
        if (layout_.count() >= 2)
            setCursor(Qt::ClosedHandCursor);
    }
    update();
}

void TKavrelHeader::mouseMoveEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x() - contentsRect().left();
    if (resizedSection_ >= 0) {
        // New width is the width at press plus the pointer's travel, never below 0; e.g. 80 wide,
        // pressed at 120, now at 100 gives 60.
        layout_.resize(resizedSection_, std::max(resizeStartWidth_ + x - resizeStartX_, 0));
        update();
        return;
    }
    // Only while nothing is dragged does the cursor show whether a border is under the pointer.
    if (draggedSection_ < 0) {
        bool onBorder = false;
        layout_.sectionAt(x, &onBorder);
        setCursor(onBorder ? Qt::SplitHCursor : Qt::ArrowCursor);
    }
}

void TKavrelHeader::mouseReleaseEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x() - contentsRect().left();
    // Shares are recomputed and HChange sent once, when the border drag ends, not on every move.
    if (resizedSection_ >= 0) {
        resizedSection_ = -1;
        layout_.computePercentages();
        changed();
        return;
    }
    if (draggedSection_ < 0)
        return;
    const int from = draggedSection_;
    draggedSection_ = -1;
    unsetCursor();
    // Released over the section it was pressed on: a click, which sorts
    // the list by that column.
    const int target = layout_.sectionForDrop(x);
    if (target == from) {
        update();
        const int field = layout_.sections()[std::size_t(from)].field;
        // No ColumnClick for a section without a matching label (field -1), or when the release is
        // outside the widget.
        if (field >= 0 && rect().contains(event->position().toPoint()))
            emit ColumnClick(field);
        return;
    }
    // move refuses a no-op or an out-of-range index; then only the pressed look is cleared.
    if (layout_.move(from, target))
        changed();
    else
        update();
}

void TKavrelHeader::contextMenuEvent(QContextMenuEvent* event) { popupMenu()->popup(event->globalPos()); }

QMenu* TKavrelHeader::popupMenu()
{
    // Rebuilt on every show so the entries match the current columns, offered labels and
    // templates.
    buildMenu();
    return menu_;
}

void TKavrelHeader::createMenu()
{
    auto submenu = [this](const QString& caption, const char* name) {
        QMenu* menu = menu_->addMenu(caption);
        menu->setObjectName(QLatin1String(name));
        return menu;
    };
    insertMenu_ = submenu(QStringLiteral("&Insert New Field"), "InsertField");
    removeMenu_ = submenu(QStringLiteral("&Remove Field"), "RemoveField");
    menu_->addSeparator();
    loadMenu_ = submenu(QStringLiteral("&Load From Template"), "LoadTemplate");
    // A plain action, not a submenu; buildMenu enables it only when a template list is set.
    saveAction_ = menu_->addAction(QStringLiteral("&Save As Template"), this, &TKavrelHeader::saveAsTemplate);
    deleteMenu_ = submenu(QStringLiteral("&Delete Template"), "DeleteTemplate");
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("&Help"), this, [this] { platform::help().showTopic(HelpContext, this); });
}

void TKavrelHeader::buildMenu()
{
    // The four submenus are emptied and refilled from the current state.
    for (QMenu* menu : {insertMenu_, removeMenu_, loadMenu_, deleteMenu_})
        menu->clear();
    // Removing needs at least two columns, as HeaderLayout::remove does; both the submenu and its
    // entry in the parent menu are disabled.
    removeMenu_->menuAction()->setEnabled(layout_.count() > 1);
    removeMenu_->setEnabled(layout_.count() > 1);
    const QStringList& labels = layout_.labels();
    for (const int label : layout_.labelsToInsert(offered_))
        insertMenu_->addAction(labels.at(label), this, [this, label] { insertColumn(label); });
    for (const int label : layout_.labelsToRemove(offered_)) {
        const QString text = labels.at(label);
        // Removal is by caption text, looked up again with sectionOf when the action fires.
        removeMenu_->addAction(text, this, [this, text] { removeColumn(text); });
    }
    saveAction_->setEnabled(templates_ != nullptr);
    const QStringList names = templates_ ? templates_->names() : QStringList();
    for (int i = 0; i < names.size(); ++i) {
        const QString name = names.at(i);
        loadMenu_->addAction(literalCaption(name), this, [this, name] { loadTemplate(name); });
        // Delete captures the name's position as it was when the menu was built, then writes the
        // index right away.
        deleteMenu_->addAction(literalCaption(name), this, [this, i] {
            templates_->remove(i);
            keepIndex();
        });
    }
    for (QMenu* menu : {loadMenu_, deleteMenu_}) {
        // With no templates both the load and delete submenus are disabled.
        menu->setEnabled(!names.isEmpty());
        menu->menuAction()->setEnabled(!names.isEmpty());
    }
}

void TKavrelHeader::insertColumn(int label)
{
    if (layout_.insert(label))
        changed();
}

void TKavrelHeader::removeColumn(const QString& text)
{
    if (layout_.remove(text))
        changed();
}

void TKavrelHeader::loadTemplate(const QString& name)
{
    // A missing list and a failed load give the same error; on success the shares follow the
    // current width and HChange is sent.
    if (!templates_ || !templates_->load(name)) {
        platform::messages().error(QLatin1String(LoadErrorText), window());
        return;
    }
    recomputePercentages();
}

void TKavrelHeader::saveAsTemplate()
{
    if (!templates_)
        return;
    const std::optional<QString> name =
        platform::input().ask({QStringLiteral("Save Header As Template"), QStringLiteral("Template Name:")}, window());
    // A cancelled dialog and an empty name both save nothing.
    if (!name || name->isEmpty())
        return;
    // The list refuses a name it already holds, and the user is told.
    if (!templates_->add(*name)) {
        platform::messages().error(QLatin1String(DuplicateText), window());
        return;
    }
    keepIndex();
}

// The index is written at once as well as at the end, so that a template
// survives a program that does not end normally.
void TKavrelHeader::keepIndex() const
{
    // Both callers run only while templates_ is set; with no home directory the index is not
    // written here.
    if (!templates_->homeDir().isEmpty())
        templates_->saveIndex();
}

} // namespace mainwindow
