/*
 * Owns the TQuickAccessList and ties it to the menus, the browser and the edit dialog. The list is
 * loaded once in the constructor. save runs after each add, after the dialog closes and in the
 * destructor, and writes only when something changed. buildButtonMenu makes a menu whose
 * aboutToShow rebuilds the site items through fillMenu, so the menu shows the list as it is at
 * that moment.
 */
#include "browser/quick_access_sites.h"

#include "browser/browser.h"
#include "browser/quick_access_dialog.h"

#include <QAction>
#include <QMenu>

namespace browser {

QuickAccessSites::QuickAccessSites(const QString& homeDir, QWidget* owner)
    : QObject(owner), owner_(owner)
{
    if (!homeDir.isEmpty())
        list_.load(homeDir);
}

QuickAccessSites::~QuickAccessSites() { list_.save(); }

void QuickAccessSites::fillMenu(QMenu* menu, int keep)
{
    const QList<QAction*> items = menu->actions();
    for (qsizetype i = keep; i < items.size(); ++i) {
        menu->removeAction(items.at(i));
        // Only actions the menu created, and so owns, are deleted; any others are just taken off
        // it.
        if (items.at(i)->parent() == menu)
            delete items.at(i);
    }
    for (int i = 0; i < list_.count(); ++i) {
        // An "&" in a name is a letter, not a shortcut mark.
        QAction* item = menu->addAction(QString(list_.name(i)).replace(QLatin1Char('&'), QLatin1String("&&")));
        item->setData(i);
        // The captured index is checked again in openSite, because the list may have changed since
        // the menu was filled.
        connect(item, &QAction::triggered, this, [this, i] { openSite(i); });
    }
}

void QuickAccessSites::openSite(int index)
{
    if (index < 0 || index >= list_.count())
        return;
    TBrowser browser(TBrowser::RecordPanePositions, owner_);
    browser.setSlot(TBrowser::AddressSlot, list_.address(index));
    browser.SendAddress();
}

void QuickAccessSites::addSite(const QString& name, const QString& address)
{
    list_.add(name, address);
    list_.save();
}

void QuickAccessSites::editSites()
{
    TQuickAccessDlg dialog(list_, owner_);
    dialog.exec();
    list_.save();
}

QMenu* QuickAccessSites::buildButtonMenu(QWidget* parent, std::function<std::pair<QString, QString>()> currentSite)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("PopupMenu5"));
    QAction* add = menu->addAction(QStringLiteral("&Add Current Site"));
    add->setObjectName(QStringLiteral("AddCurrentSite1"));
    // currentSite is asked again when Add is chosen, not only when the menu opens, and a site
    // without both a name and an address is not added.
    connect(add, &QAction::triggered, this, [this, currentSite] {
        const auto [name, address] = currentSite();
        if (!name.isEmpty() && !address.isEmpty())
            addSite(name, address);
    });
    QAction* edit = menu->addAction(QStringLiteral("&Edit Quick Access Sites"));
    edit->setObjectName(QStringLiteral("RemoveSites1"));
    connect(edit, &QAction::triggered, this, &QuickAccessSites::editSites);
    QAction* heading = menu->addAction(QLatin1String(SitesHeading));
    heading->setObjectName(QStringLiteral("N12"));
    heading->setEnabled(false);
    connect(menu, &QMenu::aboutToShow, this, [this, menu, add, currentSite] {
        const auto [name, address] = currentSite();
        add->setEnabled(!name.isEmpty() && !address.isEmpty());
        // The 3 kept items are Add, Edit and the heading built above; everything after them is the
        // site list.
        fillMenu(menu, 3);
    });
    return menu;
}

} // namespace browser
