/*
 * Keeps record templates in two parallel places: the names in a text file in a directory, and the
 * template records in the database's copy table, where template k is the record at position k + 1.
 * Loading turns date fields holding the marker 1.0 into the current day; saving writes the values
 * and puts the marker in the ticked date columns. Removing a template deletes its record first,
 * then its name, then packs the copy table through an exclusive handle and reopens it shared.
 */
#include "store/record_templates.h"

#include "store/copy_buffer.h"
#include "store/database.h"
#include "store/record_access.h"
#include "store/table_access.h"

#include <dbase/date.h>
#include <dbase/errors.h>
#include <dbase/table.h>
#include <platform/services.h>
#include <shell/settings_file.h>

#include <QFileInfo>

namespace store {
namespace {

// The day number comes from the engine's civil-date conversion, the form date fields store.
double dayNumber(const QDate& date) { return double(dbase::daysFromCivil({date.year(), date.month(), date.day()})); }

} // namespace

// --- names ---

TRecordTemplateList::TRecordTemplateList(QString directory) : directory_(std::move(directory)) {}

TRecordTemplateList::~TRecordTemplateList()
{
    // A list never loaded, with an empty directory, is not written; otherwise the names are saved
    // on destruction.
    if (!directory_.isEmpty())
        save();
}

QString TRecordTemplateList::path() const { return directory_ + u'/' + QLatin1String(RecordTemplatesFileName); }

void TRecordTemplateList::load(const QString& directory)
{
    directory_ = directory;
    names_.clear();
    // A missing or unreadable file gives an empty list, and empty lines are dropped.
    for (const QString& name : shell::readLines(path()).value_or(QStringList()))
        if (!name.isEmpty())
            names_ << name;
}

bool TRecordTemplateList::save() const
{
    if (directory_.isEmpty())
        return false;
    return shell::writeLines(path(), names_);
}

bool TRecordTemplateList::add(const QString& name)
{
    // The name goes in first because save writes names_. On failure it is taken out again, so
    // memory matches the file.
    names_ << name;
    if (save())
        return true;
    names_.removeLast();
    return false;
}

bool TRecordTemplateList::remove(int index)
{
    if (index < 0 || index >= count())
        return false;
    // Removed from memory even when save fails; the result only reports the write.
    names_.removeAt(index);
    return save();
}

int TRecordTemplateList::find(const QString& name) const { return int(names_.indexOf(name)); }

// --- records ---

RecordTemplates::RecordTemplates(Database& database, TRecordTemplateList& names) : database_(database), names_(names) {}

bool RecordTemplates::goToTemplate(int index) const
{
    dbase::Table& copy = database_.copyTable();
    // Position index + 1 exists and is not eof, so the template has a record.
    return index >= 0 && goToPosition(copy, std::uint64_t(index) + 1) && !copy.eof();
}

std::optional<RecordValues> RecordTemplates::load(int index, QWidget* parent) const
{
    if (!goToTemplate(index))
        return std::nullopt;
    RecordValues values = readRecordValues(database_.copyTable(), database_.fieldKinds(), parent);
    const double now = dayNumber(today());
    for (FieldValue& field : values.fields) {
        // The marker 1.0 means today; a blank 0 date stays as it is.
        if (field.kind == FieldKind::Date && field.date == EmptyDate)
            field.date = now;
    }
    return values;
}

RecordValues RecordTemplates::blank() const
{
    RecordValues values;
    const dbase::Table& copy = database_.copyTable();
    // One empty value per data column from R0 on, each carrying its kind.
    for (int column = FirstDataField; column < copy.fieldCount(); ++column)
        values.fields.push_back(FieldValue {database_.fieldKinds().kind(column)});
    return values;
}

std::optional<RecordValues> RecordTemplates::replacementFor(const QString& name, QWidget* parent) const
{
    // Blank needs no record: it gives empty values.
    if (name == QLatin1String(BlankTemplateName))
        return blank();
    // An unknown name gives index -1, which goToTemplate rejects, so the error shows.
    std::optional<RecordValues> values = load(names_.find(name), parent);
    if (!values)
        platform::messages().error(QLatin1String(TemplateNotLoadedText), parent);
    return values;
}

std::set<int> RecordTemplates::todayDateColumns(int index) const
{
    std::set<int> columns;
    if (!goToTemplate(index))
        return columns;
    const dbase::Table& copy = database_.copyTable();
    for (int column = FirstDataField; column < copy.fieldCount(); ++column) {
        // Only the marker 1.0 counts, not a blank 0.
        if (database_.fieldKinds().isDate(column) && copy.asDate(column) == EmptyDate)
            columns.insert(column);
    }
    return columns;
}

bool RecordTemplates::save(int index, const RecordValues& values, const std::set<int>& todayColumns)
{
    dbase::Table& copy = database_.copyTable();
    try {
        // A template without a record gets an empty record appended. If position index + 1 still
        // has none, nothing is saved.
        if (!goToTemplate(index)) {
            copy.append();
            copy.post();
            copy.flush();
            if (!goToTemplate(index))
                return false;
        }
    } catch (const dbase::Error&) {
        // Cancels a pending append so the table is back in Browse.
        if (copy.state() != dbase::EditState::Browse)
            copy.cancel();
        return false;
    }
    // ReadWrite, so writeRecord does not refuse, and no sort index is passed. The marker is set
    // after the values, so ticked columns hold it whatever the values carried.
    return writeRecord(copy, RecordAccess::ReadWrite, [&](dbase::Table& t) {
        writeRecordValues(t, values);
        for (int column : todayColumns)
            t.setDate(column, EmptyDate);
    });
}

bool RecordTemplates::remove(int index, QWidget* parent)
{
    // Checked against the names, because the name goes even when no record is found.
    if (index < 0 || index >= names_.count())
        return false;
    dbase::Table& copy = database_.copyTable();
    // The record goes first: a name whose record stayed would point at the
    // next template's record.
    if (goToTemplate(index)) {
        try {
            copy.edit();
            copy.deleteRecord();
        } catch (const dbase::Error&) {
            if (copy.state() != dbase::EditState::Browse)
                copy.cancel();
            return false;
        }
    }
    // The name goes only after the record delete succeeded, so names and records stay aligned.
    names_.remove(index);
    // A failed pack is only reported; the template is still removed.
    if (!packCopyTable())
        platform::messages().error(QLatin1String(FunctionFailedText), parent);
    return true;
}

// The deleted record already left every count and position; packing only
// gives its space back, and needs the copy table to itself.
bool RecordTemplates::packCopyTable()
{
    // The copy table is closed so the exclusive open can succeed. The exclusive handle ends with
    // the try block, and the copy reopens shared from the saved path whether or not packing
    // worked.
    dbase::Table& copy = database_.copyTable();
    const QFileInfo file(QString::fromStdString(copy.path()));
    bool packed = false;
    try {
        copy.close();
        dbase::Table exclusive;
        exclusive.open(file.absoluteFilePath().toStdString(), dbase::OpenMode::Exclusive);
        exclusive.pack();
        packed = true;
    } catch (const dbase::Error&) {
        // reported by the caller
    }
    openTable(copy, file.absolutePath(), file.fileName(), dbase::OpenMode::Shared);
    return packed;
}

} // namespace store
