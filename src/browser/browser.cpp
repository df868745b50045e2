/*
 * Connects record fields and database records with a web browser. CapturePage and SendAddress run
 * a list of browser attempts through runAttempts until one succeeds, and store or send the page's
 * title and address through the slots; CaptureIntoRecord captures a page and writes it into a new
 * or existing table record. A process-wide counter makes any command started while another runs
 * return at once, and a destroyed owner window stops the attempts and suppresses messages.
 */
#include "browser/browser.h"

#include "browser/address_rules.h"
#include "browser/debugging_browsers.h"
#include "browser/window_browsers.h"

#include <dbase/errors.h>
#include <dbase/table.h>
#include <editors/field_text.h>
#include <platform/services.h>
#include <store/copy_buffer.h>
#include <store/record_layout.h>
#include <store/sort_index.h>

namespace browser {

namespace {

// The widths of the record layout's TITLE and ADDRESS columns.
constexpr int TitleColumnBytes = 100;
constexpr int AddressColumnBytes = 254;

// Column indexes counted from the record layout's first data field; offsets 4 and 5 are not
// written here.
constexpr int TitleColumn = store::FirstDataField + 0;
constexpr int AddressColumn = store::FirstDataField + 1;
constexpr int Category1Column = store::FirstDataField + 2;
constexpr int Category2Column = store::FirstDataField + 3;
constexpr int TypeColumn = store::FirstDataField + 6;
constexpr int DateColumn = store::FirstDataField + 7;

// One home directory for every TBrowser, read when the standard attempts look up the debugging
// ports.
QString& homeDirectory()
{
    static QString dir;
    return dir;
}

int waitingCommands = 0;

// Counts a command as waiting for as long as it runs.
class Waiting {
public:
    Waiting() { ++waitingCommands; }
    ~Waiting() { --waitingCommands; }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
};

// Guarded pointers, so a field destroyed while the browsers are tried reads as null and is
// skipped.
std::vector<QPointer<QWidget>> guarded(const TBrowser::FieldList* fields)
{
    std::vector<QPointer<QWidget>> result;
    if (fields)
        for (QWidget* field : *fields)
            result.emplace_back(field);
    return result;
}

void cancelEdit(dbase::Table& table)
{
    if (table.isOpen() && table.state() != dbase::EditState::Browse)
        table.cancel();
}

// A column the table lacks gives 0, which columnText takes as no limit.
int columnBytes(const dbase::Table& table, int column)
{
    return column < table.fieldCount() ? int(table.field(column).length) : 0;
}

} // namespace

TBrowser::TBrowser(Positions positions, QWidget* owner)
    : positions_(positions), owner_(owner), hadOwner_(owner != nullptr), titleBytes_(TitleColumnBytes),
      addressBytes_(AddressColumnBytes)
{
    slots_[TypeSlot] = QStringLiteral("WWW");
    slots_[Category1Slot] = QStringLiteral("Unknown");
}

TBrowser::~TBrowser() = default;

// Out-of-range slots read as empty; setSlot ignores them.
QString TBrowser::slot(int i) const { return i >= 0 && i < SlotCount ? slots_[std::size_t(i)] : QString(); }

void TBrowser::setSlot(int i, const QString& text)
{
    if (i >= 0 && i < SlotCount)
        slots_[std::size_t(i)] = text;
}

void TBrowser::setColumnLimits(int titleBytes, int addressBytes)
{
    titleBytes_ = titleBytes;
    addressBytes_ = addressBytes;
}

void TBrowser::setHomeDirectory(const QString& dir) { homeDirectory() = dir; }

bool TBrowser::busy() { return waitingCommands > 0; }

bool TBrowser::ownerGone() const { return hadOwner_ && owner_.isNull(); }

TBrowser::Attempts TBrowser::standardAttempts(QWidget* parent)
{
    platform::WindowSystem& windows = platform::windowSystem();
    platform::DdeClient& dde = platform::dde();
    const DebuggingPorts ports = readPorts(homeDirectory());
    Attempts attempts;
    // Thirteen numbered attempts, two of them DDE conversations, then the two links over debugging
    // ports.
    for (int attempt = 1; attempt <= 13; ++attempt) {
        if (attempt == 5)
            attempts.push_back(std::make_unique<DdeBrowser>(QStringLiteral("IEXPLORE"), dde));
        else if (attempt == 8)
            attempts.push_back(std::make_unique<DdeBrowser>(QStringLiteral("NETSCAPE"), dde));
        else
            attempts.push_back(std::make_unique<WindowBrowser>(attempt, windows, parent));
    }
    attempts.push_back(std::make_unique<ChromiumBrowser>(ports.chromium));
    attempts.push_back(std::make_unique<FirefoxBrowser>(ports.firefox, windows));
    return attempts;
}

void TBrowser::runAttempts(const std::function<bool(BrowserAttempt&)>& attempt)
{
    {
        // The counter and hourglass end with this block, so the message below is shown with
        // neither in force.
        const Waiting waiting;
        const platform::HourglassCursor hourglass;
        // Attempts set beforehand are moved out and used instead of the standard list.
        Attempts attempts = attempts_.empty() ? standardAttempts(owner_) : std::move(attempts_);
        found_ = false;
        for (const std::unique_ptr<BrowserAttempt>& browser : attempts) {
            if (attempt(*browser)) {
                found_ = true;
                break;
            }
            if (ownerGone())
                break;
        }
    }
    // No message once the owner is gone, since it would have no window to belong to.
    if (!found_ && !ownerGone())
        platform::messages().show({platform::MessageKind::Error, QLatin1String(BrowserNotFoundText),
                                   platform::MessageButtons::OkHelp, HelpTopic},
                                  owner_);
}

void TBrowser::CapturePage(const FieldList* fields)
{
    found_ = false;
    ignored_ = busy();
    if (ignored_)
        return;
    const std::vector<QPointer<QWidget>> targets = guarded(fields);
    found_ = true;
    slots_[AddressSlot].clear();
    slots_[TitleSlot].clear();
    runAttempts([this](BrowserAttempt& browser) {
        const std::optional<PageInfo> page = browser.capture();
        if (page) {
            slots_[AddressSlot] = page->address;
            slots_[TitleSlot] = page->title;
        }
        return page.has_value();
    });
    // A capture finished after the owner closed is discarded.
    if (ownerGone())
        found_ = false;
    if (!found_)
        return;
    // Both texts are fitted to the column widths; only a shortened address is reported.
    slots_[TitleSlot] = columnText(slots_[TitleSlot], titleBytes_).text;
    const ColumnText address = columnText(slots_[AddressSlot], addressBytes_);
    slots_[AddressSlot] = address.text;
    if (address.shortened)
        platform::messages().warning(QLatin1String(AddressShortenedText), owner_);
    if (fields && !slots_[AddressSlot].isEmpty())
        writeFields(targets);
}

void TBrowser::writeFields(const std::vector<QPointer<QWidget>>& fields)
{
    for (int i = 0; i < SlotCount; ++i) {
        const int position = positions_[std::size_t(i)];
        // A negative position means the slot has no field.
        if (position < 0 || std::size_t(position) >= fields.size())
            continue;
        QWidget* field = fields[std::size_t(position)];
        if (!field)
            continue;
        // Title and address always overwrite; the other slots only fill empty fields.
        const bool replace = i == AddressSlot || i == TitleSlot;
        if (replace || editors::fieldText(field).isEmpty())
            editors::setFieldText(field, slots_[std::size_t(i)]);
    }
}

void TBrowser::SendAddress(const FieldList* fields)
{
    found_ = false;
    ignored_ = busy();
    if (ignored_)
        return;
    QString address = slots_[AddressSlot];
    QString type = slots_[TypeSlot];
    if (fields) {
        const auto textAt = [fields](int position) {
            return position >= 0 && std::size_t(position) < fields->size()
                       ? editors::fieldText((*fields)[std::size_t(position)])
                       : QString();
        };
        // With fields given, a missing field reads as empty instead of falling back to the slots.
        address = textAt(positions_[AddressSlot]);
        type = textAt(positions_[TypeSlot]);
    }
    address = AddSchemePrefix(address, type);
    if (isRefusedAddress(address)) {
        platform::messages().error(QLatin1String(RefusedAddressText), owner_);
        return;
    }
    found_ = true;
    runAttempts([&address](BrowserAttempt& browser) { return browser.send(address); });
}

TBrowser::RecordResult TBrowser::CaptureIntoRecord(const std::function<std::optional<RecordTarget>()>& locate)
{
    // No fields are passed: the capture only fills the slots.
    CapturePage();
    // No page, no record: a record without an address would be a stray one.
    if (!found_ || slots_[AddressSlot].isEmpty())
        return RecordResult::NothingCaptured;
    // locate is asked only after a page with an address was captured.
    const std::optional<RecordTarget> located = locate();
    if (!located || !located->table || !located->table->isOpen())
        return RecordResult::NothingCaptured;
    const RecordTarget& target = *located;
    dbase::Table& table = *target.table;
    // Fitted to the open table's own field widths, not to those from setColumnLimits.
    const QString title = columnText(slots_[TitleSlot], columnBytes(table, TitleColumn)).text;
    const QString address = columnText(slots_[AddressSlot], columnBytes(table, AddressColumn)).text;
    store::Letter before;
    store::Letter after;
    try {
        // No record number: a new record, first filled from the template values if any; otherwise
        // the existing record, with its sort letter taken before the change.
        if (!target.recno) {
            const std::optional<store::RecordValues> start =
                target.templateValues ? target.templateValues() : std::nullopt;
            table.append();
            if (start)
                store::writeRecordValues(table, *start);
        } else {
            table.gotoRecNo(*target.recno);
            table.edit();
            if (target.sortIndex)
                before = target.sortIndex->letterOf(table);
        }
        const auto setText = [&table](int column, const QString& text) {
            table.setString(column, text.toStdString());
        };
        const auto setIfEmpty = [&table, &setText](int column, const QString& text) {
            if (column < table.fieldCount() && table.asString(column).empty())
                setText(column, text);
        };
        setText(TitleColumn, title);
        setText(AddressColumn, address);
        setIfEmpty(Category1Column, slots_[Category1Slot]);
        setIfEmpty(Category2Column, slots_[Category2Slot]);
        setIfEmpty(TypeColumn, slots_[TypeSlot]);
        if (DateColumn < table.fieldCount())
            table.setDate(DateColumn, target.today);
        if (target.sortIndex)
            after = target.sortIndex->letterOf(table);
        table.post();
        table.flush();
    } catch (const dbase::RecordLocked&) {
        cancelEdit(table);
        platform::messages().error(QLatin1String(InUseNotUpdatedText), owner_);
        return RecordResult::InUse;
    } catch (const dbase::Error&) {
        cancelEdit(table);
        platform::messages().error(QLatin1String(NotUpdatedText), owner_);
        return RecordResult::Failed;
    }
    // The index entry moves only after the post and flush succeeded.
    if (target.sortIndex)
        target.sortIndex->moveLetter(before, after);
    if (target.showRecord)
        target.showRecord(table.recNo());
    return RecordResult::Written;
}

} // namespace browser
