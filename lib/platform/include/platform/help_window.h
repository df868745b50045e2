#pragma once
// The help window: one HTML page per help topic from the resource folder
// ":/help" ("<topic>.html"), and a contents page listing every page there
// by its <title>, in topic order.

#include <QRect>
#include <QWidget>
#include <map>

class QTextBrowser;

namespace platform {

// Topic number -> page title of every page under ":/help".
std::map<int, QString> helpPages();

// Where a window frame of frameSize goes beside the frame `beside`: right of
// it where it fits on the screen, else left of it, else on the side with the
// more room, over part of it; always wholly on the screen (made smaller when
// the screen is smaller than it), its top level with the other's top where
// the screen allows.
QRect frameBeside(const QRect& screen, const QRect& beside, QSize frameSize);

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    void showTopic(int topic);
    void showContents();
    // The topic of the page shown; 0 for the contents page.
    int currentTopic() const { return currentTopic_; }
    // Opens the window beside the window of requester (or where it was);
    // a window already open stays where the user put it.
    void open(const QWidget* requester);

private:
    void showPage(int topic);
    QTextBrowser* browser_;
    int currentTopic_ = 0;
};

} // namespace platform
