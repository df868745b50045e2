// filter.dat and filter templates: the golden files read and written again
// byte for byte, and what a read does to the current filter.

#include "../shell/golden.h"

#include "filter/filter_file.h"
#include "filter/filter_store.h"

#include <dbase/template_tables.h>
#include <shell/settings_file.h>
#include <shell/template_list.h>

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace filter;

namespace {

class FilterFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // The layout is set before any read, so the conditions read from a file are laid against
        // the record table's columns.
        filter.setLayout(dbase::recordTableSchema());
    }

    // Joins the temporary directory and a file name; nothing is created on disk.
    QString path(const char* name) const { return home.path() + "/" + QLatin1String(name); }

    QTemporaryDir home;
    TFilterList filter;
};

TEST_F(FilterFiles, GoldenFilterReadsAndWritesTheSameBytes)
{
    const QByteArray golden = readGolden(QStringLiteral("filter.dat.hex"));
    ASSERT_TRUE(shell::writeWholeFile(path("filter.dat"), golden));
    // The read fills the fixture's filter list, which starts with no conditions.
    ASSERT_TRUE(readFilterFile(path("filter.dat"), filter));

    // The golden file holds three conditions: a OneOf on field 4 whose list keeps its stored case,
    // a 300-character value that is not numeric, and an empty condition on a date field.
    ASSERT_EQ(filter.count(), 3);
    const TFilter& oneOf = filter.at(0);
    EXPECT_EQ(oneOf.fieldPosition, 4);
    EXPECT_EQ(oneOf.op, OneOf);
    EXPECT_FALSE(oneOf.empty);
    EXPECT_EQ(oneOf.values, (QStringList {"News", "travel", "Bücher"}));
    EXPECT_EQ(filter.at(1).value1.size(), 300);
    EXPECT_TRUE(filter.at(1).numeric() == false);
    EXPECT_TRUE(filter.at(2).empty);
    EXPECT_EQ(filter.at(2).fieldType, DateField);

    // Writing back what was just read must give the golden bytes unchanged, so nothing the writer
    // needs is lost on reading.
    ASSERT_TRUE(writeFilterFile(path("again.dat"), filter));
    EXPECT_EQ(shell::readWholeFile(path("again.dat")), golden);
}

TEST_F(FilterFiles, TemplateAndItsIndexReadAndWriteTheSameBytes)
{
    const QByteArray flt = readGolden(QStringLiteral("tml1.flt.hex"));
    const QByteArray index = readGolden(QStringLiteral("filters.tml.hex"));
    ASSERT_TRUE(shell::writeWholeFile(path("tml1.flt"), flt));
    ASSERT_TRUE(shell::writeWholeFile(path("filters.tml"), index));
    // The template list works in the temporary directory. Once connected, loading a template
    // replaces the conditions in filter, as the checks after load show.
    shell::TFilterTemplateList templates(home.path());
    connectFilterTemplates(templates, filter);
    // loadIndex reads filters.tml, whose single name must come back.
    templates.loadIndex();
    ASSERT_EQ(templates.names(), QStringList {"Titles A to M"});

    ASSERT_TRUE(templates.load(QStringLiteral("Titles A to M")));
    ASSERT_EQ(filter.count(), 1);
    EXPECT_EQ(filter.at(0).op, Between);
    EXPECT_EQ(filter.at(0).value2, "M");

    // Saved again under another name: the same bytes in the next file.
    ASSERT_TRUE(templates.add(QStringLiteral("Copy")));
    EXPECT_EQ(shell::readWholeFile(path("tml2.flt")), flt);
    // Removing the entry at index 1 must leave the list as it was loaded, since saveIndex is then
    // expected to write the golden index bytes again.
    templates.remove(1);
    ASSERT_TRUE(templates.saveIndex());
    EXPECT_EQ(shell::readWholeFile(path("filters.tml")), index);
}

TEST_F(FilterFiles, AFailedReadLeavesTheFilterAsItWas)
{
    const int index = filter.addField(2);
    filter.setCondition(index, "kept", "", TextField, Equal, {});
    const std::vector<TFilter> before = filter.conditions();
    QByteArray damaged = readGolden(QStringLiteral("filter.dat.hex"));
    // Dropping the last byte truncates the file, so the read below must fail.
    damaged.chop(1);
    ASSERT_TRUE(shell::writeWholeFile(path("damaged.dat"), damaged));
    EXPECT_FALSE(readFilterFile(path("damaged.dat"), filter));
    // A file that does not exist fails in the same way.
    EXPECT_FALSE(readFilterFile(path("missing.dat"), filter));
    ASSERT_EQ(filter.count(), 1);
    // The condition is compared with the copy taken before both failed reads.
    EXPECT_TRUE(filter.at(0).sameAs(before.front()));

    shell::TFilterTemplateList templates(home.path());
    connectFilterTemplates(templates, filter);
    // A name that is not in the index fails as well and leaves filter untouched.
    EXPECT_FALSE(templates.load(QStringLiteral("no such template")));
    EXPECT_TRUE(filter.at(0).sameAs(before.front()));
}

TEST_F(FilterFiles, ValuesAreUpperCasedWhenReadAndListsStayAsTyped)
{
    // The condition is built directly and encoded with encodeFilter, not set through setCondition,
    // so the lower-case value1 reaches the file as written and is upper-cased only when read.
    TFilter lower(2, TextField);
    lower.empty = false;
    lower.value1 = "abc";
    lower.values = {"mixed Case"};
    ASSERT_TRUE(shell::writeWholeFile(path("lower.dat"), encodeFilter({lower})));
    ASSERT_TRUE(readFilterFile(path("lower.dat"), filter));
    EXPECT_EQ(filter.at(0).value1, "ABC");
    EXPECT_EQ(filter.at(0).values, QStringList {"mixed Case"});
}

} // namespace
