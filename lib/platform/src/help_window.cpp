#include "platform/help_window.h"

#include <QDirIterator>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace platform {

namespace {

const QString helpFolder = QStringLiteral(":/help");

QString pagePath(int topic) { return helpFolder + QLatin1Char('/') + QString::number(topic) + QStringLiteral(".html"); }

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

HelpWindow::HelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Netkessel Help"));
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    browser_->setOpenLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        // Links between pages are written as "<number>.html".
        bool isNumber = false;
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

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(browser_, 1);
    resize(560, 480);
}

void HelpWindow::showTopic(int topic)
{
    if (topic <= 0 || !QFile::exists(pagePath(topic))) {
        showContents();
        return;
    }
    showPage(topic);
}

void HelpWindow::showPage(int topic)
{
    QFile file(pagePath(topic));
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
        const QString shown = title.isEmpty() ? QStringLiteral("Topic %1").arg(topic) : title.toHtmlEscaped();
        html += QStringLiteral("<li><a href=\"%1.html\">%2</a></li>").arg(topic).arg(shown);
    }
    html += QStringLiteral("</ul></body></html>");
    browser_->setHtml(html);
    currentTopic_ = 0;
}

} // namespace platform
