/*
 * Implements the three-part sort and filter strip: three push buttons laid side by side in thirds,
 * each with a drawn glyph and a caption. Left clicks on the parts are passed on as OnClick or
 * OnFilterClick. Right clicks are caught by the frame's event filter, which pops up that part's
 * menu. The menus are built once, but their field and template submenus are refilled on
 * aboutToShow from the fields_, sort_ and templates_ last set. A menu choice emits the SortOrder
 * computed by sort_rules and leaves the captions as they are; only the filter state is shown at
 * once.
 */
#include "mainwindow/sort_button.h"

#include "mainwindow/main_window_design.h"
#include "mainwindow/menu_text.h"
#include "mainwindow/record_buttons.h"

#include <filter/filter_store.h>
#include <platform/services.h>
#include <shell/template_list.h>

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace mainwindow {

namespace {

// Side of the square glyph pixmaps; it is also the parts' icon size, so the glyphs are shown
// without scaling.
constexpr int GlyphSize = 12;

// Any up, down and filter symbols will do: drawn, so they suit every theme.
QIcon drawnGlyph(const std::function<void(QPainter&)>& draw)
{
    // The pixmap is cleared to transparent first, so only the shape the callback paints shows on
    // the button face; with no pen, shapes are filled but not outlined.
    QPixmap pixmap(GlyphSize, GlyphSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    draw(painter);
    return QIcon(pixmap);
}

QIcon arrowGlyph(bool down)
{
    return drawnGlyph([down](QPainter& painter) {
        painter.setBrush(QColor(0, 0, 128));
        QPainterPath arrow;
        // Both triangles span x 1 to 11 in the 12-pixel square: down has its base at y 3 and its
        // tip at y 10, up has its base at y 9 and its tip at y 2.
        if (down) {
            arrow.moveTo(1, 3);
            arrow.lineTo(11, 3);
            arrow.lineTo(6, 10);
        } else {
            arrow.moveTo(1, 9);
            arrow.lineTo(11, 9);
            arrow.lineTo(6, 2);
        }
        arrow.closeSubpath();
        painter.drawPath(arrow);
    });
}

QIcon funnelGlyph()
{
    return drawnGlyph([](QPainter& painter) {
        painter.setBrush(QColor(128, 0, 0));
        QPainterPath funnel;
        // The wide top edge is at y 1; the funnel narrows to a stem between x 5 and 7, whose right
        // side ends at y 11 and whose left side ends at y 10.
        funnel.moveTo(0.5, 1);
        funnel.lineTo(11.5, 1);
        funnel.lineTo(7, 6);
        funnel.lineTo(7, 11);
        funnel.lineTo(5, 10);
        funnel.lineTo(5, 6);
        funnel.closeSubpath();
        painter.drawPath(funnel);
    });
}

// The items start unchecked; the popup handlers set their check marks each time the menu opens.
QAction* addCheckItem(QMenu* menu, const QString& text, const char* name)
{
    QAction* item = menu->addAction(text);
    item->setObjectName(QLatin1String(name));
    item->setCheckable(true);
    return item;
}

} // namespace

QString filterStateText(int state)
{
    // Any state other than 1 or 2, negatives included, reads as All Records.
    switch (state) {
    case 1: return QStringLiteral("Normal Filter");
    case 2: return QStringLiteral("Reversed Filter");
    default: return QStringLiteral("All Records");
    }
}

TSortButton::TSortButton(QWidget* parent)
    : QFrame(parent), downBmp_(arrowGlyph(true)), upBmp_(arrowGlyph(false)), filterBmp_(funnelGlyph())
{
    // This is only a starting size; layoutParts recomputes the thirds whenever the frame is
    // resized.
    resize(300, 20);
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        auto* part = new TNoFocusBitBtn(this);
        part->setObjectName(QStringLiteral("SortButtonPart%1").arg(i + 1));
        part->setIconSize(QSize(GlyphSize, GlyphSize));
        // A glyph margin of one pixel, the caption right after it.
        part->setStyleSheet(QStringLiteral("QPushButton { padding: 0px 1px; text-align: left; }"));
        // The frame watches each part's events, so a right click on a part opens that part's own
        // menu.
        part->installEventFilter(this);
        parts_[i] = part;
    }
    // Both sort parts emit the same OnClick, so a listener cannot tell which sort part was
    // clicked.
    connect(parts_[PrimaryPart], &QPushButton::clicked, this, &TSortButton::OnClick);
    connect(parts_[SecondaryPart], &QPushButton::clicked, this, &TSortButton::OnClick);
    connect(parts_[FilterPart], &QPushButton::clicked, this, &TSortButton::OnFilterClick);
    parts_[FilterPart]->setText(filterStateText(0));
    // buildMenus must run before setFilterState, because setFilterState enables and disables the
    // entries of stateItems_, which buildMenus fills.
    buildMenus();
    setFilterState(0);
    updateGlyphs();
    layoutParts();
}

void TSortButton::setHint(int index, const QString& hint)
{
    // The index is not checked; only 0 to 2 are valid, and those are the only values the hint
    // properties pass.
    hints_[std::size_t(index)] = hint;
    parts_[std::size_t(index)]->setToolTip(hint);
}

void TSortButton::setLabel1(const QString& label)
{
    label1_ = label;
    // The text shown goes through literalCaption, while label1_ keeps the label as given;
    // SecondaryMenuPopup compares that label with Entry Order.
    parts_[PrimaryPart]->setText(literalCaption(label));
}

void TSortButton::setLabel2(const QString& label)
{
    label2_ = label;
    parts_[SecondaryPart]->setText(literalCaption(label));
}

void TSortButton::setIsDown1(bool down)
{
    down1_ = down;
    updateGlyphs();
}

void TSortButton::setIsDown2(bool down)
{
    down2_ = down;
    updateGlyphs();
}

void TSortButton::setDownBmp(const QIcon& icon)
{
    downBmp_ = icon;
    updateGlyphs();
}

void TSortButton::setUpBmp(const QIcon& icon)
{
    upBmp_ = icon;
    updateGlyphs();
}

void TSortButton::setFilterBmp(const QIcon& icon)
{
    filterBmp_ = icon;
    updateGlyphs();
}

void TSortButton::setCaptions(const QString& label1, const QString& label2, bool down1, bool down2)
{
    setLabel1(label1);
    setLabel2(label2);
    // Sets the fields directly so the glyphs are updated once, not once each through setIsDown1
    // and setIsDown2.
    down1_ = down1;
    down2_ = down2;
    updateGlyphs();
}

void TSortButton::setFilterState(int state)
{
    // The state is clamped, so 5 shows Reversed Filter and -1 shows All Records.
    filterState_ = std::clamp(state, 0, 2);
    parts_[FilterPart]->setText(filterStateText(filterState_));
    // Disables the menu item of the state shown, so picking it cannot emit; with state 1, only All
    // Records and Reversed Filter stay enabled.
    for (std::size_t i = 0; i < stateItems_.size(); ++i)
        stateItems_[i]->setEnabled(int(i) != filterState_);
}

void TSortButton::updateGlyphs()
{
    parts_[PrimaryPart]->setIcon(down1_ ? downBmp_ : upBmp_);
    parts_[SecondaryPart]->setIcon(down2_ ? downBmp_ : upBmp_);
    parts_[FilterPart]->setIcon(filterBmp_);
}

void TSortButton::layoutParts()
{
    // The parts get integer thirds and the filter part takes the remainder; for example, a width
    // of 301 gives 100, 100 and 101.
    const int third = width() / 3;
    parts_[PrimaryPart]->setGeometry(0, 0, third, height());
    parts_[SecondaryPart]->setGeometry(third, 0, third, height());
    parts_[FilterPart]->setGeometry(2 * third, 0, width() - 2 * third, height());
}

void TSortButton::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // The parts' style sheet keeps them from taking the font by themselves.
    if (event->type() == QEvent::FontChange)
        for (QPushButton* part : parts_)
            part->setFont(font());
}

