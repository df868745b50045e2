#include "editors/button_edit.h"

#include "platform/services.h"

#include <shell/one_line.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <algorithm>

namespace editors {

namespace {

// The system's border height in pixels.
constexpr int BorderHeight = 1;

Qt::Alignment toQt(TAlignment alignment)
{
    switch (alignment) {
    case TAlignment::taRightJustify:
        return Qt::AlignRight | Qt::AlignVCenter;
    case TAlignment::taCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case TAlignment::taLeftJustify:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// Focus changes that mean the user moved to another control, not that a
// menu or another window came up for a moment, or that Alt put the menu
// bar into its keyboard mode.
bool movesBetweenControls(Qt::FocusReason reason)
{
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
           reason != Qt::MenuBarFocusReason;
}

} // namespace

TEditButton::TEditButton(TBtnEdit* edit)
    : QAbstractButton(edit),
      edit_(edit)
{
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
}

QSize TEditButton::sizeHint() const
{
    return {ButtonWidth, 16};
}

void TEditButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& colours = palette();
    const QColor face = colours.color(QPalette::Button);
    const QColor shadow = colours.color(QPalette::Dark);
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), face);

    // Three dots on the vertical centre line.
    const QColor dots = edit_->isEnabled() ? QColor(Qt::black) : QColor(128, 128, 128);
    const int quarter = w / 4;
    const int centre = h / 2;
    for (int i = 1; i <= 3; ++i)
        painter.fillRect(QRect(i * quarter - 2, centre - 1, 2, 2), dots);

    if (isDown()) {
        painter.fillRect(QRect(0, 0, w, 1), shadow);
        painter.fillRect(QRect(0, 0, 1, h), shadow);
        painter.fillRect(QRect(1, 1, w - 2, 1), face);
        painter.fillRect(QRect(1, 1, 1, h - 2), face);
        painter.fillRect(QRect(w - 2, 1, 1, h - 2), shadow);
        painter.fillRect(QRect(1, h - 2, w - 2, 1), shadow);
    } else {
        painter.fillRect(QRect(0, 0, w, 1), face);
        painter.fillRect(QRect(0, 0, 1, h), face);
        painter.fillRect(QRect(1, 1, w - 2, 1), Qt::white);
        painter.fillRect(QRect(1, 1, 1, h - 2), Qt::white);
    }
}

TBtnEdit::TBtnEdit(QWidget* parent)
    : QLineEdit(parent),
      button_(new TEditButton(this))
{
    connect(button_, &QAbstractButton::clicked, this, [this] { ButtonClick(); });
    updateMinimumHeight();
    placeButton();
    AdjustEditRect();
}

void TBtnEdit::setButtonVisible(bool visible)
{
    buttonVisible_ = visible;
    button_->setVisible(visible);
    AdjustEditRect();
}

void TBtnEdit::setTextAlignment(TAlignment alignment)
{
    alignment_ = alignment;
    setAlignment(toQt(alignment));
}

QString TBtnEdit::buttonHint() const
{
    return button_->toolTip();
}

void TBtnEdit::setButtonHint(const QString& hint)
{
    button_->setToolTip(hint);
}

bool TBtnEdit::IsValidChar(QChar c) const
{
    return c != QLatin1Char('\r') && c != QLatin1Char('\n');
}

QString TBtnEdit::oneLineText(const QString& text) const
{
    const QString joined = shell::oneLine(text);
    QString accepted;
    accepted.reserve(joined.size());
    for (const QChar c : joined) {
        if (IsValidChar(c))
            accepted.append(c);
    }
    return accepted;
}

void TBtnEdit::pasteClipboard(QClipboard::Mode mode)
{
    if (isReadOnly() || !isEnabled())
        return;
    insert(oneLineText(QGuiApplication::clipboard()->text(mode)));
}

void TBtnEdit::ButtonClick() {}

void TBtnEdit::setEnabled(bool enabled)
{
    if (enabled)
        setInputLocked(false);
    QLineEdit::setEnabled(enabled);
}

void setFieldEnabled(QWidget* field, bool enabled)
{
    if (auto* edit = qobject_cast<TBtnEdit*>(field))
        edit->setEnabled(enabled);
    else if (field)
        field->setEnabled(enabled);
}

void TBtnEdit::AdjustEditRect()
{
    setTextMargins(0, 0, buttonVisible_ ? TEditButton::ButtonWidth + 1 : 0, 0);
}

