/*
 * The Qt implementations of the services. Every modal dialog first passes refuseUnansweredDialog,
 * which on the offscreen platform logs what the dialog would have shown and stops the program
 * unless real dialogs were allowed. Message boxes are QDialogs built by buildMessageDialog, whose
 * result code present() maps back to an answer; No of a Yes/No/Cancel box gets a result of its
 * own. QtHelp makes one HelpWindow on first use and deletes it when the application quits. Cursor,
 * beep, process and metrics calls go straight to Qt.
 */
#include "platform/qt_services.h"

#include "platform/help_key.h"
#include "platform/help_window.h"
#include "platform/log.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace platform {

namespace {

bool realDialogsAllowedOffscreen = false;

// The dialog's result when No of a Yes/No/Cancel box was pressed.
constexpr int NoResult = 2;

// Called before every modal dialog of these services. What the dialog
// would have said goes into the log first: the program stops here.
void refuseUnansweredDialog(const char* what, const QString& content = {})
{
    // Returns at once on a real display, or when a test has allowed real dialogs.
    if (realDialogsAllowedOffscreen || QGuiApplication::platformName() != QLatin1String("offscreen"))
        return;
    // Logged first because qFatal ends the process.
    logLine(QStringLiteral("Refused a %1 on the offscreen platform: %2").arg(QLatin1String(what), oneLogLine(content)));
    qFatal("A real %s was opened on the offscreen platform, where nobody can answer it; "
           "install platform::FakeServices in the test.", what);
}

QStyle::StandardPixmap iconFor(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning: return QStyle::SP_MessageBoxWarning;
    case MessageKind::Error: return QStyle::SP_MessageBoxCritical;
    case MessageKind::Information: return QStyle::SP_MessageBoxInformation;
    case MessageKind::Confirmation: return QStyle::SP_MessageBoxQuestion;
    }
    return QStyle::SP_MessageBoxInformation;
}

// Yes and Ok accept and No rejects through the box's own roles; Help only emits helpRequested,
// which is what keeps the box open.
QDialogButtonBox::StandardButtons buttonsFor(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok: return QDialogButtonBox::Ok;
    case MessageButtons::YesNo: return QDialogButtonBox::Yes | QDialogButtonBox::No;
    case MessageButtons::OkHelp: return QDialogButtonBox::Ok | QDialogButtonBox::Help;
    case MessageButtons::YesNoCancel: return QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel;
    case MessageButtons::YesNoHelp: return QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Help;
    }
    return QDialogButtonBox::Ok;
}

// Cuts a text to a number of UTF-8 bytes without splitting a character.
QString cutToBytes(const QString& text, int maxBytes)
{
    // A maxBytes of 0 or less means no limit. Characters are added until the next one no longer
    // fits: "a", "é", then a four-byte emoji with maxBytes 4 gives 1 + 2 = 3 bytes, the emoji
    // would make 7, so the result is "aé".
    if (maxBytes <= 0)
        return text;
    QString result;
    int bytes = 0;
    for (int i = 0; i < text.size();) {
        // A surrogate pair is one character and is kept or dropped whole; a high surrogate at the
        // very end counts as one unit.
        const int units = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const int size = text.mid(i, units).toUtf8().size();
        if (bytes + size > maxBytes)
            break;
        result += text.mid(i, units);
        bytes += size;
        i += units;
    }
    return result;
}

// A window not on the screen yet (a main window still being built) owns
// no box: owning one would make the window system's window of it before
// it is placed, and it would then open with its title bar off the screen.
QWidget* shownOwner(QWidget* parent) { return parent && parent->window()->isVisible() ? parent : nullptr; }

void useStartFolder(QFileDialog& dialog, const FileRequest& request)
{
    // The topic goes on the dialog so that F1 inside it finds it through helpTopicOf.
    dialog.setProperty(HelpContextProperty, request.helpTopic);
    if (!request.directory.isEmpty())
        dialog.setDirectory(request.directory);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (!request.filters.isEmpty())
        dialog.setNameFilters(request.filters.split(QStringLiteral(";;")));
}

std::optional<QString> runFileDialog(QFileDialog& dialog)
{
    refuseUnansweredDialog("file dialog", dialog.windowTitle());
    // A cancelled dialog, or one accepted with nothing selected, gives nullopt; otherwise the
    // first selected file.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

} // namespace

