/*
 * The help window. Pages are read from the resource folder ":/help", one file per topic named by
 * its number; the contents page is built from every such page and its <title>, and links between
 * pages are followed by topic number. open() places the window beside the requesting window on
 * that window's screen, leaving it where it is once it is already shown.
 */
#include "platform/help_window.h"

#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>

namespace platform {

namespace {

const QString helpFolder = QStringLiteral(":/help");

// Topic 12 gives ":/help/12.html".
QString pagePath(int topic) { return helpFolder + QLatin1Char('/') + QString::number(topic) + QStringLiteral(".html"); }

// The match is non-greedy and spans lines regardless of case; an unreadable file or a page without
// a title gives an empty string.
QString pageTitle(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression title(QStringLiteral("<title>(.*?)</title>"),
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    const auto match = title.match(QString::fromUtf8(file.readAll()));
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

} // namespace

// Only files whose base name is a positive number count: "0.html", "index.html" and "12.old.html"
// are skipped. The map orders by number, so topic 2 comes before topic 10.
std::map<int, QString> helpPages()
{
    std::map<int, QString> pages;
    QDirIterator it(helpFolder, {QStringLiteral("*.html")}, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        bool isNumber = false;
        const int topic = it.fileInfo().completeBaseName().toInt(&isNumber);
        if (isNumber && topic > 0)
            pages[topic] = pageTitle(path);
    }
    return pages;
}

// Tries the right of `beside`, then its left, else the screen edge on the roomier side. Example:
// screen x 0..1919, beside x 100..999, width 600: roomRight 920 fits, so left is 1000. With beside
// x 100..1599, roomRight is 320 and roomLeft 100; neither fits, so left is 1920 - 600 = 1320. The
// top follows beside's top but is pulled up so the bottom stays on screen; bounding the size first
// keeps the clamp's range valid.
QRect frameBeside(const QRect& screen, const QRect& beside, QSize frameSize)
{
    const QSize size = frameSize.boundedTo(screen.size());
    const int roomRight = screen.right() - beside.right();
    const int roomLeft = beside.left() - screen.left();
    int left = 0;
    if (roomRight >= size.width())
        left = beside.right() + 1;
    else if (roomLeft >= size.width())
        left = beside.left() - size.width();
    else
        left = roomRight >= roomLeft ? screen.right() + 1 - size.width() : screen.left();
    const int top = std::clamp(beside.top(), screen.top(), screen.bottom() + 1 - size.height());
    return {QPoint(left, top), size};
}

HelpWindow::HelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Netkessel Help"));
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    // Clicks go to the handler below instead of the browser loading the link itself.
    browser_->setOpenLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        // Links between pages are written as "<number>.html".
        bool isNumber = false;
        // "12.html" gives 12; any link that is not a number goes back to the contents.
        const int topic = url.fileName().section(QLatin1Char('.'), 0, 0).toInt(&isNumber);
        if (isNumber)
            showTopic(topic);
        else
            showContents();
    });
    auto* contents = new QPushButton(QStringLiteral("&Contents"), this);
    contents->setObjectName(QStringLiteral("B_Contents"));
    connect(contents, &QPushButton::clicked, this, &HelpWindow::showContents);
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // Escape closes it wherever the focus is inside it.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(browser_, 1);
    // This client size is what open() places the first time.
    resize(560, 480);
}

void HelpWindow::open(const QWidget* requester)
{
    // Placement happens only while hidden, so a window already shown stays where the user left it.
    if (!isVisible()) {
        const QWidget* main = requester ? requester->window() : nullptr;
        const QScreen* screen = main ? main->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            // The window system's frame is known once a window has been
            // shown: this one's, else the requester's (the same decoration).
            const QWidget* framed = testAttribute(Qt::WA_WState_Created) && frameGeometry() != geometry() ? this : main;
            QMargins frame;
            if (framed) {
                const QRect outer = framed->frameGeometry();
                const QRect inner = framed->geometry();
                frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                                 outer.bottom() - inner.bottom());
            }
            // Beside the requester's frame when it is shown; otherwise beside this window's own
            // frame.
            const QRect beside = main && main->isVisible() ? main->frameGeometry() : frameGeometry();
            const QSize frameSize = size().grownBy(frame);
            // The whole frame is placed, then the margins are taken off again, because setGeometry
            // sets the client area. With no screen at all, placement is skipped.
            const QRect placed = frameBeside(screen->availableGeometry(), beside, frameSize).marginsRemoved(frame);
            setGeometry(placed);
        }
    }
    // Shown, raised and activated on every call, also when it was open already.
    show();
    raise();
    activateWindow();
}

void HelpWindow::showTopic(int topic)
{
    // Topic 0, a negative topic and a topic without a page all give the contents.
    if (topic <= 0 || !QFile::exists(pagePath(topic))) {
        showContents();
        return;
    }
    showPage(topic);
}

void HelpWindow::showPage(int topic)
{
    QFile file(pagePath(topic));
    // A page that cannot be read also falls back to the contents; currentTopic_ changes only when
    // a page was loaded.
    if (!file.open(QIODevice::ReadOnly)) {
        showContents();
        return;
    }
    browser_->setHtml(QString::fromUtf8(file.readAll()));
    currentTopic_ = topic;
}

void HelpWindow::showContents()
{
    QString html = QStringLiteral("<html><head><title>Contents</title></head><body><h2>Contents</h2><ul>");
    for (const auto& [topic, title] : helpPages()) {
        // Titles are escaped since they become HTML; a page without a title is listed as "Topic
        // 12".
        const QString shown = title.isEmpty() ? QStringLiteral("Topic %1").arg(topic) : title.toHtmlEscaped();
        html += QStringLiteral("<li><a href=\"%1.html\">%2</a></li>").arg(topic).arg(shown);
    }
    html += QStringLiteral("</ul></body></html>");
    browser_->setHtml(html);
    // 0 marks the contents page as shown.
    currentTopic_ = 0;
}

} // namespace platform
