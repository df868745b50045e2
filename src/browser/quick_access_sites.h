#pragma once
// The quick access sites as the main window and the tray offer them: the
// list with its files, the menus that list the sites, opening a site in
// the browser, adding the current record's site and the dialog that edits
// the list.

#include "browser/quick_access_list.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QMenu;
class QWidget;

namespace browser {

inline constexpr const char* SitesHeading = "Quick Access Sites:";

class QuickAccessSites : public QObject {
    Q_OBJECT
public:
    // The lists of the home directory (none when it is empty); owner: the
    // window the browser's messages and the dialog belong to.
    QuickAccessSites(const QString& homeDir, QWidget* owner);
    // Writes the files when the list changed.
    ~QuickAccessSites() override;

    TQuickAccessList& list() { return list_; }

    // Keeps the menu's first `keep` items and appends one item per site,
    // its name shown as typed, each opening its site.
    void fillMenu(QMenu* menu, int keep);
    // Sends the site's address to the browser.
    void openSite(int index);
    void addSite(const QString& name, const QString& address);
    // The "Quick Access Sites" dialog; the files are written when it
    // closes.
    void editSites();

    // The quick access button's menu: "&Add Current Site" (enabled when
    // currentSite gives a name and an address), "&Edit Quick Access Sites",
    // the heading and the sites.
    QMenu* buildButtonMenu(QWidget* parent, std::function<std::pair<QString, QString>()> currentSite);

private:
    TQuickAccessList list_;
    QPointer<QWidget> owner_;
};

} // namespace browser
