#pragma once
// The help window: one HTML page per help topic from the resource folder
// ":/help" ("<topic>.html"), and a contents page listing every page there
// by its <title>, in topic order.

#include <QWidget>
#include <map>

class QTextBrowser;

namespace platform {

// Topic number -> page title of every page under ":/help".
std::map<int, QString> helpPages();

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    void showTopic(int topic);
    void showContents();
    // The topic of the page shown; 0 for the contents page.
    int currentTopic() const { return currentTopic_; }

private:
    void showPage(int topic);
    QTextBrowser* browser_;
    int currentTopic_ = 0;
};

} // namespace platform
