/*
 * Turns the user options into the options file's byte layout and back. encodeUserOptions and
 * decodeUserOptions walk the fields in the same order (16-bit words, scrambled strings, flag
 * bytes, fixed-size font records), so the two must change together. loadUserOptions starts from
 * defaults whose last database directory is the home directory and falls back to them for a
 * missing or damaged file. startDatabase then decides from the loaded options which database to
 * open at login.
 */
#include "shell/user_options.h"

#include "shell/bytes.h"
#include "shell/paths.h"
#include "shell/scrambled_string.h"
#include "shell/settings_file.h"

namespace shell {

namespace {

constexpr qsizetype fontNameBytes = 255;

// Each font is one length byte, the 255-byte name field, then style and point size as 32-bit
// integers. readFont reads exactly fontNameBytes name bytes, so writer and reader must agree on
// that size.
void writeFont(ByteWriter& out, const FontSetting& font)
{
    // The name field is fixed: a length byte and 255 bytes, unused ones 0.
    const QByteArray name = cutUtf8(font.name.toUtf8(), fontNameBytes);
    out.u8(static_cast<std::uint8_t>(name.size()));
    out.bytes(name);
    out.bytes(QByteArray(fontNameBytes - name.size(), '\0'));
    out.i32(font.style);
    out.i32(font.pointSize);
}

FontSetting readFont(ByteReader& in)
{
    FontSetting font;
    const std::uint8_t length = in.u8();
    const QByteArray field = in.bytes(fontNameBytes);
    // Only the first length bytes are the name; the length byte is at most 255, so left() stays
    // inside the field.
    font.name = QString::fromUtf8(field.left(length));
    font.style = in.i32();
    font.pointSize = in.i32();
    return font;
}

// Values are cut to 16 bits: -1 is written as 65535 and reads back as 65535.
void word(ByteWriter& out, int value) { out.u16(static_cast<std::uint16_t>(value)); }

} // namespace

UserOptions defaultUserOptions(const QString& homeDir)
{
    UserOptions options;
    options.lastDatabaseDir = homeDir;
    return options;
}

QByteArray encodeUserOptions(const UserOptions& o)
{
    ByteWriter out;
    word(out, o.menusAndSpeedBars);
    word(out, o.comPort);
    word(out, o.dialType);
    word(out, o.hideHints);
    word(out, o.noLetterTabs);
    word(out, o.initialDataFile);
    word(out, o.reserved);
    word(out, o.filterDateOrder);
    word(out, o.speedBarLocation);
    word(out, o.recordDeleteMode);
    writeScrambledString(out, o.lastDataFile);
    writeScrambledString(out, o.lastDatabaseDir);
    word(out, o.startHidden);
    word(out, o.letterTabsLocation);
    out.u8(o.stayOnTop ? 1 : 0);
    out.u8(o.displayTips ? 1 : 0);
    writeScrambledString(out, o.modemName);
    writeScrambledString(out, o.modemInit);
    writeScrambledString(out, o.modemConfig);
    writeScrambledString(out, o.modemHangup);
    for (const FontSetting& font : o.fonts)
        writeFont(out, font);
    out.u8(o.autoFill ? 1 : 0);
    out.u8(o.maintenanceReminders ? 1 : 0);
    return out.data();
}

UserOptions decodeUserOptions(const QByteArray& data, const UserOptions& defaults)
{
    ByteReader in(data);
    UserOptions o = defaults;
    o.menusAndSpeedBars = in.u16();
    o.comPort = in.u16();
    o.dialType = in.u16();
    o.hideHints = in.u16();
    o.noLetterTabs = in.u16();
    o.initialDataFile = in.u16();
    o.reserved = in.u16();
    o.filterDateOrder = in.u16();
    o.speedBarLocation = in.u16();
    o.recordDeleteMode = in.u16();
    o.lastDataFile = readScrambledString(in);
    o.lastDatabaseDir = readScrambledString(in);
    o.startHidden = in.u16();
    o.letterTabsLocation = in.u16();
    o.stayOnTop = in.u8() != 0;
    o.displayTips = in.u8() != 0;
    // A file that ends right after the tips byte keeps the defaults for the modem strings, fonts,
    // auto fill and reminders. Any other short read is left to the reader, whose FormatError
    // loadUserOptions catches and answers with the defaults.
    if (in.atEnd())
        return o;
    o.modemName = readScrambledString(in);
    o.modemInit = readScrambledString(in);
    o.modemConfig = readScrambledString(in);
    o.modemHangup = readScrambledString(in);
    for (FontSetting& font : o.fonts)
        font = readFont(in);
    o.autoFill = in.u8() != 0;
    o.maintenanceReminders = in.u8() != 0;
    return o;
}

UserOptions loadUserOptions(const QString& path, const QString& homeDir)
{
    const UserOptions defaults = defaultUserOptions(homeDir);
    const auto data = readWholeFile(path);
    if (!data)
        return defaults;
    try {
        return decodeUserOptions(*data, defaults);
    } catch (const FormatError& damage) {
        logDamagedFile(path, damage.what());
        return defaults;
    }
}

bool saveUserOptions(const QString& path, const UserOptions& options)
{
    return writeWholeFile(path, encodeUserOptions(options));
}

// The home directory is used unless the options say to open the last file (initialDataFile 1) and
// name both that file and its directory. A non-supervisor gets it only from the public directory
// with public access other than None, or from the user's own home directory. The file name is then
// taken, but its directory only when it lies within the data root. A last directory in another
// user's folder is neither public nor home, so the start stays at the home directory with no file.
StartDatabase startDatabase(const UserOptions& options, const LoginValues& login, const QString& dataRoot,
                            const QString& publicDataDir)
{
    StartDatabase start;
    start.directory = login.homeDir;
    if (options.initialDataFile != 1 || options.lastDataFile.isEmpty() || options.lastDatabaseDir.isEmpty())
        return start;
    const bool publicDir = isSameDirectory(options.lastDatabaseDir, publicDataDir);
    if (!login.supervisor
        && ((publicDir && login.publicAccessNone())
            || (!publicDir && !isSameDirectory(options.lastDatabaseDir, login.homeDir))))
        return start;
    start.fileName = options.lastDataFile;
    if (isWithinDirectory(options.lastDatabaseDir, dataRoot))
        start.directory = options.lastDatabaseDir;
    return start;
}

} // namespace shell
