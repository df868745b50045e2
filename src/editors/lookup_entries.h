#pragma once
// The entries of a lookup field in list order: ignoring case as the list's
// index does (a to z taken as A to Z), by code point with no locale, ties
// by the exact text. Auto-Fill's search runs on this order: a binary
// search finds the entries whose key starts with the prefix's key, and
// among them the first that starts with the prefix itself.

#include <QString>
#include <QStringList>

namespace editors {

// The list order.
bool lookupLess(const QString& a, const QString& b);

class LookupEntries {
public:
    // Sorts the texts into list order; exact duplicates are kept once.
    void assign(QStringList texts);
    void clear() { items_.clear(); }
    const QStringList& items() const { return items_; }
    int size() const { return int(items_.size()); }
    const QString& at(int i) const { return items_.at(i); }

    // Puts the text in its place (nothing when it is there already);
    // returns its position.
    int insert(const QString& text);
    // An entry equal to the text ignoring case.
    bool containsIgnoringCase(const QString& text) const;
    // The first entry in list order that begins with the prefix (compared
    // case-sensitively); -1 when none does.
    int firstStartingWith(const QString& prefix) const;

private:
    QStringList items_;
};

} // namespace editors
