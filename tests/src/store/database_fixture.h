#pragma once
// A program directory with the template tables and an empty DATA directory,
// for tests of the record store.

#include "store/database.h"
#include "store/template_files.h"

#include <platform/fakes.h>

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

class DatabaseFixture : public ::testing::Test {
protected:
    static constexpr int TitleColumn = 2;

    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        programDir = root.path() + "/program";
        databaseDir = programDir + "/DATA";
        ASSERT_TRUE(QDir().mkpath(databaseDir));
        ASSERT_TRUE(store::installTemplateTables(programDir));
    }

    // The database in DATA, opened (a failure names the messages shown).
    std::unique_ptr<store::Database> openDatabase()
    {
        auto database = std::make_unique<store::Database>(store::DatabaseLocation {programDir, databaseDir});
        EXPECT_TRUE(database->open()) << fake.messages.texts().join("|").toStdString();
        return database;
    }

    static void addTitles(store::Database& database, std::initializer_list<const char*> titles)
    {
        for (const char* title : titles) {
            database.listTable().append();
            database.listTable().setString(TitleColumn, title);
            database.listTable().post();
        }
    }

    QTemporaryDir root;
    QString programDir;
    QString databaseDir;
    platform::FakeServices fake;
};
