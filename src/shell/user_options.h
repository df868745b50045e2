#pragma once
// The user settings: "options.dat" in the home directory, 23 items in a
// fixed order. Files written before the modem, font, Auto-Fill and reminder
// items existed end after item 16; they load with the defaults for the rest.

#include "shell/accounts.h"

#include <QByteArray>
#include <QString>
#include <array>

namespace shell {

struct FontSetting {
    enum Style { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };
    QString name = QStringLiteral("Arial");
    int style = Bold;
    int pointSize = 10;
    bool operator==(const FontSetting&) const = default;
};

struct UserOptions {
    // 0 = menus and speed bars, 1 = only menus, 2 = only speed bars.
    int menusAndSpeedBars = 0;
    // 0 to 3 = COM 1 to COM 4.
    int comPort = 1;
    // 0 = tone, 1 = pulse.
    int dialType = 0;
    // 0 = show hint messages, 1 = hide them.
    int hideHints = 0;
    // 0 = use letter tabs, 1 = don't.
    int noLetterTabs = 0;
    // 0 = load the default file, 1 = load the last used file.
    int initialDataFile = 0;
    // Kept as read and written back unchanged.
    int reserved = 1;
    // 0 = month/day/year, 1 = day/month/year, 2 = year/month/day, 3 = other.
    int filterDateOrder = 0;
    // 0 = top, 1 = bottom.
    int speedBarLocation = 1;
    // 0 = ask the user to confirm, 1 = immediate delete.
    int recordDeleteMode = 0;
    QString lastDataFile = QStringLiteral("data.dbf");
    // The file holds it relative to the data root when it lies within (see
    // storedPath); the session resolves it on reading.
    QString lastDatabaseDir;
    // Greater than 5: start hidden in the tray (the tray menu stores 6 or 0).
    int startHidden = 0;
    // 0 = centre, 1 = right.
    int letterTabsLocation = 0;
    bool stayOnTop = false;
    bool displayTips = true;
    QString modemName = QStringLiteral("Custom Settings");
    QString modemInit;
    QString modemConfig;
    QString modemHangup;
    // Record buttons, one-line edit fields, multi-line edit fields.
    std::array<FontSetting, 3> fonts{};
    bool autoFill = true;
    bool maintenanceReminders = true;

    bool startsHidden() const { return startHidden > 5; }
    bool operator==(const UserOptions&) const = default;
};

// The defaults, with the home directory as the last used database
// directory.
UserOptions defaultUserOptions(const QString& homeDir);

// All 23 items in file order.
QByteArray encodeUserOptions(const UserOptions& options);
// Throws FormatError when the data end inside items 1 to 16 or inside
// items 17 to 23; data that end right after item 16 keep the defaults
// given for the rest.
UserOptions decodeUserOptions(const QByteArray& data, const UserOptions& defaults);

// The defaults when the file is missing or damaged.
UserOptions loadUserOptions(const QString& path, const QString& homeDir);
bool saveUserOptions(const QString& path, const UserOptions& options);

// What the user options say about the database to open at start.
struct StartDatabase {
    QString fileName = QStringLiteral("data.dbf");
    QString directory;
};

// Honours the last used file only when asked to (item 6) and both strings
// are set; the directory only when it lies inside the data root; neither
// for a user without public access when the directory is the public one,
// nor for a user (not the Supervisor) when the directory is neither the
// user's home nor the public one (the load dialog offers no other: a stale
// one would open another user's private data).
StartDatabase startDatabase(const UserOptions& options, const LoginValues& login, const QString& dataRoot,
                            const QString& publicDataDir);

} // namespace shell
