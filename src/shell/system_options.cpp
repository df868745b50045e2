/*
 * Converts the system settings to and from their file bytes, and reads and writes options.dat.
 * Encoding and decoding share one field order: two 16-bit numbers, the scrambled data root, the
 * user count, then the scrambled supervisor password. Loading reads the program directory's file
 * and then the mirror in the data root. Saving writes both files.
 */
#include "shell/system_options.h"

#include "shell/bytes.h"
#include "shell/paths.h"
#include "shell/scrambled_string.h"
#include "shell/settings_file.h"

namespace shell {

QByteArray encodeSystemOptions(const SystemOptions& options)
{
    ByteWriter out;
    out.u16(static_cast<std::uint16_t>(options.password));
    out.u16(static_cast<std::uint16_t>(options.publicAccess));
    writeScrambledString(out, options.dataRoot);
    out.u16(static_cast<std::uint16_t>(options.usersCount));
    writeScrambledString(out, options.supervisorPassword);
    return out.data();
}

SystemOptions decodeSystemOptions(const QByteArray& data)
{
    ByteReader in(data);
    SystemOptions options;
    options.password = in.u16();
    options.publicAccess = in.u16();
    options.dataRoot = readScrambledString(in);
    options.usersCount = in.u16();
    options.supervisorPassword = readScrambledString(in);
    return options;
}

namespace {

// A missing or unreadable file gives nullopt without a log entry; only data that end early are
// logged as damaged.
std::optional<SystemOptions> readOptionsFile(const QString& path)
{
    const auto data = readWholeFile(path);
    if (!data)
        return std::nullopt;
    try {
        return decodeSystemOptions(*data);
    } catch (const FormatError& damage) {
        logDamagedFile(path, damage.what());
        return std::nullopt;
    }
}

QString optionsPath(const QString& dir) { return joinPath(dir, QString::fromLatin1(optionsFileName)); }

} // namespace

LoadedSystemOptions loadSystemOptions(const QString& programDir)
{
    LoadedSystemOptions loaded;
    loaded.options.dataRoot = programDir;
    if (const auto own = readOptionsFile(optionsPath(programDir))) {
        loaded.options = *own;
        // The file may hold the data root relative to the program directory, so it is resolved
        // here before it is compared or read through.
        loaded.options.dataRoot = resolvedPath(own->dataRoot, programDir);
        loaded.found = true;
        // The mirror in a data root elsewhere holds the shared values; the
        // data root itself stays the one this installation points to.
        if (!isSameDirectory(loaded.options.dataRoot, programDir)) {
            // Example: a program directory /opt/app pointing at /srv/data reads
            // /srv/data/options.dat. If that read fails, the program directory's values stay in
            // place.
            if (const auto mirror = readOptionsFile(optionsPath(loaded.options.dataRoot))) {
                const QString dataRoot = loaded.options.dataRoot;
                loaded.options = *mirror;
                loaded.options.dataRoot = dataRoot;
            }
        }
    }
    if (!isAccessibleDirectory(loaded.options.dataRoot))
        loaded.options.dataRoot = programDir;
    return loaded;
}

bool saveSystemOptions(const QString& programDir, const SystemOptions& options)
{
    SystemOptions stored = options;
    stored.dataRoot = storedPath(options.dataRoot, programDir);
    const QByteArray data = encodeSystemOptions(stored);
    bool written = writeWholeFile(optionsPath(programDir), data);
    if (!isSameDirectory(options.dataRoot, programDir))
        written = writeWholeFile(optionsPath(options.dataRoot), data) && written;
    return written;
}

} // namespace shell
