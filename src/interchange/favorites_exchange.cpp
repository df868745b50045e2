/*
 * Imports and exports browser favorites as a folder tree of shortcut files. Import walks the top
 * folder through descriptors, reads the head of each regular file, and turns those holding a
 * shortcut address into site entries, recursing into real sub-folders up to a depth limit and
 * visiting each device and inode once. Export writes one shortcut per walked record, optionally
 * into a folder named after its first category; names are made unique ignoring case, and each file
 * is written to a temporary and renamed into place. Export failures are counted, not thrown. The
 * folder's path is kept in a setting file in the home directory.
 */
#include "interchange/favorites_exchange.h"

#include "interchange/interchange_error.h"
#include "interchange/record_walk.h"
#include "interchange/shortcut_file.h"

#include <dbase/table.h>
#include <shell/stored_text.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringConverter>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace interchange {
namespace {

// Deeper folders are not walked: each level holds a descriptor open.
constexpr int MaxFolderDepth = 128;

// An open file descriptor, closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Moving leaves the other side at -1, so only one owner closes the descriptor.
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other) {
            if (fd_ >= 0)
                ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes and says whether everything written arrived.
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    // -1 means none held; close() sets -1 whatever its result, so the destructor never closes
    // twice.
    int fd_;
};

bool isUtf8(std::string_view bytes)
{
    // Stateless decoding judges the name alone; any invalid sequence, such as a lone 0xFF byte,
    // sets the error.
    auto decoder = QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return !decoder.hasError();
}

struct FolderEntries {
    std::vector<std::string> files;
    std::vector<std::string> folders;
};

// The folder's regular files (links to files included) and real
// sub-folders, each sorted by name.
FolderEntries entriesOf(int folderFd)
{
    FolderEntries entries;
    // fdopendir gets its own descriptor because closedir closes it, while folderFd must stay open
    // for fstatat and for the caller.
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return entries;
    DIR* const listing = ::fdopendir(listFd);
    if (!listing) {
        ::close(listFd);
        return entries;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || !isUtf8(name))
            continue;
        struct stat status {};
        // Not following links first means a link to a folder is never walked as a folder; only the
        // second fstatat follows a link, and only to accept a regular file.
        if (::fstatat(folderFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(status.st_mode)) {
            entries.folders.emplace_back(name);
            continue;
        }
        if (S_ISLNK(status.st_mode) && ::fstatat(folderFd, entry->d_name, &status, 0) != 0)
            continue;
        if (S_ISREG(status.st_mode))
            entries.files.emplace_back(name);
    }
    ::closedir(listing);
    // Sorting by bytes fixes the order in which entries are added and folders walked.
    std::sort(entries.files.begin(), entries.files.end());
    std::sort(entries.folders.begin(), entries.folders.end());
    return entries;
}

