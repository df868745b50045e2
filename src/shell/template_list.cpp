/*
 * Keeps the ordered list of template names and their file names; subclasses supply the extension,
 * the index file name and how a template's content is saved and loaded. add, load and remove work
 * on the list in memory and on the content files. The index is written only by saveIndex, so a
 * caller must save it after changes to keep them. ContentTemplateList hands content to callbacks
 * set with setContent, and TLabelTemplateList writes the label list it refers to.
 */
#include "shell/template_list.h"

#include "shell/paths.h"
#include "shell/settings_file.h"
#include "shell/tagged_stream.h"
#include "shell/user_files.h"

#include <QFile>
#include <QRegularExpression>
#include <set>

namespace shell {

TTemplateList::TTemplateList(QString homeDir)
    : homeDir_(std::move(homeDir))
{
}

void TTemplateList::loadIndex(const QString& path)
{
    items_.clear();
    const auto data = readWholeFile(path);
    if (!data)
        return;
    try {
        TaggedReader in(*data);
        in.listBegin();
        while (!in.atListEnd()) {
            TTemplate item;
            item.name = in.string();
            item.fileName = in.string();
            // A crafted index must not steer reads or deletes elsewhere.
            if (isOwnFileName(item.fileName))
                items_.push_back(std::move(item));
        }
    } catch (const FormatError& damage) {
        // Keep what was read before the damage.
        logDamagedFile(path, damage.what(), "the templates read before the damage");
    }
}

bool TTemplateList::saveIndex(const QString& path) const
{
    TaggedWriter out;
    out.listBegin();
    for (const TTemplate& item : items_) {
        out.string(item.name);
        out.string(item.fileName);
    }
    out.listEnd();
    return writeWholeFile(path, out.data());
}

void TTemplateList::loadIndex() { loadIndex(joinPath(homeDir_, indexFileName())); }

bool TTemplateList::saveIndex() const { return saveIndex(joinPath(homeDir_, indexFileName())); }

bool TTemplateList::add(const QString& name)
{
    // The cut name is what gets compared and stored, so two names that differ only beyond 255
    // bytes count as the same.
    const QString storedName = cutToBytes(name, maxNameBytes);
    if (find(storedName) >= 0)
        return false;
    const QString fileName = freeFileName();
    if (fileName.isEmpty())
        return false;
    TTemplate item{storedName, fileName};
    // Content is written before the item is added, so a failed write leaves the list unchanged.
    if (!saveSettings(pathOf(item)))
        return false;
    items_.push_back(std::move(item));
    return true;
}

bool TTemplateList::load(const QString& name)
{
    const int index = find(name);
    if (index < 0)
        return false;
    return loadSettings(pathOf(at(index)));
}

void TTemplateList::remove(int index)
{
    if (index < 0 || index >= count())
        return;
    const TTemplate item = at(index);
    items_.erase(items_.begin() + index);
    // The item leaves the list even when its file cannot be deleted; the result of QFile::remove
    // is not checked.
    if (isOwnFileName(item.fileName))
        QFile::remove(pathOf(item));
}

int TTemplateList::find(const QString& name) const
{
    for (int i = 0; i < count(); ++i) {
        if (at(i).name == name)
            return i;
    }
    return -1;
}

QStringList TTemplateList::names() const
{
    QStringList result;
    for (const TTemplate& item : items_)
        result << item.name;
    return result;
}

bool TTemplateList::isOwnFileName(const QString& fileName) const
{
    if (fileName.size() > maxFileNameLength)
        return false;
    // Example with .flt: tml7.flt (8 characters) and tml32000.flt (12) match. tml.flt has no
    // digits and does not match, and tml123456.flt is refused by the length check.
    const QRegularExpression own(QStringLiteral("^tml[0-9]+") + QRegularExpression::escape(extension())
                                 + QLatin1Char('$'));
    return own.match(fileName).hasMatch();
}

QString TTemplateList::freeFileName() const
{
    std::set<QString> used;
    for (const TTemplate& item : items_)
        used.insert(item.fileName.left(maxFileNameLength));
    // Tries tml1, tml2 and so on and returns the lowest free name. An empty name, when all 32000
    // are taken, makes add fail.
    for (int n = 1; n <= maxFileNumber; ++n) {
        const QString candidate = (QStringLiteral("tml") + QString::number(n) + extension()).left(maxFileNameLength);
        if (used.count(candidate) == 0)
            return candidate;
    }
    return {};
}

QString TTemplateList::pathOf(const TTemplate& item) const { return joinPath(homeDir_, item.fileName); }

void ContentTemplateList::setContent(Save save, Load load)
{
    save_ = std::move(save);
    load_ = std::move(load);
}

// Without a callback set by setContent, both saving and loading report false.
bool ContentTemplateList::saveSettings(const QString& path) { return save_ && save_(path); }

bool ContentTemplateList::loadSettings(const QString& path) { return load_ && load_(path); }

TLabelTemplateList::TLabelTemplateList(QStringList& labels, QString homeDir)
    : TTemplateList(std::move(homeDir))
    , labels_(labels)
{
}

bool TLabelTemplateList::saveSettings(const QString& path) { return writeFieldLabels(path, labels_); }

bool TLabelTemplateList::loadSettings(const QString& path)
{
    if (!QFile::exists(path))
        return false;
    labels_ = readFieldLabels(path, labels_);
    return true;
}

} // namespace shell
