#pragma once
// A database in a temporary program directory, for the search tests:
// records made from a few values, by column.

#include <dbase/table.h>
#include <platform/fakes.h>
#include <store/database.h>
#include <store/template_files.h>

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace search_test {

inline constexpr int Title = 2;
inline constexpr int Address = 3;
inline constexpr int Category1 = 4;
inline constexpr int Keywords = 6;
inline constexpr int Date = 9;
inline constexpr int Logo = 11;
inline constexpr int User1 = 12;
inline constexpr int Description = 16;
inline constexpr int Notes = 17;
inline constexpr int Picture = 18;

using Values = std::map<int, std::string>;

class SearchFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        programDir = root.path() + "/program";
        databaseDir = programDir + "/DATA";
        ASSERT_TRUE(QDir().mkpath(databaseDir));
        ASSERT_TRUE(store::installTemplateTables(programDir));
        open();
    }

    void open()
    {
        database = std::make_unique<store::Database>(store::DatabaseLocation {programDir, databaseDir});
        ASSERT_TRUE(database->open()) << fake.messages.texts().join("|").toStdString();
    }
    void close() { database.reset(); }
    std::string dataPath() const { return (databaseDir + "/data.dbf").toStdString(); }
    dbase::Table& list() { return database->listTable(); }

    // Appends a record; memo and picture columns take their bytes as
    // given, the others their text. Returns its record number.
    std::uint32_t add(const Values& values)
    {
        dbase::Table& table = list();
        table.append();
        for (const auto& [column, value] : values) {
            if (table.field(column).isMemoLike())
                table.setBlob(column, value);
            else
                table.setString(column, value);
        }
        table.post();
        return table.recNo();
    }

    QTemporaryDir root;
    QString programDir;
    QString databaseDir;
    platform::FakeServices fake;
    std::unique_ptr<store::Database> database;
};

} // namespace search_test
