/*
 * Creates a record-layout table from the engine's schema, then reopens it exclusively to add the
 * entry-order and title tags.
 */
#include "store/record_table.h"

#include "store/table_names.h"

#include <dbase/table.h>
#include <dbase/template_tables.h>

namespace store {

void createRecordTable(const std::string& path)
{
    dbase::Table::create(path, dbase::recordTableSchema());
    dbase::Table table;
    table.open(path, dbase::OpenMode::Exclusive);
    table.addIndex(EntryOrderTag, EntryOrderTagExpression);
    table.addIndex(TitleTag, TitleTagExpression);
}

} // namespace store
