/*
 * Reads, writes and checks the list of user accounts in the users file. The file is a start byte,
 * one record per account and an end byte. Each string in a record is a length byte followed by
 * UTF-8 bytes XORed with usersKey. loadUsers takes the file from the data root or else the program
 * directory and flags damage. The check functions return the message for the first problem in an
 * account being entered.
 */
#include "shell/user_accounts.h"

#include "shell/bytes.h"
#include "shell/paths.h"
#include "shell/settings_file.h"

#include "shell/stored_text.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <array>

namespace shell {

namespace {

constexpr std::array<std::uint8_t, 10> usersKey{0x65, 0x44, 0x7F, 0x35, 0x54, 0x1C, 0x46, 0x91, 0x28, 0x1F};
constexpr std::uint8_t listStart = 0x01;
constexpr std::uint8_t listEnd = 0x00;
constexpr qsizetype maxStoredBytes = 255;

// Applying it twice gives back the input, so the same function scrambles on write and unscrambles
// on read. Byte i uses key entry i % 10.
QByteArray xorWithUsersKey(QByteArray bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(static_cast<std::uint8_t>(bytes[i]) ^ usersKey[std::size_t(i % 10)]);
    return bytes;
}

// Every byte counts, zero bytes too: a text starting with "e" scrambles to
// 0x00 (the options file's reader would stop there).
void writeString(ByteWriter& out, const QString& text)
{
    // cutUtf8 keeps at most 255 bytes so that the size fits the length byte.
    const QByteArray stored = cutUtf8(text.toUtf8(), maxStoredBytes);
    out.u8(static_cast<std::uint8_t>(stored.size()));
    out.bytes(xorWithUsersKey(stored));
}

QString readString(ByteReader& in)
{
    const std::uint8_t length = in.u8();
    return decodeStoredText(xorWithUsersKey(in.bytes(length)));
}

// Field order and widths must match encodeUserList exactly; a short record throws FormatError from
// the reader.
TUserRec readUser(ByteReader& in)
{
    TUserRec user;
    user.number = in.u16();
    user.name = readString(in);
    user.userId = readString(in);
    user.password = readString(in);
    user.dataDir = readString(in);
    user.status = in.u8();
    user.access = in.u8();
    return user;
}

// except is the index of the account being edited, so that account's own values don't count as
// taken; -1 checks every account.
bool isTakenElsewhere(const std::vector<TUserRec>& users, int except, auto&& same)
{
    for (std::size_t i = 0; i < users.size(); ++i) {
        if (int(i) != except && same(users[i]))
            return true;
    }
    return false;
}

} // namespace

// Compares case-sensitively and returns the first match. The pointer points into users and goes
// stale when the vector changes.
const TUserRec* TUserList::findUserId(const QString& userId) const
{
    for (const TUserRec& user : users) {
        if (user.userId == userId)
            return &user;
    }
    return nullptr;
}

TUserRec* TUserList::findUserId(const QString& userId)
{
    return const_cast<TUserRec*>(std::as_const(*this).findUserId(userId));
}

bool TUserList::nameTaken(const QString& name, int except) const
{
    return isTakenElsewhere(users, except, [&](const TUserRec& user) { return user.name == name; });
}

bool TUserList::userIdTaken(const QString& userId, int except) const
{
    return isTakenElsewhere(users, except, [&](const TUserRec& user) { return user.userId == userId; });
}

// Unlike names and User IDs, data directories compare ignoring case, so Anna and ANNA are the same
// folder.
bool TUserList::dataDirTaken(const QString& dataDir, int except) const
{
    return isTakenElsewhere(users, except, [&](const TUserRec& user) {
        return user.dataDir.compare(dataDir, Qt::CaseInsensitive) == 0;
    });
}

std::optional<int> TUserList::freeNumber(const QString& dataRoot) const
{
    QSet<int> used;
    for (const TUserRec& user : users)
        used.insert(user.number);
    // Folders are compared ignoring case, as companion files are found.
    QSet<QString> folders;
    // Hidden and system entries are listed too, so such a folder is not taken over.
    for (const QString& entry : QDir(dataRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        folders.insert(entry.toLower());
    // Returns the lowest number that no account uses, that is not a multiple of 256 and whose
    // folder name is not already an entry in the data root. With 1 and 2 taken and no folder for
    // 3, the result is 3.
    for (int number = 1; number <= maxUserNumber; ++number) {
        if (number % 256 == 0 || used.contains(number) || folders.contains(userDataDirectoryName(number)))
            continue;
        return number;
    }
    return std::nullopt;
}

bool isPlainFolderName(const QString& name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0))
        && name != QLatin1String(".") && name != QLatin1String("..");
}

// An empty result means no problem. The checks run in order, and only the first failure is
// reported.
QString dataDirectoryProblem(const TUserList& list, const QString& dataDir, int except)
{
    if (dataDir.isEmpty())
        return QStringLiteral("Please enter the name of the user's data directory.");
    if (!isPlainFolderName(dataDir))
        return QStringLiteral("The data directory must be one folder name below the data root, without \"/\" or "
                              "\"\\\", and not \".\" or \"..\".");
    if (dataDir.compare(QLatin1String(publicDataName), Qt::CaseInsensitive) == 0)
        return QStringLiteral("The public data directory \"DATA\" cannot be a user's data directory.");
    if (list.dataDirTaken(dataDir, except))
        return QStringLiteral("The data directory \"%1\" belongs to another account.").arg(dataDir);
    return {};
}

QString accountProblem(const TUserList& list, const TUserRec& account, int editing)
{
    if (account.name.isEmpty() || account.userId.isEmpty())
        return QStringLiteral("Please enter a Name and a User ID.");
    if (account.userId == QLatin1String(supervisorUserId))
        return QStringLiteral("\"Supervisor\" logs the System Supervisor in and cannot be an account's User ID.");
    if (list.nameTaken(account.name, editing))
        return QStringLiteral("An account named \"%1\" exists already.").arg(account.name);
    if (list.userIdTaken(account.userId, editing))
        return QStringLiteral("The User ID \"%1\" belongs to another account.").arg(account.userId);
    // The data directory is checked only when editing an existing account (editing >= 0).
    return editing >= 0 ? dataDirectoryProblem(list, account.dataDir, editing) : QString();
}

QByteArray encodeUserList(const TUserList& list)
{
    ByteWriter out;
    out.u8(listStart);
    for (const TUserRec& user : list.users) {
        out.u16(user.number);
        writeString(out, user.name);
        writeString(out, user.userId);
        writeString(out, user.password);
        writeString(out, user.dataDir);
        out.u8(user.status);
        out.u8(user.access);
    }
    out.u8(listEnd);
    return out.data();
}

DecodedUsers decodeUserList(const QByteArray& data)
{
    DecodedUsers decoded;
    ByteReader in(data);
    try {
        if (in.u8() != listStart) {
            decoded.damaged = true;
            return decoded;
        }
        // Only the file's last byte ends the list: an account numbered 256
        // starts with 0x00 too.
        while (!(in.remaining() == 1 && in.peek() == listEnd))
            decoded.list.users.push_back(readUser(in));
    } catch (const FormatError&) {
        // Accounts read before the failure stay in the list. Example: 0x01 0x00 is an empty,
        // undamaged list, while 0x01 alone throws on the first readUser.
        decoded.damaged = true;
    }
    return decoded;
}

QString usersFilePath(const QString& dataRoot) { return joinPath(dataRoot, QLatin1String(usersFileName)); }

QString usersLockPath(const QString& dataRoot) { return joinPath(dataRoot, QLatin1String(usersLockFileName)); }

LoadedUsers loadUsers(const QString& dataRoot, const QString& programDir)
{
    LoadedUsers loaded;
    loaded.path = usersFilePath(dataRoot);
    // When the data root has no users file, the program directory's is used. With neither, loaded
    // is returned with its default state, an empty list and the data root path.
    if (!QFileInfo::exists(loaded.path)) {
        const QString fallback = usersFilePath(programDir);
        if (!QFileInfo::exists(fallback))
            return loaded;
        loaded.path = fallback;
    }
    const std::optional<QByteArray> data = readWholeFile(loaded.path);
    if (!data) {
        loaded.state = LoadedUsers::State::Damaged;
        logDamagedFile(loaded.path, "it cannot be read whole", "no accounts, and it is not written back");
        return loaded;
    }
    DecodedUsers decoded = decodeUserList(*data);
    loaded.list = std::move(decoded.list);
    loaded.state = decoded.damaged ? LoadedUsers::State::Damaged : LoadedUsers::State::Read;
    if (decoded.damaged)
        logDamagedFile(loaded.path, "it ends inside an account",
                       "the accounts before the damage, and it is not written back");
    return loaded;
}

bool saveUsers(const QString& dataRoot, const TUserList& list)
{
    // Always writes to the data root, even when loadUsers read the program directory's fallback
    // file.
    return writeWholeFile(usersFilePath(dataRoot), encodeUserList(list));
}

} // namespace shell
