/*
 * Holds the sites as two parallel string lists of equal length, index i of one matching index i of
 * the other. Every edit sets changed_ only when it really alters the lists. save writes the two
 * files only while changed_ is set and load has given a directory. Lines are written by listBytes
 * with CR LF after each and read back by parseLines, so a saved list loads to the same lines.
 */
#include "browser/quick_access_list.h"

#include <editors/text_lines.h>
#include <shell/paths.h>
#include <shell/settings_file.h>

#include <QDir>

namespace browser {

namespace {

// The file of that name in the directory, whatever the case of its name.
QString existingFile(const QString& directory, const char* name)
{
    const QStringList found = QDir(directory).entryList({QLatin1String(name)}, QDir::Files);
    // With no match the exact name is used, so the first save creates the file under that name.
    return shell::joinPath(directory, found.isEmpty() ? QLatin1String(name) : found.front());
}

std::optional<QStringList> readList(const QString& directory, const char* name)
{
    const std::optional<QByteArray> contents = shell::readWholeFile(existingFile(directory, name));
    if (!contents)
        return std::nullopt;
    return TQuickAccessList::parseLines(*contents);
}

QByteArray listBytes(const QStringList& lines)
{
    QByteArray contents;
    // Every line, the last included, ends with CR LF: ["a","b"] gives "a\r\nb\r\n".
    for (const QString& line : lines)
        contents += line.toUtf8() + "\r\n";
    return contents;
}

} // namespace

void TQuickAccessList::setName(int i, const QString& name)
{
    if (i < 0 || i >= names_.size() || names_.at(i) == name)
        return;
    names_[i] = name;
    changed_ = true;
}

void TQuickAccessList::setAddress(int i, const QString& address)
{
    if (i < 0 || i >= addresses_.size() || addresses_.at(i) == address)
        return;
    addresses_[i] = address;
    changed_ = true;
}

void TQuickAccessList::add(const QString& name, const QString& address)
{
    names_ << name;
    addresses_ << address;
    changed_ = true;
}

void TQuickAccessList::remove(int i)
{
    if (i < 0 || i >= names_.size() || i >= addresses_.size())
        return;
    names_.removeAt(i);
    addresses_.removeAt(i);
    changed_ = true;
}

void TQuickAccessList::moveUp(int i)
{
    if (i <= 0 || i >= count())
        return;
    names_.swapItemsAt(i, i - 1);
    addresses_.swapItemsAt(i, i - 1);
    changed_ = true;
}

// moveUp(i + 1) swaps i with i + 1; for the last row, i + 1 equals count and moveUp does nothing.
void TQuickAccessList::moveDown(int i) { moveUp(i + 1); }

QStringList TQuickAccessList::parseLines(const QByteArray& contents)
{
    QStringList lines;
    const QList<QByteArray> raw = contents.split('\n');
    for (qsizetype i = 0; i < raw.size(); ++i) {
        QByteArray line = raw.at(i);
        // The line end after the last line leaves one empty piece.
        if (i == raw.size() - 1 && line.isEmpty())
            break;
        if (line.endsWith('\r'))
            line.chop(1);
        lines << editors::decodeText(line);
    }
    return lines;
}

void TQuickAccessList::load(const QString& directory)
{
    directory_ = directory;
    // The state is reset before reading, so a failed load leaves an empty list with changed_
    // false, which save does not write.
    changed_ = false;
    names_.clear();
    addresses_.clear();
    const std::optional<QStringList> names = readList(directory, NamesFileName);
    const std::optional<QStringList> addresses = readList(directory, AddressesFileName);
    if (!names || !addresses || names->size() != addresses->size())
        return;
    names_ = *names;
    addresses_ = *addresses;
}

bool TQuickAccessList::save()
{
    if (!changed_ || directory_.isEmpty())
        return true;
    // The addresses file is written only after the names file succeeded; on failure changed_ stays
    // set, so a later save writes both again.
    const bool written = shell::writeWholeFile(existingFile(directory_, NamesFileName), listBytes(names_))
                      && shell::writeWholeFile(existingFile(directory_, AddressesFileName), listBytes(addresses_));
    if (written)
        changed_ = false;
    return written;
}

} // namespace browser
