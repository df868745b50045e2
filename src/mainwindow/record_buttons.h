#pragma once
// Owner-drawn buttons of the main window: the colour button of the letter
// bar, the record button with its column cells and a bitmap button that
// never takes the focus. They know nothing of databases.

#include "mainwindow/label_cells.h"

#include <QAbstractButton>
#include <QColor>
#include <QPushButton>
#include <QRect>
#include <vector>

namespace mainwindow {

// A button with its own colours that can stay pressed to mark the one
// selected button among the children of its parent.
class TColorButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QColor TextColor READ textColor WRITE setTextColor)
    Q_PROPERTY(QColor BgndColor READ bgndColor WRITE setBgndColor)
    Q_PROPERTY(QColor SelTextColor READ selTextColor WRITE setSelTextColor)
    Q_PROPERTY(QColor SelBgndColor READ selBgndColor WRITE setSelBgndColor)
    Q_PROPERTY(bool Selected READ isSelected WRITE setSelected)
    Q_PROPERTY(bool StayDown READ stayDown WRITE setStayDown)
    Q_PROPERTY(bool IsDefault READ isDefault WRITE setDefault)

public:
    static const QColor Silver;
    static const QColor Grey;

    explicit TColorButton(QWidget* parent = nullptr);

    QColor textColor() const { return textColor_; }
    QColor bgndColor() const { return bgndColor_; }
    QColor selTextColor() const { return selTextColor_; }
    QColor selBgndColor() const { return selBgndColor_; }
    void setTextColor(const QColor& color);
    void setBgndColor(const QColor& color);
    void setSelTextColor(const QColor& color);
    void setSelBgndColor(const QColor& color);

    bool isSelected() const { return selected_; }
    // Selecting a button unselects the one selected before it among the
    // children of the same parent.
    void setSelected(bool selected);
    bool stayDown() const { return stayDown_; }
    void setStayDown(bool stayDown);
    // Enter clicks a default button; no other button reacts to Enter.
    bool isDefault() const { return isDefault_; }
    void setDefault(bool isDefault);
    // Whether the button takes the focus by Tab and by a click; off at
    // creation.
    bool tabStop() const { return focusPolicy() != Qt::NoFocus; }
    void setTabStop(bool tabStop);
    // Whether the focused button shows the selected colours (on at
    // creation). A group whose selected button means something else than
    // the focus (the page's record rows: the record the pane shows) turns
    // it off; the focus mark still shows where the focus is.
    bool focusColours() const { return focusColours_; }
    void setFocusColours(bool on);

    // The colours the button paints with in its present state.
    QColor currentTextColor() const;
    QColor currentBgndColor() const;
    // A mouse press or a Space press is in progress.
    bool isPressed() const { return pressed_; }

    QSize sizeHint() const override;

protected:
    // Draws what lies inside the frame; the colour button draws its caption.
    virtual void paintContent(QPainter& painter, bool sunken);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool isSunken() const;
    bool showsSelected() const;
    void setPressed(bool pressed);
    void fireClick();
    void paintRelief(QPainter& painter, bool sunken) const;
    void paintFocusMark(QPainter& painter, bool sunken) const;
    void setColor(QColor& member, const QColor& color);

    QColor textColor_;
    QColor bgndColor_;
    QColor selTextColor_;
    QColor selBgndColor_;
    bool isDefault_ = false;
    bool stayDown_ = false;
    bool selected_ = false;
    bool pressed_ = false;
    bool focusColours_ = true;
};

// The selected button among the children of parent, or nullptr.
TColorButton* selectedButtonOf(const QWidget* parent);

// A colour button that shows one record as a row of column cells.
class TFormatedButton : public TColorButton {
    Q_OBJECT

public:
    static constexpr int DefaultColumnGap = 4;

    explicit TFormatedButton(QWidget* parent = nullptr);

    void addCell(const QString& text, int percentage, bool rightAligned = false);
    // The caller repaints after changing cell texts.
    void setCellText(int index, const QString& text);
    void setCellRightAligned(int index, bool rightAligned);
    void clearCellTexts();
    void removeCells();
    int columnGap() const { return columnGap_; }
    void setColumnGap(int gap);
    void computeWidths();
    const TLabelCol& cells() const { return cells_; }

    // Where each cell is drawn and the text it shows after cutting it to
    // its width; right-aligned texts end in one space.
    struct CellPlacement {
        QRect rect;
        QString text;
        bool rightAligned = false;
    };
    std::vector<CellPlacement> cellPlacements(bool sunken = false);

protected:
    void paintContent(QPainter& painter, bool sunken) override;

private:
    TLabelCol cells_;
    int columnGap_ = DefaultColumnGap;
};

// A bitmap button that never becomes the focused control, so that pressing
// it leaves the focus where the user was working.
class TNoFocusBitBtn : public QPushButton {
    Q_OBJECT

public:
    explicit TNoFocusBitBtn(QWidget* parent = nullptr);
};

} // namespace mainwindow
