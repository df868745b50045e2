/*
 * Tips dialog that asks the hints file for the tip count, shows a randomly chosen first tip and
 * steps through tips with Previous and Next; the check box holds the opposite of the show-at-start
 * setting. showTip is the one path that loads tip text and sets which step buttons are enabled.
 */
#include "shell/hints_dialog.h"

#include "shell/hints_file.h"

#include "platform/services.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QVBoxLayout>
#include <algorithm>

namespace shell {

THintsDlg::THintsDlg(QString hintsPath, bool displayTipsOnStartup, QWidget* parent, Random randomBelow)
    : QDialog(parent)
    , hintsPath_(std::move(hintsPath))
    , memo1_(new QPlainTextEdit(this))
    , previous_(new QPushButton(QStringLiteral("<< &Previous"), this))
    , next_(new QPushButton(QStringLiteral("&Next >>"), this))
    , doNotDisplay_(new QCheckBox(QStringLiteral("&Do Not Display Tips"), this))
{
    setObjectName(QStringLiteral("THintsDlg"));
    setWindowTitle(QStringLiteral("Tips"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    memo1_->setObjectName(QStringLiteral("Memo1"));
    memo1_->setReadOnly(true);
    memo1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    previous_->setObjectName(QStringLiteral("B_Previous"));
    previous_->setToolTip(QStringLiteral("Display Previous Tip"));
    next_->setObjectName(QStringLiteral("B_Next"));
    next_->setToolTip(QStringLiteral("Display Next Tip"));
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("B_Close"));
    close->setDefault(true);
    doNotDisplay_->setObjectName(QStringLiteral("CB_DoNotDisplay"));
    doNotDisplay_->setToolTip(QStringLiteral("Do Not Display Tips Window On Startup"));
    doNotDisplay_->setChecked(!displayTipsOnStartup);
    // Both start disabled, so a file that cannot be read or holds no tips leaves no way to step.
    previous_->setEnabled(false);
    next_->setEnabled(false);

    connect(previous_, &QPushButton::clicked, this, &THintsDlg::B_PreviousClick);
    connect(next_, &QPushButton::clicked, this, &THintsDlg::B_NextClick);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(doNotDisplay_);
    buttons->addStretch();
    buttons->addWidget(previous_);
    buttons->addWidget(next_);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memo1_, 1);
    layout->addLayout(buttons);
    resize(520, 260);

    const auto count = HintsFile::tipCount(hintsPath_);
    // nullopt means the file could not be read; a count of 0 passes on with the memo empty and
    // both buttons off.
    if (!count) {
        platform::messages().error(QStringLiteral("Cannot open the Hints file."), this);
        return;
    }
    tipCount_ = *count;
    // Example: with 5 tips the picker gets 4 and returns 0 to 3, so the first tip shown is 1 to 4;
    // with one tip it is tip 1.
    if (tipCount_ > 0) {
        if (!randomBelow)
            randomBelow = [](int n) { return static_cast<int>(QRandomGenerator::global()->bounded(n)); };
        // The last tip is never the first one shown.
        showTip(tipCount_ > 1 ? 1 + randomBelow(tipCount_ - 1) : 1);
    }
}

bool THintsDlg::displayTipsOnStartup() const { return !doNotDisplay_->isChecked(); }

void THintsDlg::showTip(int number)
{
    shownTip_ = number;
    // The number is capped at the count before reading, but shownTip_ keeps the requested number
    // for the button states.
    const HintsFile::Tip tip = HintsFile::tip(hintsPath_, std::min(tipCount_, number));
    switch (tip.status) {
    case HintsFile::Status::CannotOpen:
        platform::messages().error(QStringLiteral("Cannot open the Hints file."), this);
        break;
    // A missing marker leaves the text shown before in place, with no message.
    case HintsFile::Status::NotFound: break;
    case HintsFile::Status::Found:
        memo1_->setPlainText(tip.lines.join(QLatin1Char('\n')));
        memo1_->moveCursor(QTextCursor::Start);
        break;
    }
    // Example: on tip 1 of 5 only Next is enabled; on tip 5 of 5 only Previous is.
    previous_->setEnabled(shownTip_ > 1);
    next_->setEnabled(shownTip_ < tipCount_);
}

void THintsDlg::B_PreviousClick() { showTip(shownTip_ - 1); }

void THintsDlg::B_NextClick() { showTip(shownTip_ + 1); }

} // namespace shell
