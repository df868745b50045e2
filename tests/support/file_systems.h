#pragma once
// File systems that refuse writes, for tests of what the program does on
// them: a folder made read-only (a read-only bind mount when running as
// root, whom file modes do not stop; file modes otherwise), and a small
// tmpfs that can be filled to the last byte (root only). Each gives back
// the folder as it was when it goes. Tests skip when the system allows
// neither (a container without the right to mount).

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace testsupport {

class ReadOnlyFolder {
public:
    ReadOnlyFolder() = default;
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    ~ReadOnlyFolder() { release(); }

    // False when the folder could not be made read-only here.
    bool make(const QString& dir)
    {
        const std::string path = dir.toStdString();
        if (::geteuid() == 0) {
            if (::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
                return false;
            mounted_ = path;
            return ::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        }
        QDirIterator files(dir, QDir::Files);
        while (files.hasNext())
            changed_.push_back(files.next());
        changed_.push_back(dir);
        for (const QString& file : changed_)
            QFile::setPermissions(file, QFile::permissions(file) & ~(QFile::WriteOwner | QFile::WriteUser
                                                                       | QFile::WriteGroup | QFile::WriteOther));
        return true;
    }

    void release()
    {
        if (!mounted_.empty())
            ::umount2(mounted_.c_str(), MNT_DETACH);
        mounted_.clear();
        for (const QString& file : changed_)
            QFile::setPermissions(file, QFile::permissions(file) | QFile::WriteOwner | QFile::WriteUser);
        changed_.clear();
    }

private:
    std::string mounted_;
    std::vector<QString> changed_;
};

class SmallDisk {
public:
    SmallDisk() = default;
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk()
    {
        if (!mounted_.empty())
            ::umount2(mounted_.c_str(), MNT_DETACH);
    }

    // An empty tmpfs of this many kilobytes at dir; false when not allowed.
    bool mount(const QString& dir, int kilobytes)
    {
        const std::string path = dir.toStdString();
        const std::string options = "size=" + std::to_string(kilobytes) + "k";
        if (::geteuid() != 0 || ::mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) != 0)
            return false;
        mounted_ = path;
        return true;
    }

    // Takes every byte still free with a file of its own.
    void fill() const
    {
        const std::string path = mounted_ + "/filler";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        const std::string block(4096, 'x');
        while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
        }
        while (fd >= 0 && ::write(fd, block.data(), 1) > 0) {
        }
        if (fd >= 0)
            ::close(fd);
    }

private:
    std::string mounted_;
};

} // namespace testsupport
