#pragma once
// TBrowser: the one way the program talks to a web browser. Created for
// one command and freed after it, it captures the address and title of the
// page a running browser shows, or makes the browser open an address,
// trying the browsers it knows in a fixed order until one answers.
//
// The waits for a browser run a local event loop under the hourglass; a
// browser command started while another waits is ignored, and a window
// (owner or field) closed meanwhile is left alone.

#include "browser/browser_attempt.h"

#include <store/record_values.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dbase {
class Table;
}
namespace store {
class TIndex;
}

namespace browser {

inline constexpr int HelpTopic = 113;
inline constexpr const char* BrowserNotFoundText =
    "Browser Not Found!\rYou have to start your Web Browser before using this function.\r"
    "See Help for a list of currently supported browsers.";
inline constexpr const char* InUseNotUpdatedText = "Record in use - not Updated!";
inline constexpr const char* NotUpdatedText = "Could not Update the record!";

class TBrowser {
public:
    enum Slot { AddressSlot, TitleSlot, TypeSlot, Category1Slot, Category2Slot, SlotCount };
    // For each slot, the position of its field in a field list.
    using Positions = std::array<int, SlotCount>;
    // The record pane's fields: Address R1, Title R0, Type R6, Category 1
    // R2, Category 2 R3.
    static constexpr Positions RecordPanePositions{1, 0, 6, 2, 3};
    // Field controls by field number (the record pane's 17).
    using FieldList = std::vector<QWidget*>;
    using Attempts = std::vector<std::unique_ptr<BrowserAttempt>>;

    // Slots start as: empty, empty, "WWW", "Unknown", empty.
    explicit TBrowser(Positions positions = RecordPanePositions, QWidget* owner = nullptr);
    ~TBrowser();
    TBrowser(const TBrowser&) = delete;
    TBrowser& operator=(const TBrowser&) = delete;

    QString slot(int i) const;
    void setSlot(int i, const QString& text);
    // Cleared when no browser answered (or the command was refused or
    // ignored).
    bool found() const { return found_; }
    // The command did nothing: another browser command was still waiting.
    bool ignored() const { return ignored_; }

    // The byte widths of the Title and Address columns that captured texts
    // are cut to (0: none); the record layout's by default.
    void setColumnLimits(int titleBytes, int addressBytes);

    // Reads the browser's page into the Address and Title slots; with a
    // field list and an address, writes the slots into the fields (Address
    // and Title always, the others only into empty fields).
    void CapturePage(const FieldList* fields = nullptr);
    // Sends the Address (of the field list, else of the slot) with the
    // scheme its Type asks for.
    void SendAddress(const FieldList* fields = nullptr);

    // Where CaptureIntoRecord writes and what it starts a new record from.
    struct RecordTarget {
        dbase::Table* table = nullptr;
        // The record to write, by its physical number; none: a new record
        // is appended.
        std::optional<std::uint32_t> recno;
        // The template a new record starts from (asked only when one is
        // appended); none: an empty record.
        std::function<std::optional<store::RecordValues>()> templateValues;
        // Today as a day number.
        double today = 0;
        // Moves the letter counts of the record written.
        store::TIndex* sortIndex = nullptr;
        // Shows the record written in its place in the page list.
        std::function<void(std::uint32_t recno)> showRecord;
    };
    enum class RecordResult { NothingCaptured, Written, InUse, Failed };
    // Captures the page into a record: Title and Address, the defaults for
    // an empty Category 1, Category 2 and Type, today's date. The record is
    // located once the browser has answered (the user may have opened
    // another database meanwhile; locate then gives none and nothing is
    // written). A failed write is cancelled and reported.
    RecordResult CaptureIntoRecord(const std::function<std::optional<RecordTarget>()>& locate);

    // The browsers tried, in the search order: attempts 1-13 by windows
    // and DDE, 14 Chromium, 15 Firefox (ports from "browser.ini" now).
    static Attempts standardAttempts(QWidget* parent);
    // Scripted browsers instead (tests).
    void setAttempts(Attempts attempts) { attempts_ = std::move(attempts); }

    // The user's home directory, where "browser.ini" is read from.
    static void setHomeDirectory(const QString& dir);
    // True while a command waits for a browser.
    static bool busy();

private:
    // Tries the browsers until one answers; found_ tells whether one did.
    void runAttempts(const std::function<bool(BrowserAttempt&)>& attempt);
    bool ownerGone() const;
    void writeFields(const std::vector<QPointer<QWidget>>& fields);

    Positions positions_;
    QPointer<QWidget> owner_;
    const bool hadOwner_;
    std::array<QString, SlotCount> slots_;
    bool found_ = false;
    bool ignored_ = false;
    int titleBytes_;
    int addressBytes_;
    Attempts attempts_;
};

} // namespace browser
