/*
 * A group box of radio buttons kept in buttons_. Each button's id in the exclusive QButtonGroup is
 * its index, so checkedId is the choice. Every change of checked item, of items or of enabled
 * state calls updateTabStop, which gives strong focus to one button and click focus to the rest.
 * The box filters key presses on its buttons so that arrow keys move the choice past disabled
 * buttons.
 */
#include "shell/radio_group.h"

#include <QButtonGroup>
#include <QEvent>
#include <QKeyEvent>
#include <QRadioButton>
#include <QVBoxLayout>

namespace shell {

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent)
{
    group_ = new QButtonGroup(this);
    connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // Only the newly checked button is handled; the unchecking of the old one is ignored, so
        // one change emits once.
        if (checked) {
            updateTabStop();
            emit itemIndexChanged(id);
        }
    });
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(2);
    layout->setContentsMargins(8, 4, 8, 4);
    setItems(items);
}

QStringList TRadioGroup::items() const
{
    QStringList texts;
    for (const QRadioButton* button : buttons_)
        texts.append(button->text());
    return texts;
}

void TRadioGroup::setItems(const QStringList& items)
{
    // Read before the buttons are deleted, so a lost choice can be announced with -1. Nothing is
    // emitted when nothing was checked.
    const int before = itemIndex();
    for (QRadioButton* button : buttons_) {
        group_->removeButton(button);
        delete button;
    }
    buttons_.clear();
    for (const QString& text : items) {
        auto* button = new QRadioButton(text, this);
        button->installEventFilter(this);
        // The id is the button's position, which keeps ids equal to indexes in buttons_.
        group_->addButton(button, int(buttons_.size()));
        layout()->addWidget(button);
        buttons_.push_back(button);
    }
    updateTabStop();
    if (before != -1)
        emit itemIndexChanged(-1);
}

int TRadioGroup::itemIndex() const
{
    return group_->checkedId();
}

void TRadioGroup::setItemIndex(int index)
{
    // A valid index only checks the button; the toggled handler emits the signal and moves the tab
    // stop. Checking the button that is already checked emits nothing.
    if (index >= 0 && index < count()) {
        buttons_[std::size_t(index)]->setChecked(true);
        return;
    }
    const int before = itemIndex();
    if (before < 0)
        return;
    // An exclusive group never unchecks its last button by itself.
    group_->setExclusive(false);
    buttons_[std::size_t(before)]->setChecked(false);
    // Exclusivity is restored at once, so a click still cannot uncheck the chosen button.
    group_->setExclusive(true);
    updateTabStop();
    emit itemIndexChanged(-1);
}

QRadioButton* TRadioGroup::button(int index) const
{
    return index >= 0 && index < count() ? buttons_[std::size_t(index)] : nullptr;
}

void TRadioGroup::updateTabStop()
{
    const int checked = itemIndex();
    int stop = checked;
    // A checked but disabled button cannot hold the stop, so it passes to the first enabled
    // button. With none enabled, every button gets click focus only.
    if (stop < 0 || !buttons_[std::size_t(stop)]->isEnabled()) {
        stop = -1;
        for (std::size_t i = 0; i < buttons_.size() && stop < 0; ++i)
            if (buttons_[i]->isEnabled())
                stop = int(i);
    }
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setFocusPolicy(int(i) == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

void TRadioGroup::moveChoice(int from, int step)
{
    // Skips disabled buttons and stops at either end without wrapping. When no enabled button lies
    // that way, nothing changes.
    for (int i = from + step; i >= 0 && i < count(); i += step) {
        QRadioButton* next = buttons_[std::size_t(i)];
        if (!next->isEnabled())
            continue;
        next->setChecked(true);
        next->setFocus(Qt::TabFocusReason);
        return;
    }
}

bool TRadioGroup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        // An object that is not one of the buttons gives index == count(), which the next test
        // rejects.
        const int index = int(std::find(buttons_.begin(), buttons_.end(), watched) - buttons_.begin());
        if (index < count()) {
            switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Up:
            // Arrow keys are consumed here, so the buttons' own arrow handling never sees them.
            case Qt::Key_Left: moveChoice(index, -1); return true;
            case Qt::Key_Down:
            case Qt::Key_Right: moveChoice(index, +1); return true;
            default: break;
            }
        }
    } else if (event->type() == QEvent::EnabledChange) {
        updateTabStop();
    }
    return QGroupBox::eventFilter(watched, event);
}

void TRadioGroup::changeEvent(QEvent* event)
{
    QGroupBox::changeEvent(event);
    // Covers enabling or disabling the box as a whole.
    if (event->type() == QEvent::EnabledChange)
        updateTabStop();
}

} // namespace shell
