#pragma once
// The system settings: "options.dat" in the program directory, mirrored
// into the data root when that is elsewhere.

#include <QByteArray>
#include <QString>

namespace shell {

struct SystemOptions {
    // 0 = password required, 1 = not required.
    int password = 1;
    // Public files access rights for all users: 0 = as specified in the
    // accounts, 1 = read and write, 2 = read only, 3 = none.
    int publicAccess = 0;
    QString dataRoot;
    // 0 = one-user system, 1 = multi-user system.
    int usersCount = 0;
    // Empty: none.
    QString supervisorPassword;

    bool passwordRequired() const { return password == 0; }
    bool multiUser() const { return usersCount == 1; }
    bool operator==(const SystemOptions&) const = default;
};

inline constexpr const char* optionsFileName = "options.dat";

// The five items in file order; decoding throws FormatError when the data
// end early.
QByteArray encodeSystemOptions(const SystemOptions& options);
SystemOptions decodeSystemOptions(const QByteArray& data);

struct LoadedSystemOptions {
    SystemOptions options;
    // False when the program directory holds no readable options.dat (then
    // nobody logs in).
    bool found = false;
};

// Reads the program directory's options.dat (defaults when it is missing or
// damaged, with the program directory as data root), then the mirror in the
// data root, which supplies everything but the data root. A data root that
// is not an accessible directory becomes the program directory. The file
// holds a data root within the program directory relative to it (see
// storedPath; an empty one is the program directory too), so a copied
// program directory uses its own data.
LoadedSystemOptions loadSystemOptions(const QString& programDir);

// Writes the program directory's file and, when the data root is
// elsewhere, the mirror. False when a file could not be written.
bool saveSystemOptions(const QString& programDir, const SystemOptions& options);

} // namespace shell
