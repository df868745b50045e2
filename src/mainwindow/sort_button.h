#pragma once
// The strip above the column header that shows and changes the list's
// order and the filter: three parts, the primary sort field with its
// direction, the secondary one, and the filter state. A left click on a
// sort part asks for the sort dialog (OnClick), on the filter part for the
// filter dialog (OnFilterClick); a right click opens the part's menu,
// built afresh each time it opens.

#include "mainwindow/sort_rules.h"

#include <store/sort_index.h>

#include <QFrame>
#include <QIcon>
#include <array>

class QMenu;
class QPushButton;

namespace shell {
class TFilterTemplateList;
}

namespace mainwindow {

class TSortButton : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString Hint1 READ hint1 WRITE setHint1)
    Q_PROPERTY(QString Hint2 READ hint2 WRITE setHint2)
    Q_PROPERTY(QString Hint3 READ hint3 WRITE setHint3)
    Q_PROPERTY(QString Label1 READ label1 WRITE setLabel1)
    Q_PROPERTY(QString Label2 READ label2 WRITE setLabel2)
    Q_PROPERTY(bool IsDown1 READ isDown1 WRITE setIsDown1)
    Q_PROPERTY(bool IsDown2 READ isDown2 WRITE setIsDown2)
    Q_PROPERTY(QIcon DownBmp READ downBmp WRITE setDownBmp)
    Q_PROPERTY(QIcon UpBmp READ upBmp WRITE setUpBmp)
    Q_PROPERTY(QIcon FilterBmp READ filterBmp WRITE setFilterBmp)
    Q_PROPERTY(int FilterState READ filterState WRITE setFilterState)
public:
    enum Part { PrimaryPart = 0, SecondaryPart = 1, FilterPart = 2 };

    explicit TSortButton(QWidget* parent = nullptr);

    QString hint1() const { return hints_[0]; }
    void setHint1(const QString& hint) { setHint(0, hint); }
    QString hint2() const { return hints_[1]; }
    void setHint2(const QString& hint) { setHint(1, hint); }
    QString hint3() const { return hints_[2]; }
    void setHint3(const QString& hint) { setHint(2, hint); }
    QString label1() const { return label1_; }
    void setLabel1(const QString& label);
    QString label2() const { return label2_; }
    void setLabel2(const QString& label);
    bool isDown1() const { return down1_; }
    void setIsDown1(bool down);
    bool isDown2() const { return down2_; }
    void setIsDown2(bool down);
    QIcon downBmp() const { return downBmp_; }
    void setDownBmp(const QIcon& icon);
    QIcon upBmp() const { return upBmp_; }
    void setUpBmp(const QIcon& icon);
    QIcon filterBmp() const { return filterBmp_; }
    void setFilterBmp(const QIcon& icon);
    // 0 "All Records", 1 "Normal Filter", 2 "Reversed Filter"; the menu's
    // item of the state shown is disabled.
    int filterState() const { return filterState_; }
    void setFilterState(int state);

    // Label 1, label 2 and the two directions at once.
    void setCaptions(const QString& label1, const QString& label2, bool down1, bool down2);
    // The fields the menus offer and the order in force.
    void setFields(sort_rules::SortFields fields) { fields_ = std::move(fields); }
    void setSort(const store::SortOrder& sort) { sort_ = sort; }
    const store::SortOrder& sort() const { return sort_; }
    // The filter templates of the filter menu (none: its items are off).
    void setTemplates(shell::TFilterTemplateList* templates) { templates_ = templates; }

    QPushButton* part(int index) const { return parts_[std::size_t(index)]; }
    // The part's menu, filled as when it opens.
    QMenu* menu(int index);
    void popupMenu(int index, const QPoint& globalPos);

signals:
    // A sort part was clicked.
    void OnClick();
    // The filter part was clicked.
    void OnFilterClick();
    // A field was chosen in a menu: the order it asks for.
    void OnSortByClick(const store::SortOrder& sort);
    // A direction was chosen in the primary or the secondary menu.
    void OnSort1MenuClick(const store::SortOrder& sort);
    void OnSort2MenuClick(const store::SortOrder& sort);
    // A filter state was chosen in the filter menu (and is shown).
    void OnFilterMenuClick(int state);
    // A filter template was chosen: its file name.
    void OnQuickFilter(const QString& fileName);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setHint(int index, const QString& hint);
    void layoutParts();
    void updateGlyphs();
    void buildMenus();
    void PrimaryMenuPopup();
    void SecondaryMenuPopup();
    void FilterMenuPopup();
    void fillFieldMenu(QMenu* menu, const QString& first, int checkedTag, int disabledTag, bool primary);

    std::array<QPushButton*, 3> parts_ {};
    std::array<QString, 3> hints_;
    QString label1_;
    QString label2_ = QStringLiteral("NONE");
    bool down1_ = true;
    bool down2_ = false;
    QIcon downBmp_;
    QIcon upBmp_;
    QIcon filterBmp_;
    int filterState_ = 0;
    sort_rules::SortFields fields_;
    store::SortOrder sort_;
    shell::TFilterTemplateList* templates_ = nullptr;

    std::array<QMenu*, 3> menus_ {};
    QMenu* primaryFields_ = nullptr;
    QMenu* primaryDirection_ = nullptr;
    QMenu* secondaryFields_ = nullptr;
    QMenu* secondaryDirection_ = nullptr;
    QMenu* loadTemplates_ = nullptr;
    QMenu* deleteTemplates_ = nullptr;
    std::array<QAction*, 3> stateItems_ {};
};

// The text of a filter state on the button: "All Records", "Normal Filter",
// "Reversed Filter".
QString filterStateText(int state);

} // namespace mainwindow
