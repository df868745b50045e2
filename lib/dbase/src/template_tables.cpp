/*
 * Defines the column layouts of three template tables (a wide record table, a catalog and a
 * one-column list) and writes each as a table file into a given directory through Table::create.
 */
#include "dbase/template_tables.h"

#include "dbase/table.h"

namespace dbase {

Schema recordTableSchema()
{
    // Columns follow the order of this list; RECNO and COUNTER both take ten digits with no
    // decimals.
    return {
        numericField("RECNO", 10, 0),
        characterField("FMARK", 1),
        characterField("TITLE", 100),
        characterField("ADDRESS", 254),
        characterField("CATEG1", 40),
        characterField("CATEG2", 40),
        characterField("KEYWORDS", 80),
        characterField("EMAIL", 60),
        characterField("TYPE", 40),
        dateField("RDATE"),
        characterField("PHONE", 24),
        binaryField("LOGO"),
        characterField("USER1", 60),
        characterField("USER2", 60),
        characterField("USER3", 40),
        characterField("USER4", 40),
        memoField("DESCR"),
        memoField("NOTES"),
        binaryField("PICTURE"),
    };
}

Schema catalogTableSchema()
{
    return {
        characterField("FILENAME", 12),
        characterField("DBNAME", 60),
        characterField("DESCR", 250),
        numericField("COUNTER", 10, 0),
    };
}

Schema listTableSchema() { return {characterField("ITEM", 40)}; }

// The directory and file name are joined with "/", giving for example "dir/data.dbf".
void createTemplateTables(const std::string& directory)
{
    Table::create(directory + "/data.dbf", recordTableSchema());
    Table::create(directory + "/master.dbf", catalogTableSchema());
    Table::create(directory + "/list.dbf", listTableSchema());
}

} // namespace dbase
