#pragma once
// The user's quick access sites: pairs of a name and an address, kept in
// "qa1.lst" (the names) and "qa2.lst" (the addresses) of the home
// directory, one entry a line.
//
// The files are written only when the list changed in this run, each
// through a temporary file renamed into place: a list that could not be
// read (and so is empty) never overwrites the user's files, nor does a
// second copy of the program with a list it only looked at.

#include <QString>
#include <QStringList>

namespace browser {

inline constexpr const char* NamesFileName = "qa1.lst";
inline constexpr const char* AddressesFileName = "qa2.lst";

class TQuickAccessList {
public:
    int count() const { return int(names_.size()); }
    // Empty past the end.
    QString name(int i) const { return names_.value(i); }
    QString address(int i) const { return addresses_.value(i); }
    // Ignored past the end.
    void setName(int i, const QString& name);
    void setAddress(int i, const QString& address);
    void add(const QString& name, const QString& address);
    // Only inside the list.
    void remove(int i);
    // Swaps with the neighbour; nothing at the ends.
    void moveUp(int i);
    void moveDown(int i);

    // Reads the two files of the directory (UTF-8, Windows-1252 for lines
    // that are not). Unreadable files or lists of different lengths give
    // an empty list.
    void load(const QString& directory);
    // Writes both files when the list changed since it was loaded or last
    // saved; false when that failed (the old files then stay).
    bool save();
    bool changed() const { return changed_; }

    // The lines of a list file as the program reads them.
    static QStringList parseLines(const QByteArray& contents);

private:
    QString directory_;
    QStringList names_;
    QStringList addresses_;
    bool changed_ = false;
};

} // namespace browser
