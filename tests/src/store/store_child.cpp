// A second user of a database for the store tests:
//   store_test_child append <programDir> <databaseDir> <count>
//     appends count records through the list table;
//   store_test_child hold <programDir> <databaseDir>
//     shows the first record for editing, prints its access state and keeps
//     the lock until its standard input ends;
//   store_test_child create <programDir> <databaseDir> <count>
//     creates count databases through the catalog, as the load dialog does.

#include "store/catalog.h"
#include "store/database.h"
#include "store/record_access.h"

#include <platform/fakes.h>

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

int append(store::Database& database, int count)
{
    dbase::Table& table = database.listTable();
    for (int i = 0; i < count; ++i) {
        table.append();
        table.setString(store::FirstDataField, "Site " + std::to_string(i));
        table.post();
    }
    table.flush();
    return 0;
}

int create(const QString& programDir, const QString& databaseDir, int count)
{
    store::Catalog catalog;
    if (!catalog.open(databaseDir, programDir))
        return 1;
    for (int i = 0; i < count; ++i) {
        if (catalog.create(QStringLiteral("Child %1").arg(i), {}).outcome != store::Catalog::Created::Outcome::Created)
            return 1;
    }
    return 0;
}

int hold(store::Database& database)
{
    if (!database.openRecordTable())
        return 3;
    database.recordTable().first();
    const store::RecordAccess access = store::holdRecord(database.recordTable(), false);
    std::cout << store::accessStatusText(access).toStdString() << std::endl;
    std::string line;
    std::getline(std::cin, line);
    store::releaseRecord(database.recordTable());
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    platform::FakeServices fakes; // nobody answers a second process's boxes
    if (argc < 4)
        return 2;
    const std::string mode = argv[1];
    if (mode == "create" && argc == 5)
        return create(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), std::stoi(argv[4]));
    store::Database database({QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])});
    if (!database.open()) {
        for (const QString& text : fakes.messages.texts())
            std::cerr << text.toStdString() << '\n';
        return 1;
    }
    try {
        if (mode == "append" && argc == 5)
            return append(database, std::stoi(argv[4]));
        if (mode == "hold")
            return hold(database);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    return 2;
}
