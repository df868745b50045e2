#pragma once
// The single-line field editor with a small button inside its right edge,
// the base of every editor whose button starts a tool (calendar,
// calculator, dialer, directory picker, ...), and its two plain variants.

#include <QAbstractButton>
#include <QClipboard>
#include <QLineEdit>
#include <QPalette>

namespace editors {

class TBtnEdit;

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// The button of a TBtnEdit: three dots on a flat face.
class TEditButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int ButtonWidth = 20;

    explicit TEditButton(TBtnEdit* edit);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TBtnEdit* edit_;
};

class TBtnEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(bool ButtonVisible READ buttonVisible WRITE setButtonVisible)
    Q_PROPERTY(bool AutoSelect READ autoSelect WRITE setAutoSelect)
    Q_PROPERTY(bool InputLocked READ inputLocked)
    Q_PROPERTY(bool LockWhenDisabled READ lockWhenDisabled WRITE setLockWhenDisabled)

public:
    explicit TBtnEdit(QWidget* parent = nullptr);

    TEditButton* button() const { return button_; }

    bool buttonVisible() const { return buttonVisible_; }
    void setButtonVisible(bool visible);
    TAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TAlignment alignment);
    // Select the whole text when the field is entered.
    bool autoSelect() const { return autoSelect_; }
    void setAutoSelect(bool autoSelect) { autoSelect_ = autoSelect; }
    // A non-empty hint shows on the button; an empty one switches it off.
    QString buttonHint() const;
    void setButtonHint(const QString& hint);

    // Set while a field with LockWhenDisabled has been disabled: the text
    // can be selected and copied, the button works, nothing changes it.
    // Such a field stays enabled for Qt, so enabling it again is no change
    // Qt reports: enable it through this class or setFieldEnabled() below,
    // which also lift the lock. Disabling works through any QWidget*.
    bool inputLocked() const { return inputLocked_; }
    void setEnabled(bool enabled);
    bool lockWhenDisabled() const { return lockWhenDisabled_; }
    void setLockWhenDisabled(bool lock) { lockWhenDisabled_ = lock; }
    // Subclasses ask this before any change of their value.
    bool IsInputLocked() const { return inputLocked_ || !isEnabled(); }

    // Typed characters this field accepts; carriage return and line feed
    // never.
    virtual bool IsValidChar(QChar c) const;

    // Pastes the clipboard's text made fit for one line (see
    // oneLineText); nothing while the field is read-only or locked. The
    // paste key and the edit menu come here, and a middle click with the
    // X11 selection.
    void pasteClipboard(QClipboard::Mode mode = QClipboard::Clipboard);
    // The text with each line break turned into one space and the
    // characters IsValidChar refuses left out.
    QString oneLineText(const QString& text) const;

protected:
    // The button was clicked.
    virtual void ButtonClick();
    // Keeps the text clear of the button.
    void AdjustEditRect();

    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setInputLocked(bool locked);
    void placeButton();
    void updateMinimumHeight();

    TEditButton* button_;
    bool buttonVisible_ = true;
    TAlignment alignment_ = TAlignment::taLeftJustify;
    bool autoSelect_ = true;
    bool lockWhenDisabled_ = false;
    bool inputLocked_ = false;
    // The read-only state the host gave the field before it was locked.
    bool readOnlyBeforeLock_ = false;
    // The colours it had before it was locked.
    QPalette paletteBeforeLock_;
};

// Enables or disables any field control; for a button edit this also lifts
// the lock that disabling put on it.
void setFieldEnabled(QWidget* field, bool enabled);

// A button edit whose button only tells its owner.
class TClickEdit : public TBtnEdit {
    Q_OBJECT
    Q_PROPERTY(QString ButtonHint READ buttonHint WRITE setButtonHint)

public:
    explicit TClickEdit(QWidget* parent = nullptr);

signals:
    void BtnClick(editors::TClickEdit* sender);

protected:
    void ButtonClick() override;
};

// A directory name with a directory picker on its button. Leaving the
// field with a name that is no reachable directory reports it and keeps
// the focus in the field.
class TDirEdit : public TBtnEdit {
    Q_OBJECT

public:
    static constexpr int PickerHelpTopic = 114;

    explicit TDirEdit(QWidget* parent = nullptr);

    // True when the text names a directory that can be entered.
    static bool isValidDirectory(const QString& path);

protected:
    void ButtonClick() override;
    void focusOutEvent(QFocusEvent* event) override;
};

} // namespace editors
