/*
 * Creates the empty template tables in the program directory, creating the directory first. These
 * are the record template with its index stored as DATA.MDX, the catalog with its file-name tag,
 * and the list table. writeMissingTemplateTables writes only what is absent and lets errors
 * escape. installTemplateTables runs it, then adds the list tag, and turns any std::exception into
 * false.
 */
#include "store/template_files.h"

#include "store/list_files.h"
#include "store/record_table.h"

#include <dbase/errors.h>
#include <dbase/table.h>
#include <dbase/template_tables.h>

#include <filesystem>

namespace store {
namespace {

std::string inDirectory(const QString& dir, const char* name) { return (dir + u'/' + QLatin1String(name)).toStdString(); }

// The record template carries its index under the upper-case name that
// other directories' tables are given when their own is lost.
void createDataTemplate(const QString& programDir)
{
    const std::string path = inDirectory(programDir, DataTemplateName);
    createRecordTable(path);
    const std::filesystem::path built = dbase::Table::indexPathFor(path);
    const std::filesystem::path wanted = inDirectory(programDir, DataIndexTemplateName);
    // When the library already gives the index the wanted path, nothing is moved.
    if (built != wanted)
        std::filesystem::rename(built, wanted);
}

void createCatalogTemplate(const QString& programDir)
{
    const std::string path = inDirectory(programDir, CatalogFileName);
    dbase::Table::create(path, dbase::catalogTableSchema());
    dbase::Table table;
    // The tag is added through an exclusive open of the newly created catalog.
    table.open(path, dbase::OpenMode::Exclusive);
    table.addIndex(CatalogTag, CatalogTagExpression);
}

} // namespace

void writeMissingTemplateTables(const QString& programDir)
{
    std::filesystem::create_directories(programDir.toStdString());
    // A data table without DATA.MDX, or DATA.MDX without its table, leads to both being created
    // again.
    if (!dbase::Table::exists(inDirectory(programDir, DataTemplateName))
        || !std::filesystem::exists(inDirectory(programDir, DataIndexTemplateName)))
        createDataTemplate(programDir);
    if (!dbase::Table::exists(inDirectory(programDir, CatalogFileName)))
        createCatalogTemplate(programDir);
    if (!dbase::Table::exists(inDirectory(programDir, ListTemplateName)))
        dbase::Table::create(inDirectory(programDir, ListTemplateName), dbase::listTableSchema());
}

bool installTemplateTables(const QString& programDir)
{
    try {
        writeMissingTemplateTables(programDir);
        // Lists are copies of the template, tag included.
        return addListTemplateTag(programDir);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace store
