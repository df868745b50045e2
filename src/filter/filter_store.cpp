/*
 * Connects the filter to the open database, to the user's home directory and to the filter
 * templates. loadFilterFor sets the layout before reading filter.dat, because decoding checks each
 * condition's column against that layout; saveFilter and storeAndClearFilter write the file back.
 * The templates reuse writeFilterFile and readFilterFile through callbacks that hold the filter by
 * reference, and markPostedRecords installs a mark function the same way. The filter must
 * therefore outlive both. DetachedMarking takes a table's before-post handler out for as long as
 * it lives.
 */
#include "filter/filter_store.h"

#include "filter/filter_file.h"

#include <platform/services.h>
#include <shell/bytes.h>
#include <shell/paths.h>
#include <shell/template_list.h>
#include <dbase/table.h>
#include <store/database.h>

namespace filter {

QString filterFilePath(const QString& homeDir) { return shell::joinPath(homeDir, QLatin1String(FilterFileName)); }

void loadFilterFor(store::Database& database, TFilterList& filter, const QString& homeDir)
{
    // While the list table is closed, the previous layout stays, and the file's conditions are
    // checked against it.
    if (database.listTable().isOpen())
        filter.setLayout(database.listTable().fields());
    filter.clear();
    // A newly created database ignores filter.dat. Because the filter was cleared first, a failed
    // read leaves it empty.
    if (!database.createdNewDatabase() && !homeDir.isEmpty())
        readFilterFile(filterFilePath(homeDir), filter);
}

bool saveFilter(const TFilterList& filter, const QString& homeDir, QWidget* parent)
{
    // With no home directory there is nowhere to save, and that counts as success.
    if (homeDir.isEmpty())
        return true;
    if (writeFilterFile(filterFilePath(homeDir), filter))
        return true;
    platform::messages().error(QLatin1String(SaveFilterErrorText), parent);
    return false;
}

bool storeAndClearFilter(TFilterList& filter, const QString& homeDir, QWidget* parent)
{
    const bool saved = saveFilter(filter, homeDir, parent);
    // The filter is emptied even when saving failed; the result tells the caller whether the file
    // was written.
    filter.clear();
    return saved;
}

void connectFilterTemplates(shell::TFilterTemplateList& templates, TFilterList& filter)
{
    templates.setContent([&filter](const QString& path) { return writeFilterFile(path, filter); },
                         [&filter](const QString& path) { return readFilterFile(path, filter); });
}

bool saveFilterTemplate(shell::TFilterTemplateList& templates, QWidget* parent)
{
    platform::InputRequest request;
    request.caption = QStringLiteral("Save Filter As Template");
    request.prompt = QStringLiteral("Template Name:");
    const std::optional<QString> name = platform::input().ask(request, parent);
    if (!name || name->isEmpty())
        return false;
    if (templates.add(*name))
        return true;
    // add failed, so the name, cut to maxNameBytes, is looked up to tell a duplicate name from a
    // write error.
    const bool duplicate = templates.find(shell::cutToBytes(*name, shell::TTemplateList::maxNameBytes)) >= 0;
    platform::messages().error(QLatin1String(duplicate ? DuplicateTemplateText : SaveFilterErrorText), parent);
    return false;
}

bool loadFilterTemplate(const shell::TFilterTemplateList& templates, const QString& fileName, TFilterList& filter,
                        QWidget* parent)
{
    // Only a name the template list takes as its own file is read, and only from the list's home
    // directory; an empty name goes straight to the error.
    if (!fileName.isEmpty() && templates.isOwnFileName(fileName)
        && readFilterFile(shell::joinPath(templates.homeDir(), fileName), filter))
        return true;
    platform::messages().error(QLatin1String(LoadTemplateErrorText), parent);
    return false;
}

void markPostedRecords(store::Database& database, const TFilterList& filter)
{
    // The lambda holds filter by reference, so the filter has to outlive the database's use of the
    // mark function.
    database.setMarkFunction([&filter](const dbase::Table& record) { return filter.markFor(record); });
}

// The handler is saved before it is cleared, and the destructor puts it back, including during
// exception unwinding.
DetachedMarking::DetachedMarking(dbase::Table& table)
    : table_(table), saved_(table.beforePost())
{
    table_.setBeforePost({});
}

DetachedMarking::~DetachedMarking() { table_.setBeforePost(saved_); }

} // namespace filter