bool TBtnEdit::event(QEvent* event)
{
    // A locked field offers no menu: every command in it would change the
    // text.
    if (event->type() == QEvent::ContextMenu && inputLocked_) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void TBtnEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste)) {
        pasteClipboard();
        event->accept();
        return;
    }
    const QString typed = event->text();
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!typed.isEmpty() && !shortcut) {
        const bool printable = std::all_of(typed.begin(), typed.end(),
                                           [](QChar c) { return c.isPrint() || c == '\r' || c == '\n'; });
        if (printable && inputLocked_) {
            event->accept();
            return;
        }
        for (const QChar c : typed) {
            if (!IsValidChar(c)) {
                platform::beeper().beep();
                event->accept();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TBtnEdit::inputMethodEvent(QInputMethodEvent* event)
{
    if (inputLocked_) {
        event->accept();
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

void TBtnEdit::dropEvent(QDropEvent* event)
{
    const QMimeData* dropped = event->mimeData();
    if (!dropped || !dropped->hasText()) {
        QLineEdit::dropEvent(event);
        return;
    }
    // Dropped text is made fit for one line like pasted text.
    QMimeData oneLine;
    oneLine.setText(oneLineText(dropped->text()));
    QDropEvent cleaned(event->position(), event->possibleActions(), &oneLine, event->buttons(),
                       event->modifiers(), event->type());
    cleaned.setDropAction(event->dropAction());
    QLineEdit::dropEvent(&cleaned);
    event->setDropAction(cleaned.dropAction());
    event->setAccepted(cleaned.isAccepted());
}

void TBtnEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // QLineEdit would paste the selection with its line breaks.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        deselect();
        pasteClipboard(QClipboard::Selection);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TBtnEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    placeButton();
}

void TBtnEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (!movesBetweenControls(event->reason()))
        return;
    if (autoSelect_)
        selectAll();
    else
        setCursorPosition(0);
}

void TBtnEdit::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        if (isEnabled())
            setInputLocked(false);
        QLineEdit::changeEvent(event);
        button_->update();
        // Disabled by its owner (not through a disabled parent, which a
        // child cannot overrule): stay usable for reading, locked against
        // changes.
        if (lockWhenDisabled_ && !isEnabled() && testAttribute(Qt::WA_ForceDisabled)) {
            QLineEdit::setEnabled(true);
            setInputLocked(true);
        }
        return;
    }
    if (event->type() == QEvent::FontChange)
        updateMinimumHeight();
    QLineEdit::changeEvent(event);
}

void TBtnEdit::setInputLocked(bool locked)
{
    if (inputLocked_ == locked)
        return;
    if (locked) {
        readOnlyBeforeLock_ = isReadOnly();
        paletteBeforeLock_ = palette();
        setReadOnly(true);
        // It looks like the disabled fields around it: nothing to type into.
        QPalette lockedLook = palette();
        lockedLook.setColor(QPalette::Base, lockedLook.color(QPalette::Window));
        setPalette(lockedLook);
    } else {
        setReadOnly(readOnlyBeforeLock_);
        setPalette(paletteBeforeLock_);
    }
    inputLocked_ = locked;
}

void TBtnEdit::placeButton()
{
    const int frame = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0;
    button_->setGeometry(width() - frame - TEditButton::ButtonWidth, frame, TEditButton::ButtonWidth,
                         std::max(0, height() - 2 * frame));
}

void TBtnEdit::updateMinimumHeight()
{
    const int own = fontMetrics().height();
    const int system = QFontMetrics(QApplication::font()).height();
    setMinimumHeight(own + std::min(own, system) / 4 + 4 * BorderHeight);
}

TClickEdit::TClickEdit(QWidget* parent)
    : TBtnEdit(parent)
{
    setAutoSelect(false);
}

void TClickEdit::ButtonClick()
{
    emit BtnClick(this);
}

TDirEdit::TDirEdit(QWidget* parent)
    : TBtnEdit(parent)
{
    setAutoSelect(false);
    resize(200, 24);
    setButtonHint(QStringLiteral("Click here to select a directory"));
}

bool TDirEdit::isValidDirectory(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isDir() && info.isExecutable();
}

void TDirEdit::ButtonClick()
{
    platform::FileRequest request;
    request.caption = QStringLiteral("Select Directory");
    request.helpTopic = PickerHelpTopic;
    request.directory = text();
    if (const std::optional<QString> chosen = platform::dialogs().directory(request, this))
        setText(*chosen);
}

void TDirEdit::focusOutEvent(QFocusEvent* event)
{
    TBtnEdit::focusOutEvent(event);
    if (!isVisible() || !movesBetweenControls(event->reason()) || isValidDirectory(text()))
        return;
    platform::messages().error(QStringLiteral("Invalid directory!"), this);
    // Taken back once the focus change that is under way has finished.
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

} // namespace editors