void TSortButton::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    layoutParts();
}

bool TSortButton::eventFilter(QObject* watched, QEvent* event)
{
    // Only context menu events on the three parts are consumed; every other event goes on to
    // QFrame.
    if (event->type() == QEvent::ContextMenu) {
        for (std::size_t i = 0; i < parts_.size(); ++i) {
            if (watched == parts_[i]) {
                // The part's index is also its menu's index in menus_, since Part orders both
                // arrays.
                popupMenu(int(i), static_cast<QContextMenuEvent*>(event)->globalPos());
                return true;
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

// ---------------------------------------------------------------- menus

void TSortButton::buildMenus()
{
    const auto addHelp = [this](QMenu* menu, const char* name) {
        menu->addSeparator();
        QAction* help = menu->addAction(QStringLiteral("&Help"), this, [this] {
            platform::help().showTopic(design::SortButtonHelpTopic, this);
        });
        help->setObjectName(QLatin1String(name));
    };
    // Ascending is always added before Descending; the popup handlers rely on actions().at(0)
    // being Ascending and at(1) being Descending.
    const auto addDirections = [](QMenu* menu) {
        addCheckItem(menu, QStringLiteral("Ascending"), "Ascending");
        addCheckItem(menu, QStringLiteral("Descending"), "Descending");
    };

    QMenu* primary = new QMenu(this);
    primary->setObjectName(QStringLiteral("PrimaryMenu"));
    primaryFields_ = primary->addMenu(QStringLiteral("&Primary Sort Field"));
    primaryFields_->setObjectName(QStringLiteral("PrimarySortField1"));
    primaryDirection_ = primary->addMenu(QStringLiteral("&Sort Direction"));
    primaryDirection_->setObjectName(QStringLiteral("SortDirection1"));
    addDirections(primaryDirection_);
    addHelp(primary, "PrimaryHelp1");

    QMenu* secondary = new QMenu(this);
    secondary->setObjectName(QStringLiteral("SecondaryMenu"));
    secondaryFields_ = secondary->addMenu(QStringLiteral("&Secondary Sort Field"));
    secondaryFields_->setObjectName(QStringLiteral("SecondarySortField1"));
    secondaryDirection_ = secondary->addMenu(QStringLiteral("Sort &Direction"));
    secondaryDirection_->setObjectName(QStringLiteral("SortDirection2"));
    addDirections(secondaryDirection_);
    addHelp(secondary, "SecondaryHelp1");

    QMenu* filter = new QMenu(this);
    filter->setObjectName(QStringLiteral("FilterMenu"));
    const char* stateNames[] = {"AllRecords1", "NormalFilter1", "ReversedFilter1"};
    for (int state = 0; state < 3; ++state) {
        QAction* item = filter->addAction(filterStateText(state));
        item->setObjectName(QLatin1String(stateNames[state]));
        // Picking the current state does nothing. Otherwise the strip shows the new state before
        // the signal goes out.
        connect(item, &QAction::triggered, this, [this, state] {
            if (state == filterState_)
                return;
            setFilterState(state);
            emit OnFilterMenuClick(state);
        });
        stateItems_[std::size_t(state)] = item;
    }
    filter->addSeparator();
    loadTemplates_ = filter->addMenu(QStringLiteral("&Load From Template"));
    loadTemplates_->setObjectName(QStringLiteral("LoadFromTemplate1"));
    QAction* save = filter->addAction(QStringLiteral("&Save As Template"), this, [this] {
        // With no template list the item does nothing; FilterMenuPopup also disables it in that
        // case.
        if (templates_)
            filter::saveFilterTemplate(*templates_, window());
    });
    save->setObjectName(QStringLiteral("SaveAsTemplate1"));
    deleteTemplates_ = filter->addMenu(QStringLiteral("&Delete Template"));
    deleteTemplates_->setObjectName(QStringLiteral("DeleteTemplate1"));
    addHelp(filter, "FilterHelp1");

    // Stored in Part order, so menus_[FilterPart] is the filter menu.
    menus_ = {primary, secondary, filter};
    connect(primary, &QMenu::aboutToShow, this, &TSortButton::PrimaryMenuPopup);
    connect(secondary, &QMenu::aboutToShow, this, &TSortButton::SecondaryMenuPopup);
    connect(filter, &QMenu::aboutToShow, this, &TSortButton::FilterMenuPopup);

    // Directions: only the item without the check mark changes anything.
    for (QAction* item : primaryDirection_->actions()) {
        connect(item, &QAction::triggered, this, [this, item] {
            const bool descending = item->objectName() == QLatin1String("Descending");
            if (descending == down1_)
                return;
            // The order emitted is built from sort_ and fields_ as last set, not from the captions
            // shown.
            emit OnSort1MenuClick(sort_rules::primaryDirectionTurned(sort_, fields_));
        });
    }
    for (QAction* item : secondaryDirection_->actions()) {
        connect(item, &QAction::triggered, this, [this, item] {
            const bool descending = item->objectName() == QLatin1String("Descending");
            // Label NONE means there is no secondary field, so there is no direction to turn.
            if (descending == down2_ || label2_ == QLatin1String("NONE"))
                return;
            emit OnSort2MenuClick(sort_rules::secondaryDirectionTurned(sort_));
        });
    }
}

QMenu* TSortButton::menu(int index)
{
    QMenu* chosen = menus_[std::size_t(index)];
    // Filled as when it opens.
    emit chosen->aboutToShow();
    return chosen;
}

void TSortButton::popupMenu(int index, const QPoint& globalPos) { menus_[std::size_t(index)]->popup(globalPos); }

void TSortButton::fillFieldMenu(QMenu* menu, const QString& first, int checkedTag, int disabledTag, bool primary)
{
    // Items are rebuilt on each fill, so each lambda captures the checked tag of that moment. Tag
    // 0 is the first entry; tag n is label n-1, the record field n-1 plus store::FirstDataField.
    menu->clear();
    const auto add = [&](const QString& text, int tag, bool enabled) {
        QAction* item = menu->addAction(literalCaption(text));
        item->setCheckable(true);
        item->setChecked(tag == checkedTag);
        item->setEnabled(enabled);
        item->setData(tag);
        connect(item, &QAction::triggered, this, [this, tag, checkedTag, primary] {
            if (tag == checkedTag)
                return;
            emit OnSortByClick(primary ? sort_rules::primaryFieldChosen(sort_, tag, fields_)
                                       : sort_rules::secondaryFieldChosen(sort_, tag, fields_));
        });
    };
    add(first, 0, true);
    for (int field = 0; field < fields_.labels.size(); ++field) {
        const int tag = field + 1;
        // A field is disabled when fields_ does not offer it or when its tag equals disabledTag;
        // the secondary menu passes the primary field's tag so no field is chosen twice.
        add(fields_.labels.at(field), tag, fields_.isOffered(field + store::FirstDataField) && tag != disabledTag);
    }
}

void TSortButton::PrimaryMenuPopup()
{
    primaryDirection_->actions().at(0)->setChecked(!down1_);
    primaryDirection_->actions().at(1)->setChecked(down1_);
    // Entry order checks tag 0; otherwise mainField becomes a tag, so mainField = FirstDataField +
    // 2 checks tag 3. The -1 passed below disables no field by tag.
    const int current = sort_.isEntryOrder() ? 0 : sort_.mainField - store::FirstDataField + 1;
    fillFieldMenu(primaryFields_, QStringLiteral("Entry Order"), current, -1, true);
}

void TSortButton::SecondaryMenuPopup()
{
    QAction* ascending = secondaryDirection_->actions().at(0);
    QAction* descending = secondaryDirection_->actions().at(1);
    ascending->setChecked(!down2_);
    descending->setChecked(down2_);
    ascending->setEnabled(true);
    descending->setEnabled(true);
    secondaryDirection_->menuAction()->setEnabled(label2_ != QLatin1String("NONE"));
    // With entry order as the primary sort, the secondary field and direction submenus are both
    // disabled, and the secondary field list is not refilled.
    if (label1_ == QLatin1String("Entry Order")) {
        secondaryFields_->menuAction()->setEnabled(false);
        secondaryDirection_->menuAction()->setEnabled(false);
        return;
    }
    secondaryFields_->menuAction()->setEnabled(true);
    // When both sort fields are text, only the direction already checked stays enabled, so this
    // menu cannot turn the secondary direction.
    if (fields_.bothText(sort_))
        (down2_ ? ascending : descending)->setEnabled(false);
    const int primary = sort_.mainField - store::FirstDataField + 1;
    const int current = sort_.hasSecondary() ? sort_.secondaryField - store::FirstDataField + 1 : 0;
    fillFieldMenu(secondaryFields_, QStringLiteral("NONE"), current, primary, false);
}

void TSortButton::FilterMenuPopup()
{
    loadTemplates_->clear();
    deleteTemplates_->clear();
    const int count = templates_ ? templates_->count() : 0;
    for (int i = 0; i < count; ++i) {
        // Each template is copied into its load lambda, so it keeps its file name; the delete
        // lambdas capture only the position i.
        const shell::TTemplate item = templates_->at(i);
        loadTemplates_->addAction(literalCaption(item.name), this,
                                  [this, item] { emit OnQuickFilter(item.fileName); });
        deleteTemplates_->addAction(literalCaption(item.name), this, [this, i] {
            if (templates_)
                templates_->remove(i);
        });
    }
    loadTemplates_->menuAction()->setEnabled(count > 0);
    deleteTemplates_->menuAction()->setEnabled(count > 0);
    // Found by object name, because buildMenus keeps no pointer to the Save As Template item.
    menus_[FilterPart]->findChild<QAction*>(QStringLiteral("SaveAsTemplate1"))->setEnabled(templates_ != nullptr);
}

} // namespace mainwindow
