#pragma once
// A temporary directory with an empty table in the record layout, and the
// field positions the interchange tests write.

#include <dbase/table.h>
#include <store/record_layout.h>
#include <store/record_table.h>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace fixture {

inline constexpr int Recno = 0;
inline constexpr int Mark = 1;
inline constexpr int Title = 2;
inline constexpr int Address = 3;
inline constexpr int Category1 = 4;
inline constexpr int Date = 9;
inline constexpr int Description = 16;
inline constexpr int Notes = 17;

class TableDir : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    std::string path(const char* name) const { return (dir.path() + "/" + name).toStdString(); }
    QString qpath(const char* name) const { return dir.path() + "/" + name; }

    // A new table in the record layout with the template's tags.
    std::string newTable(const char* name) const
    {
        const std::string at = path(name);
        store::createRecordTable(at);
        return at;
    }

    static std::string readFile(const QString& file)
    {
        std::ifstream in(file.toStdString(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void writeFile(const QString& file, const std::string& bytes)
    {
        std::ofstream(file.toStdString(), std::ios::binary) << bytes;
    }

    QTemporaryDir dir;
};

} // namespace fixture
