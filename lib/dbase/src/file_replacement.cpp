#include "file_replacement.h"

#include "dbase/errors.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <unistd.h>

namespace dbase::detail {

namespace {

// A lock on the journal's first byte tells whether its owner still lives.
constexpr std::uint64_t kJournalLock = 0;
constexpr const char* kEndLine = "END\n";

std::string journalPathOf(const std::string& tablePath) { return replaceExtension(tablePath, ".nkj"); }

void renameOrThrow(const std::string& from, const std::string& to)
{
    if (std::rename(from.c_str(), to.c_str()) != 0)
        throw IoError("Cannot rename " + from + " to " + to + ": " + std::strerror(errno));
}

void removeIfPresent(const std::string& path)
{
    if (std::remove(path.c_str()) != 0 && errno != ENOENT)
        throw IoError("Cannot delete " + path + ": " + std::strerror(errno));
}

} // namespace

std::string temporaryPathFor(const std::string& final)
{
    static std::atomic<unsigned> counter {0};
    return final + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
}

void removeStaleTemporaries(const std::string& final)
{
    // Only called by holders of the table's exclusive lock: no one else can
    // be writing temporaries of its files.
    const std::string directory = directoryOf(final);
    const std::string prefix = fileNameOf(final) + ".tmp";
    DIR* dir = ::opendir(directory.c_str());
    if (!dir)
        return;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
            stale.push_back(directory + "/" + entry->d_name);
    }
    ::closedir(dir);
    for (const std::string& path : stale)
        std::remove(path.c_str());
}

FileReplacement::FileReplacement(std::string tablePath) : tablePath_(std::move(tablePath)) {}

void FileReplacement::replace(std::string temporary, std::string final)
{
    steps_.push_back({Kind::Rename, std::move(temporary), std::move(final)});
}

void FileReplacement::remove(std::string path) { steps_.push_back({Kind::Remove, std::move(path), {}}); }

void FileReplacement::link(std::string existing, std::string newName)
{
    steps_.push_back({Kind::Link, std::move(existing), std::move(newName)});
}

std::size_t FileReplacement::resumePoint(const std::vector<Step>& steps)
{
    for (std::size_t i = steps.size(); i-- > 0;) {
        const Step& step = steps[i];
        const bool shows = step.kind == Kind::Link     ? fileExists(step.to)
                         : step.kind == Kind::Rename ? !fileExists(step.from) && fileExists(step.to)
                                                     : false; // a removal can be repeated
        if (shows)
            return i + 1;
    }
    return 0;
}

void FileReplacement::carryOut(const std::vector<Step>& steps, std::size_t from)
{
    // Within a run each step can be repeated: a rename whose source is
    // gone was done, as was a link whose new name is there.
    for (std::size_t i = from; i < steps.size(); ++i) {
        const Step& step = steps[i];
        if (step.kind == Kind::Remove) {
            removeIfPresent(step.from);
        } else if (!fileExists(step.from)) {
            continue;
        } else if (step.kind == Kind::Rename) {
            renameOrThrow(step.from, step.to);
        } else if (!fileExists(step.to) && ::link(step.from.c_str(), step.to.c_str()) != 0) {
            // A file system without hard links: the name is missing until a
            // later step gives it back (the journal finishes it after a crash).
            renameOrThrow(step.from, step.to);
        }
    }
    syncDirectory(directoryOf(steps.empty() ? std::string(".") : steps.front().from));
}

void FileReplacement::commit()
{
    std::string text;
    for (const Step& step : steps_)
        text += std::string(1, char(step.kind)) + "\t" + step.from + "\t" + step.to + "\n";
    text += kEndLine;

    // The journal appears whole or not at all, locked from the start.
    const std::string journal = journalPathOf(tablePath_);
    const std::string temp = temporaryPathFor(journal);
    PosixFile file = PosixFile::create(temp);
    if (!file.tryLock(kJournalLock, 1, LockKind::Exclusive))
        throw TableInUse("Cannot lock the journal of " + tablePath_);
    file.writeAt(0, text);
    file.sync();
    renameOrThrow(temp, journal);
    file.renamedTo(journal);
    syncDirectory(directoryOf(journal));

    carryOut(steps_);
    removeIfPresent(journal);
}

void FileReplacement::finishPending(const std::string& tablePath)
{
    const std::string journal = journalPathOf(tablePath);
    if (!fileExists(journal))
        return;
    PosixFile file;
    try {
        file = PosixFile(journal);
    } catch (const FileMissing&) {
        return; // its owner finished meanwhile
    }
    if (!file.tryLock(kJournalLock, 1, LockKind::Exclusive))
        throw TableInUse("The table " + tablePath + " is being rewritten by someone else");
    if (!file.isAt(journal))
        return; // finished and removed between our look and our lock

    std::string text(static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), 1 << 20)), '\0');
    text.resize(file.readAt(0, text.data(), text.size()));
    std::vector<Step> steps;
    bool complete = false;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start + 1);
        if (line == kEndLine) {
            complete = true;
            break;
        }
        const auto tab1 = line.find('\t');
        const auto tab2 = line.find('\t', tab1 + 1);
        if (tab1 != 1 || tab2 == std::string::npos)
            break;
        const Kind kind = line[0] == 'R' ? Kind::Rename : line[0] == 'L' ? Kind::Link : Kind::Remove;
        steps.push_back({kind, line.substr(2, tab2 - 2), line.substr(tab2 + 1, line.size() - tab2 - 2)});
    }
    // A journal without its end line was never in force: nothing was
    // replaced yet.
    if (complete)
        carryOut(steps, resumePoint(steps));
    removeIfPresent(journal);
}

} // namespace dbase::detail
