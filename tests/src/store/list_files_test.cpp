// The lookup lists on disk: how a list is made, what is appended and what
// is not, filling from a database, lists that another copy of the program
// holds or writes to, and lists of another layout.

#include "list_fixture.h"

#include <dbase/errors.h>
#include <dbase/template_tables.h>

#include <QFileDevice>

namespace {

using store::ListFile;

// Index tags of the table at path, opened in the default mode.
std::vector<dbase::TagDef> tagsOf(const QString& path)
{
    dbase::Table table;
    table.open(path.toStdString());
    return table.indexTags();
}

class ListFilesTest : public ListFixture {};

TEST_F(ListFilesTest, TemplateAndNewListsCarryTheTag)
{
    // A template installed before the tag existed gets it.
    QTemporaryDir old;
    // Tables created directly by createTemplateTables carry no tag; installing over them must add
    // one.
    dbase::createTemplateTables(old.path().toStdString());
    ASSERT_TRUE(tagsOf(old.path() + "/list.dbf").empty());
    ASSERT_TRUE(store::installTemplateTables(old.path()));
    for (const QString& templateDir : {programDir, old.path()}) {
        // Both template directories end with the single tag IDX on UPPER(ITEM), so entry keys
        // compare without case.
        const std::vector<dbase::TagDef> tags = tagsOf(templateDir + "/list.dbf");
        ASSERT_EQ(tags.size(), 1u);
        EXPECT_EQ(tags[0].name, "IDX");
        EXPECT_EQ(tags[0].expression, "UPPER(ITEM)");
    }

    const ListFile list(dir, "list3.dbf");
    EXPECT_FALSE(list.exists());
    // Making the list from the program's template also writes its .mdx index next to it.
    list.createIfMissing(programDir);
    EXPECT_TRUE(QFile::exists(dir + "/list3.mdx"));
    // Checked by the command-line tool, as a user would.
    EXPECT_TRUE(nkdb({"tags", listPath("list3.dbf")}).startsWith("IDX\tUPPER(ITEM)\texpression\t40\t0"));
    nkdb({"verify", listPath("list3.dbf")});

    // An existing list is left alone.
    makeList({"Kept"}, "list3.dbf");
    // createIfMissing leaves an existing list and its entries as they are.
    list.createIfMissing(programDir);
    EXPECT_EQ(list.entries(), QStringList{"Kept"});
}

TEST_F(ListFilesTest, CreationFailsWhereTheDirectoryCannotBeWritten)
{
    // A missing parent directory makes creation throw and leaves no list file.
    const ListFile list(root.path() + "/missing/dir", "list1.dbf");
    EXPECT_ANY_THROW(list.createIfMissing(programDir));
    EXPECT_FALSE(list.exists());
}

TEST_F(ListFilesTest, AnEntryIsAppendedOnlyWhenItsKeyIsNew)
{
    makeList({"Book", "News"});
    const ListFile list(dir, "list1.dbf");
    struct Case {
        const char* text;
        bool appended;
    };
    // Keys compare in upper case after trailing spaces are dropped. "Books" is new, "books"
    // repeats it and "BOOK" repeats "Book". Blank text is refused, leading spaces are kept, and CR
    // LF becomes one space, as readBack shows.
    const Case cases[] = {
        {"Books", true},  {"books", false}, {"BOOK", false}, {"", false},   {"   ", false},
        {"News  ", false}, // trailing spaces are not kept
        {"  Pad", true},  // leading ones are
        {"Two\r\nlines", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.add(QString::fromUtf8(c.text)), c.appended) << c.text;
    EXPECT_EQ(readBack(), (QStringList{"Book", "News", "Books", "  Pad", "Two lines"}));

    // Cut to the column's 40 bytes at a character boundary.
    const QString longText = QString(39, u'x') + QStringLiteral("é");
    EXPECT_TRUE(list.add(longText));
    EXPECT_EQ(list.entries().last(), QString(39, u'x'));
    nkdb({"verify", listPath()});
}

TEST_F(ListFilesTest, AnEntryAnotherProcessAddedIsNotAppendedAgain)
{
    makeList({"Book"});
    // nkdb appends "News" from another process; the key check still sees it, so "news" is not
    // appended.
    nkdb({"load", listPath()}, "ITEM\nNews\n");
    EXPECT_FALSE(ListFile(dir, "list1.dbf").add("news"));
    EXPECT_EQ(readBack(), (QStringList{"Book", "News"}));
}

TEST_F(ListFilesTest, RowsComeInIndexOrderAndChangeInPlace)
{
    // rows() follows the UPPER(ITEM) tag, so "apple", "Book", "news", "Zoo" sort without case,
    // unlike file order.
    makeList({"news", "Book", "apple", "Zoo"});
    const ListFile list(dir, "list1.dbf");
    std::vector<store::ListRow> rows = list.rows();
    QStringList texts;
    for (const store::ListRow& row : rows)
        texts.append(row.text);
    EXPECT_EQ(texts, (QStringList{"apple", "Book", "news", "Zoo"}));

    // A change to blank text is refused. readBack lists in file order and skips the removed
    // "apple", so "News" stays first.
    EXPECT_TRUE(list.change(rows[2].recno, "News"));
    EXPECT_FALSE(list.change(rows[2].recno, "  "));
    list.remove(rows[0].recno);
    EXPECT_EQ(readBack(), (QStringList{"News", "Book", "Zoo"}));
    nkdb({"verify", listPath()});
}

TEST_F(ListFilesTest, FillingAddsEachNewValueOnce)
{
    makeList({"a"});
    const ListFile list(dir, "list1.dbf");
    // "A" twice and "b" repeat existing keys and "" is skipped, so only "B" and "C" are added and
    // counted.
    EXPECT_EQ(list.addAll({"A", "", "A", "B", "b", "C"}), 2u);
    EXPECT_EQ(readBack(), (QStringList{"a", "B", "C"}));

    // Past one batch of appends.
    std::vector<std::string> many;
    // 2500 values with i % 2100 give 2100 distinct keys, each appended once.
    for (int i = 0; i < 2500; ++i)
        many.push_back("Item " + std::to_string(i % 2100));
    EXPECT_EQ(list.addAll(many), 2100u);
    nkdb({"verify", listPath()});
}

TEST_F(ListFilesTest, DistinctValuesOfEachColumnInOneScan)
{
    const QString data = dir + "/data.dbf";
    dbase::Table::create(data.toStdString(), dbase::recordTableSchema());
    dbase::Table table;
    table.open(data.toStdString());
    const std::vector<std::pair<std::string, std::string>> records = {{"A", "x"}, {"", "y"}, {"A", "x"}, {"B", ""}};
    for (const auto& [categ1, type] : records) {
        table.append();
        table.setString(4, categ1);
        table.setString(8, type);
        table.post();
    }
    table.close();
    // Empty strings and repeats are left out of each column's values, and column 99, outside the
    // layout, yields an empty list.
    const auto values = store::distinctColumnValues(data, {4, 8, 99});
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0], (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(values[1], (std::vector<std::string>{"x", "y"}));
    EXPECT_TRUE(values[2].empty());
    // A missing table throws FileMissing instead of returning empty lists.
    EXPECT_THROW(store::distinctColumnValues(dir + "/none.dbf", {4}), dbase::FileMissing);
}

TEST_F(ListFilesTest, AListHeldByAnotherProcessIsNotWritten)
{
    makeList({"Book"});
    const QByteArray before = readAll(listPath());
    {
        // While nkdb holds the table exclusively, reads and writes all throw TableInUse, and the
        // bytes stay unchanged afterward.
        const auto holder = holdExclusively(listPath());
        const ListFile list(dir, "list1.dbf");
        EXPECT_THROW(list.entries(), dbase::TableInUse);
        EXPECT_THROW(list.add("News"), dbase::TableInUse);
        EXPECT_THROW(list.addAll({"News"}), dbase::TableInUse);
    }
    EXPECT_EQ(readAll(listPath()), before);
}

TEST_F(ListFilesTest, AMissingOrWrongTagIsRebuiltOnlyWithExclusiveUse)
{
    makeList({"Book", "News"});
    const QString index = dir + "/list1.mdx";
    const ListFile list(dir, "list1.dbf");

    // Shared with another handle: the tag stays missing, keys are found by
    // a scan.
    ASSERT_TRUE(QFile::remove(index));
    {
        dbase::Table other;
        other.open(listPath().toStdString());
        // With the index gone and another handle open, the tag cannot be rebuilt, yet a scan still
        // finds "Book" for "book" and appends "Zoo".
        EXPECT_FALSE(list.add("book"));
        EXPECT_TRUE(list.add("Zoo"));
        EXPECT_FALSE(QFile::exists(index));
    }
    // Alone: rebuilt on the next use.
    EXPECT_EQ(list.entries(), (QStringList{"Book", "News", "Zoo"}));
    EXPECT_EQ(tagsOf(listPath()).at(0).expression, "UPPER(ITEM)");

    // A tag "IDX" of another expression is replaced.
    {
        // A case-sensitive IDX tag on ITEM would miss "zoo"; add() still rejects it as a duplicate
        // and replaces the tag with UPPER(ITEM).
        dbase::Table table;
        table.open(listPath().toStdString(), dbase::OpenMode::Exclusive);
        table.deleteIndex("IDX");
        table.addIndex("IDX", "ITEM");
    }
    EXPECT_FALSE(list.add("zoo"));
    const std::vector<dbase::TagDef> tags = tagsOf(listPath());
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].expression, "UPPER(ITEM)");
    nkdb({"verify", listPath()});
}

