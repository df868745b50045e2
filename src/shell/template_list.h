#pragma once
// Named templates of settings (filters, column headers, field labels). Each
// template's content lives in a file "tml" + n + extension in the home
// directory; the list of names and files is kept in an index file there.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace shell {

struct TTemplate {
    QString name;
    // "tml" + number + the list's extension, at most 12 characters.
    QString fileName;
    bool operator==(const TTemplate&) const = default;
};

class TTemplateList {
public:
    explicit TTemplateList(QString homeDir = {});
    virtual ~TTemplateList() = default;
    TTemplateList(const TTemplateList&) = delete;
    TTemplateList& operator=(const TTemplateList&) = delete;

    // ".flt", ".hdr", ".lab".
    virtual QString extension() const = 0;
    // "filters.tml", "headers.tml", "labels.tml".
    virtual QString indexFileName() const = 0;

    const QString& homeDir() const { return homeDir_; }
    void setHomeDir(const QString& dir) { homeDir_ = dir; }

    // Empties the list and reads the index file; a missing or damaged file
    // leaves the list empty or as far as it could be read. Entries whose
    // file name is not one of this list's own are skipped.
    void loadIndex(const QString& path);
    // Writes all items in list order; false when the file could not be
    // written.
    bool saveIndex(const QString& path) const;
    // The same with the index file in the home directory.
    void loadIndex();
    bool saveIndex() const;

    // Saves the current settings as a new template. False when the name
    // (cut to 255 bytes) is already used (names compare case-sensitively),
    // when all file names are taken, or when the file could not be written.
    bool add(const QString& name);
    // Loads the current settings from the named template; false when there
    // is no such template or its file cannot be read.
    bool load(const QString& name);
    // Removes the item and deletes its file; an index outside the list is
    // ignored.
    void remove(int index);
    // Index of the template with exactly this name, or -1.
    int find(const QString& name) const;

    int count() const { return static_cast<int>(items_.size()); }
    const TTemplate& at(int index) const { return items_.at(static_cast<size_t>(index)); }
    QStringList names() const;

    // True for "tml" + digits + extension within 12 characters: the only
    // names this list reads, writes or deletes.
    bool isOwnFileName(const QString& fileName) const;

    static constexpr int maxFileNumber = 32000;
    static constexpr int maxFileNameLength = 12;
    static constexpr int maxNameBytes = 255;

protected:
    virtual bool saveSettings(const QString& path) = 0;
    virtual bool loadSettings(const QString& path) = 0;

private:
    QString freeFileName() const;
    QString pathOf(const TTemplate& item) const;

    QString homeDir_;
    std::vector<TTemplate> items_;
};

// A template list whose content (save to a path, load from a path) belongs
// to another part of the program, which hands it over with setContent.
class ContentTemplateList : public TTemplateList {
public:
    using Save = std::function<bool(const QString& path)>;
    using Load = std::function<bool(const QString& path)>;

    using TTemplateList::TTemplateList;
    void setContent(Save save, Load load);

protected:
    bool saveSettings(const QString& path) override;
    bool loadSettings(const QString& path) override;

private:
    Save save_;
    Load load_;
};

class TFilterTemplateList : public ContentTemplateList {
public:
    using ContentTemplateList::ContentTemplateList;
    QString extension() const override { return QStringLiteral(".flt"); }
    QString indexFileName() const override { return QStringLiteral("filters.tml"); }
};

class THeaderTemplateList : public ContentTemplateList {
public:
    using ContentTemplateList::ContentTemplateList;
    QString extension() const override { return QStringLiteral(".hdr"); }
    QString indexFileName() const override { return QStringLiteral("headers.tml"); }
};

// Templates of the 17 field labels, stored in the labels.dat format.
class TLabelTemplateList : public TTemplateList {
public:
    // labels: the program's label list, which must outlive this object.
    TLabelTemplateList(QStringList& labels, QString homeDir = {});
    QString extension() const override { return QStringLiteral(".lab"); }
    QString indexFileName() const override { return QStringLiteral("labels.tml"); }

protected:
    bool saveSettings(const QString& path) override;
    bool loadSettings(const QString& path) override;

private:
    QStringList& labels_;
};

} // namespace shell