// The first bytes of a regular file; nothing when it cannot be read or is
// no regular file (a FIFO put in its place is not waited for).
std::optional<std::string> readHead(int folderFd, const std::string& name)
{
    // O_NONBLOCK stops the open from waiting on a FIFO, and fstat checks the file actually opened,
    // so anything swapped in after listing is refused unless regular.
    Descriptor file(::openat(folderFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat status {};
    if (!file.valid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    // At most ShortcutReadBytes are read; a shorter file yields all it holds, an empty one an
    // empty string.
    std::string bytes(ShortcutReadBytes, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t read = ::read(file.get(), bytes.data() + got, bytes.size() - got);
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return std::nullopt;
        if (read == 0)
            break;
        got += std::size_t(read);
    }
    bytes.resize(got);
    return bytes;
}

class FavoritesWalk {
public:
    FavoritesWalk(const FavoritesReadOptions& options, SiteImport& import) : options_(options), import_(import) {}

    void walk(int folderFd, const std::string& category, int depth)
    {
        struct stat status {};
        // A folder reached twice by device and inode, as through a bind mount, is skipped the
        // second time along with everything below it.
        if (::fstat(folderFd, &status) != 0 || !visited_.insert({status.st_dev, status.st_ino}).second)
            return; // a folder mounted inside itself is walked once
        const FolderEntries entries = entriesOf(folderFd);
        // A folder's own files are added before those of its sub-folders; files whose head gives
        // no address are skipped silently.
        for (const std::string& name : entries.files) {
            const std::optional<std::string> bytes = readHead(folderFd, name);
            if (!bytes)
                continue;
            if (std::optional<std::string> address = shortcutAddress(*bytes)) {
                SiteEntry entry;
                entry.title = shortcutTitle(name);
                entry.address = std::move(*address);
                entry.category = category;
                import_.add(entry);
            }
        }
        // The top folder is depth 0; at MaxFolderDepth files are still read but sub-folders are
        // left out.
        if (depth >= MaxFolderDepth)
            return;
        for (const std::string& name : entries.folders) {
            // O_NOFOLLOW refuses a folder replaced by a link after listing; with
            // foldersAsCategories the category is the bare folder name, so nested folders of the
            // same name share one.
            const Descriptor sub(::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (sub.valid())
                walk(sub.get(), options_.foldersAsCategories ? name : category, depth + 1);
        }
    }

private:
    const FavoritesReadOptions& options_;
    SiteImport& import_;
    std::set<std::pair<dev_t, ino_t>> visited_;
};

// Writes one shortcut beside its name and renames it over the name.
bool writeShortcut(int folderFd, const std::string& name, const std::string& contents)
{
    // The process id and an atomic counter make the name; O_EXCL turns a clash into EEXIST, which
    // moves on to the next name, up to 100 tries, while any other error gives up.
    static std::atomic<unsigned> serial {0};
    std::string temporary;
    Descriptor file;
    for (int attempt = 0; attempt < 100 && !file.valid(); ++attempt) {
        temporary = ".nk-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".tmp";
        file = Descriptor(::openat(folderFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!file.valid() && errno != EEXIST)
            return false;
    }
    if (!file.valid())
        return false;
    std::size_t written = 0;
    while (written < contents.size()) {
        const ssize_t wrote = ::write(file.get(), contents.data() + written, contents.size() - written);
        if (wrote < 0 && errno == EINTR)
            continue;
        // Zero bytes written or an error other than EINTR ends the loop; the short count then
        // fails the check below.
        if (wrote <= 0)
            break;
        written += std::size_t(wrote);
    }
    // close is checked because a write error may show only there; on any failure the temporary is
    // removed and the target name is left as it was.
    const bool whole = written == contents.size() && file.close();
    if (!whole || ::renameat(folderFd, temporary.c_str(), folderFd, name.c_str()) != 0) {
        ::unlinkat(folderFd, temporary.c_str(), 0);
        return false;
    }
    return true;
}

// A name compared as the file systems of Windows compare them.
std::string foldedName(const std::string& folder, const std::string& name)
{
    // Category and name are joined and case-folded, so "News" with "A" and "news" with "a" clash.
    return QString::fromStdString(folder + '/' + name).toCaseFolded().toStdString();
}

} // namespace

QString favoritesFolder(const QString& homeDir)
{
    // Used when the setting file is missing or unreadable, or holds an empty or relative path.
    const QString fallback = QDir(QDir::homePath()).filePath(QLatin1String(FavoritesCategory));
    const QStringList found = QDir(homeDir).entryList({QLatin1String(FavoritesSettingName)}, QDir::Files);
    if (found.isEmpty())
        return fallback;
    QFile file(QDir(homeDir).filePath(found.constFirst()));
    if (!file.open(QIODevice::ReadOnly))
        return fallback;
    // Only the first line, up to 64 KiB, is used, trimmed of spaces and the CR LF.
    const QString line = QString::fromUtf8(file.readLine(64 * 1024)).trimmed();
    if (line.isEmpty() || QDir::isRelativePath(line))
        return fallback;
    return QDir::cleanPath(line);
}

bool saveFavoritesFolder(const QString& homeDir, const QString& folder)
{
    QSaveFile file(QDir(homeDir).filePath(QLatin1String(FavoritesSettingName)));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // One cleaned path ending in CR LF, which favoritesFolder trims off again.
    const QByteArray line = QDir::cleanPath(folder).toUtf8() + "\r\n";
    return file.write(line) == line.size() && file.commit();
}

SiteImportResult importFavorites(const QString& folder, const FavoritesReadOptions& options, SiteImport& import)
{
    const Descriptor top(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Nothing is added when the top folder cannot be opened; the message ends with its path.
    if (!top.valid())
        throw InterchangeError(QLatin1String(FavoritesNotFoundText) + QDir::toNativeSeparators(folder));
    FavoritesWalk walk(options, import);
    // With foldersAsCategories the top folder's shortcuts go to FavoritesCategory and each
    // sub-folder's to its own name; otherwise every entry gets options.startCategory.
    walk.walk(top.get(), options.foldersAsCategories ? std::string(FavoritesCategory) : options.startCategory, 0);
    return import.finish();
}

FavoritesExportResult exportFavorites(const QString& folder, bool foldersAsCategories, RecordWalk& walk,
                                      Progress& progress)
{
    const QByteArray topPath = QFile::encodeName(QDir::cleanPath(folder));
    Descriptor top(::open(topPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A top folder that cannot be opened is created with its parents and opened once more; only
    // when that fails too does export throw.
    if (!top.valid() && QDir().mkpath(folder))
        top = Descriptor(::open(topPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!top.valid())
        throw InterchangeError(QLatin1String(ErrorCreatingFavoritesText));

    FavoritesExportResult result;
    std::set<std::string> used;
    // Only the first failure's path is kept, placed under folder; later failures just raise the
    // count.
    const auto fail = [&](const std::string& relative) {
        if (result.failed++ == 0)
            result.firstFailure = QDir::toNativeSeparators(QDir(folder).filePath(QString::fromStdString(relative)));
    };
    progress.started(walk.total());
    walk.run(
        [&](const dbase::Table& record) {
            // Only with foldersAsCategories does the first category, passed through favoritesName,
            // become a folder; an empty result puts the record in the top folder.
            const std::string category = foldersAsCategories ? favoritesName(shell::utf8FromStored(record.asString(site::Category1))) : "";
            Descriptor categoryFolder;
            int folderFd = top.get();
            if (!category.empty()) {
                // An existing category folder is reused, and O_NOFOLLOW below refuses a link
                // standing under that name.
                if (::mkdirat(top.get(), category.c_str(), 0777) != 0 && errno != EEXIST) {
                    fail(category);
                    return true;
                }
                categoryFolder = Descriptor(
                    ::openat(top.get(), category.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (!categoryFolder.valid()) {
                    fail(category);
                    return true;
                }
                folderFd = categoryFolder.get();
            }
            const std::string base = shortcutBaseName(record.asString(site::Title));
            std::string name = base + ShortcutExtension;
            // Names are tracked per run with their category; a clash inserts " (2)", " (3)" and so
            // on before the extension, so a second "Home" becomes "Home (2)". A file already on
            // disk under a name is replaced by the rename.
            for (int copy = 2; !used.insert(foldedName(category, name)).second; ++copy)
                name = base + " (" + std::to_string(copy) + ")" + ShortcutExtension;
            // A failed shortcut is counted and the walk goes on, since every branch returns true.
            if (!writeShortcut(folderFd, name, shortcutContents(record.asString(site::Address)))) {
                fail(category.empty() ? name : category + '/' + name);
                return true;
            }
            ++result.written;
            return true;
        },
        progress);
    return result;
}

QString favoritesFailureText(const FavoritesExportResult& result)
{
    if (result.failed == 0)
        return {};
    // Parts are joined by CR; e.g. with 3 failures the text is the error, the first path, then "3
    // records were not exported.", the count including the first.
    QString text = QLatin1String(ErrorExportingFavoritesText) + u'\r' + result.firstFailure;
    if (result.failed > 1)
        text += QStringLiteral("\r%1 records were not exported.").arg(result.failed);
    return text;
}

} // namespace interchange