void allowRealDialogsOffscreen(bool allowed) { realDialogsAllowedOffscreen = allowed; }

std::unique_ptr<QDialog> buildMessageDialog(const Message& message, QWidget* parent)
{
    auto dialog = std::make_unique<QDialog>(parent);
    // An empty caption falls back to the kind's own, e.g. "Error".
    dialog->setWindowTitle(message.caption.isEmpty() ? defaultCaption(message.kind) : message.caption);
    dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // F1 in the box opens this topic; with 0, helpTopicOf goes on to the parents and then to the
    // contents.
    dialog->setProperty(HelpContextProperty, message.helpTopic);

    auto* icon = new QLabel(dialog.get());
    icon->setObjectName(QStringLiteral("MessageIcon"));
    const int iconSize = dialog->style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    icon->setPixmap(dialog->style()->standardIcon(iconFor(message.kind)).pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop);

    auto* text = new QLabel(displayText(message.text), dialog.get());
    text->setObjectName(QStringLiteral("MessageText"));
    // Plain text, so a "<" in a message is shown and not taken as markup.
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Long texts wrap at a readable width instead of stretching the box.
    constexpr int widestText = 420;
    int widestLine = 0;
    // Measured per displayed line: the box wraps only when some line is wider than 420 pixels, and
    // then keeps the label at that width.
    for (const QString& line : displayText(message.text).split(QLatin1Char('\n')))
        widestLine = std::max(widestLine, text->fontMetrics().horizontalAdvance(line));
    if (widestLine > widestText) {
        text->setWordWrap(true);
        text->setFixedWidth(widestText);
    }

    auto* buttons = new QDialogButtonBox(buttonsFor(message.buttons), dialog.get());
    buttons->setObjectName(QStringLiteral("MessageButtons"));
    buttons->setCenterButtons(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    // No and Cancel would both emit rejected, like Escape; dropping that connection and handling
    // clicked lets No end the box with NoResult while Cancel and Escape still reject.
    if (message.buttons == MessageButtons::YesNoCancel) {
        // No ends the box with a result of its own: Cancel and Escape reject.
        buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
        QObject::disconnect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
        QDialog* const answered = dialog.get();
        QObject::connect(buttons, &QDialogButtonBox::clicked, answered, [answered, buttons](QAbstractButton* pressed) {
            const auto which = buttons->standardButton(pressed);
            if (which == QDialogButtonBox::No)
                answered->done(NoResult);
            else if (which == QDialogButtonBox::Cancel)
                answered->reject();
        });
    }
    // Help opens the topic and leaves the box open.
    QDialog* const box = dialog.get();
    const int topic = message.helpTopic;
    // Topic 0 ends up on the contents page (see HelpWindow::showTopic).
    QObject::connect(buttons, &QDialogButtonBox::helpRequested, box, [box, topic] { help().showTopic(topic, box); });

    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addSpacing(8);
    row->addWidget(text, 1);
    auto* layout = new QVBoxLayout(dialog.get());
    layout->addLayout(row);
    layout->addWidget(buttons);
    // The box takes the size of its contents and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    return dialog;
}

MessageAnswer QtMessageBox::present(const Message& message, QWidget* parent)
{
    refuseUnansweredDialog("message box", message.text);
    // The owner passes through shownOwner, so a window not yet on screen owns no box.
    const auto dialog = buildMessageDialog(message, shownOwner(parent));
    const int result = dialog->exec();
    const bool accepted = result == QDialog::Accepted;
    // Accepted is Yes, NoResult is No and anything else (Cancel or Escape) is Cancel.
    if (message.buttons == MessageButtons::YesNoCancel)
        return accepted ? MessageAnswer::Yes : result == NoResult ? MessageAnswer::No : MessageAnswer::Cancel;
    if (message.buttons == MessageButtons::YesNo || message.buttons == MessageButtons::YesNoHelp)
        return accepted ? MessageAnswer::Yes : MessageAnswer::No;
    // Ok and OkHelp boxes always answer Ok, however they were closed.
    return MessageAnswer::Ok;
}

std::optional<QString> QtInputBox::ask(const InputRequest& request, QWidget* parent)
{
    refuseUnansweredDialog("input box", request.prompt);
    QDialog dialog(shownOwner(parent));
    dialog.setWindowTitle(request.caption);
    dialog.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* prompt = new QLabel(request.prompt, &dialog);
    auto* edit = new QLineEdit(request.initialText, &dialog);
    edit->setObjectName(QStringLiteral("InputEdit"));
    // maxLength limits the characters typed; cutToBytes then also limits the UTF-8 bytes: with
    // maxLength 4, "ääää" is 8 bytes and comes back as "ää".
    if (request.maxLength > 0)
        edit->setMaxLength(request.maxLength);
    if (request.password)
        edit->setEchoMode(QLineEdit::Password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(prompt);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    dialog.setMinimumWidth(300);
    // Cancel and Escape give nullopt; OK on an empty field gives an empty string.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return cutToBytes(edit->text(), request.maxLength);
}

std::optional<QString> QtDialogs::openFile(const FileRequest& request, QWidget* parent)
{
    QFileDialog dialog(parent, request.caption);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Only an existing file can be chosen.
    dialog.setFileMode(QFileDialog::ExistingFile);
    useStartFolder(dialog, request);
    return runFileDialog(dialog);
}

std::optional<QString> QtDialogs::saveFile(const FileRequest& request, QWidget* parent)
{
    QFileDialog dialog(parent, request.caption);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    useStartFolder(dialog, request);
    return runFileDialog(dialog);
}

std::optional<QString> QtDialogs::directory(const FileRequest& request, QWidget* parent)
{
    QFileDialog dialog(parent, request.caption);
    // Only the start folder and help topic are used here: fileName and filters of the request do
    // not apply.
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setProperty(HelpContextProperty, request.helpTopic);
    if (!request.directory.isEmpty())
        dialog.setDirectory(request.directory);
    return runFileDialog(dialog);
}

std::optional<QFont> QtDialogs::font(const QFont& initial, QWidget* parent)
{
    refuseUnansweredDialog("font dialog");
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, initial, parent);
    // getFont reports a cancel through ok.
    if (!ok)
        return std::nullopt;
    return chosen;
}

std::optional<QColor> QtDialogs::color(const QColor& initial, QWidget* parent)
{
    refuseUnansweredDialog("colour dialog");
    const QColor chosen = QColorDialog::getColor(initial, parent);
    // A cancelled colour dialog returns an invalid colour.
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
}

QtHelp::~QtHelp()
{
    // The window goes with the application (see window()); only delete it
    // here while the application still exists.
    if (window_ && QCoreApplication::instance() != nullptr)
        delete window_.data();
}

QWidget& QtHelp::window()
{
    if (!window_) {
        // Created without a parent, so it is a window of its own and outlives any single program
        // window.
        auto* created = new HelpWindow;
        window_ = created;
        // Deleted when the application is about to quit; the QPointer clears itself then.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, created, [created] { delete created; });
    }
    return *window_;
}

void QtHelp::showTopic(int topic, QWidget* parent)
{
    // window() only ever creates a HelpWindow, so the cast holds.
    auto& helpWindow = static_cast<HelpWindow&>(window());
    // The page is set before open(), so the window appears already showing it.
    helpWindow.showTopic(topic);
    helpWindow.open(parent);
}

void QtHelp::showContents(QWidget* parent)
{
    auto& helpWindow = static_cast<HelpWindow&>(window());
    helpWindow.showContents();
    helpWindow.open(parent);
}

void QtBeeper::beep() { QApplication::beep(); }

void QtCursor::pushBusy()
{
    // Without an application nothing happens; pushBusy and popBusy each act on Qt's override
    // cursor stack, so they must be paired.
    if (QGuiApplication::instance() != nullptr)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtCursor::popBusy()
{
    if (QGuiApplication::instance() != nullptr)
        QGuiApplication::restoreOverrideCursor();
}

bool QtProcessLauncher::startDetached(const ProcessRequest& request)
{
    // Returns as soon as the program has been started, without waiting for it.
    return QProcess::startDetached(request.program, request.arguments, request.workingDirectory);
}

QSize QtMetrics::screenSize() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the size falls back to 1024 by 768.
    return screen != nullptr ? screen->availableGeometry().size() : QSize(1024, 768);
}

int QtMetrics::scrollBarExtent() const { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

int QtMetrics::captionHeight() const { return QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight); }

// The width of the style's MDI sub-window frame.
int QtMetrics::frameWidth() const { return QApplication::style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth); }

} // namespace platform
