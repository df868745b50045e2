#pragma once
// The user accounts and their file "users.lst": read from the data root,
// else from the program directory; always written to the data root.
//
// The file is a list: byte 0x01, per account its number (2 bytes,
// little-endian), name, user ID, password and data directory (each a
// length byte and that many bytes, every byte XORed with the users key at
// its position modulo 10), status and access (1 byte each), and byte 0x00
// after the last account. Programs on other machines read the same file,
// so the format stays; the key only hides the passwords from a glance.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace shell {

inline constexpr const char* usersFileName = "users.lst";
// Held while the accounts are being changed (users.lst itself is replaced
// by a rename and cannot carry a lock).
inline constexpr const char* usersLockFileName = "users.lck";

inline constexpr int maxUserNumber = 9999;
inline constexpr int maxUserNameBytes = 40;
inline constexpr int maxUserIdBytes = 10;
inline constexpr int maxPasswordBytes = 20;
// The user ID that logs the Supervisor in; no account may use it.
inline constexpr const char* supervisorUserId = "Supervisor";

struct TUserRec {
    enum Status : std::uint8_t { Active = 0, NotActive = 1 };
    enum Access : std::uint8_t { ReadWrite = 0, ReadOnly = 1, None = 2 };

    std::uint16_t number = 0;
    QString name;
    QString userId;
    QString password;
    // A folder name under the data root ("data0007").
    QString dataDir;
    // The bytes as stored: values other writers put there are kept.
    std::uint8_t status = Active;
    std::uint8_t access = ReadWrite;

    // An unknown status counts as "Not Active".
    bool active() const { return status == Active; }
    // An unknown access counts as "None".
    Access accessRights() const { return access <= None ? Access(access) : None; }
    bool operator==(const TUserRec&) const = default;
};

// The accounts in file order.
class TUserList {
public:
    std::vector<TUserRec> users;

    // The first account with exactly this user ID (case counts), as the
    // login finds it.
    const TUserRec* findUserId(const QString& userId) const;
    TUserRec* findUserId(const QString& userId);
    // Whether an account other than the one at index `except` uses the
    // name, user ID or data directory (the last ignoring case).
    bool nameTaken(const QString& name, int except = -1) const;
    bool userIdTaken(const QString& userId, int except = -1) const;
    bool dataDirTaken(const QString& dataDir, int except = -1) const;

    // The smallest number from 1 to 9999 that no account uses, that is no
    // multiple of 256 (whose low byte 0x00 older readers take for the end
    // of the list) and whose folder "data" + 4 digits does not exist under
    // the data root (a folder left behind would hand its files to the new
    // user). None when every number is taken.
    std::optional<int> freeNumber(const QString& dataRoot) const;
};

// Why a data directory name cannot be an account's folder; empty when it
// can. Deleting the account deletes the folder's files, so it must be one
// plain folder of its own below the data root: not "/" or "\" inside, not
// "." or "..", not the public "DATA", not another account's folder.
QString dataDirectoryProblem(const TUserList& list, const QString& dataDir, int except = -1);
// One plain folder name below the data root (no separator, not "." or
// ".."): the login refuses any other.
bool isPlainFolderName(const QString& name);

// Why the account cannot be stored as typed; empty when it can. Name and
// user ID must be given and unique (the login takes the first match), and
// "Supervisor" is no account's user ID. An edited account (at index
// `editing`) also needs a data directory that passes
// dataDirectoryProblem.
QString accountProblem(const TUserList& list, const TUserRec& account, int editing = -1);

QByteArray encodeUserList(const TUserList& list);

struct DecodedUsers {
    // The accounts read before any damage.
    TUserList list;
    bool damaged = false;
};
// Never throws. Byte 0x00 ends the list only as the file's last byte, so
// an account numbered 256 from another writer is read, not taken for the
// end.
DecodedUsers decodeUserList(const QByteArray& data);

struct LoadedUsers {
    enum class State {
        Missing, // no file: an empty list
        Read,
        Damaged, // the accounts before the damage; never written back
    };
    TUserList list;
    State state = State::Missing;
    // The file read (or that would have been).
    QString path;

    bool writable() const { return state != State::Damaged; }
};

LoadedUsers loadUsers(const QString& dataRoot, const QString& programDir);
// Writes the data root's users.lst as a whole; false when it failed (the
// old file then stays).
bool saveUsers(const QString& dataRoot, const TUserList& list);

QString usersFilePath(const QString& dataRoot);
QString usersLockPath(const QString& dataRoot);

} // namespace shell