TEST_F(ListFilesTest, AFileOfAnotherLayoutIsReadButNeverWritten)
{
    struct Layout {
        const char* name;
        dbase::Schema schema;
        QStringList entries;
    };
    // Lists that differ from the template: a 20-byte ITEM, a field not called ITEM, and a numeric
    // first field. The first two read their entry, and the numeric one reads none.
    const std::vector<Layout> layouts = {
        {"narrow", {dbase::characterField("ITEM", 20)}, {"Book"}},
        {"renamed", {dbase::characterField("ENTRY", 40)}, {"Book"}},
        {"numeric", {dbase::numericField("ITEM", 10, 0), dbase::characterField("NAME", 40)}, {}},
    };
    for (const Layout& layout : layouts) {
        const QString path = dir + "/" + layout.name + ".dbf";
        dbase::Table::create(path.toStdString(), layout.schema);
        {
            dbase::Table table;
            table.open(path.toStdString());
            table.append();
            // The numeric layout gets "7" in its first field, since "Book" is not a number.
            table.setString(0, layout.entries.isEmpty() ? "7" : "Book");
            table.post();
        }
        const QByteArray before = readAll(path);
        const ListFile list(dir, QString::fromLatin1(layout.name) + ".dbf");
        EXPECT_EQ(list.entries(), layout.entries) << layout.name;
        // Writes to a list of another layout throw UsageError, leave its bytes as they were, and
        // create no index.
        EXPECT_THROW(list.add("News"), dbase::UsageError) << layout.name;
        EXPECT_THROW(list.addAll({"News"}), dbase::UsageError) << layout.name;
        EXPECT_EQ(readAll(path), before) << layout.name;
        EXPECT_FALSE(QFile::exists(dir + "/" + layout.name + ".mdx")) << layout.name;
    }
}

TEST_F(ListFilesTest, BytesThatAreNotUtf8ReadAsWindows1252AndNamesIgnoreCase)
{
    // 0xE9 and 0x80 are not valid UTF-8 and read as Windows-1252, while the UTF-8 bytes for 'ß'
    // read as UTF-8; the list is stored as "LIST2.DBF" but found as "list2.dbf".
    makeList({"Caf\xe9", "\x80uro", "Stra\xc3\x9f" "e"}, "LIST2.DBF");
    EXPECT_EQ(ListFile(dir, "list2.dbf").entries(), (QStringList{"Café", "€uro", "Straße"}));
}

} // namespace
