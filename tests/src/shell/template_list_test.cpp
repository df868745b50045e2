// Template lists: the index file byte for byte, adding, loading and
// deleting templates, and index files that try to point elsewhere.

#include "golden.h"

#include "shell/paths.h"
#include "shell/settings_file.h"
#include "shell/tagged_stream.h"
#include "shell/template_list.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace shell;

namespace {

// A filter template list whose "current settings" are one string.
class FilterTemplates : public ::testing::Test {
protected:
    FilterTemplates()
        : list(dir.path())
    {
        // The first function saves the current settings into a template's file; the second
        // replaces the settings only when the read succeeds and reports whether it did.
        list.setContent([this](const QString& path) { return writeWholeFile(path, settings); },
                        [this](const QString& path) {
                            const auto read = readWholeFile(path);
                            if (read)
                                settings = *read;
                            return read.has_value();
                        });
    }

    QString path(const QString& name) const { return joinPath(dir.path(), name); }
    QStringList filesInHome() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir dir;
    QByteArray settings = "filter A";
    TFilterTemplateList list;
};

// This builds an index in the same layout that saveIndex writes: a list of name and file-name
// string pairs, so tests can hand loadIndex any entries they like.
QByteArray indexOf(const std::vector<TTemplate>& items)
{
    TaggedWriter out;
    out.listBegin();
    for (const TTemplate& item : items) {
        out.string(item.name);
        out.string(item.fileName);
    }
    out.listEnd();
    return out.data();
}

} // namespace

TEST_F(FilterTemplates, IndexMatchesTheGoldenFileWithALongFormName)
{
    const QByteArray golden = readGolden(QStringLiteral("filters.tml.hex"));
    ASSERT_TRUE(writeWholeFile(path(QStringLiteral("filters.tml")), golden));
    list.loadIndex();
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.at(0), (TTemplate{QStringLiteral("Germany"), QStringLiteral("tml1.flt")}));
    // The second name is 10 + 290 = 300 characters, so it needs the long string form, and saving
    // again must still reproduce the golden bytes exactly.
    EXPECT_EQ(list.at(1).name, QStringLiteral("Long name ") + QString(290, QLatin1Char('y')));
    EXPECT_EQ(list.at(1).fileName, QStringLiteral("tml2.flt"));

    ASSERT_TRUE(list.saveIndex(path(QStringLiteral("again.tml"))));
    QFile again(path(QStringLiteral("again.tml")));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), golden);
}

TEST_F(FilterTemplates, AddingSavesTheSettingsUnderTheFirstFreeName)
{
    // Names are compared case-sensitively, and each template is saved as tml<n>.flt with the
    // lowest free n.
    EXPECT_TRUE(list.add(QStringLiteral("Germany")));
    settings = "filter B";
    EXPECT_TRUE(list.add(QStringLiteral("germany"))); // differs in case only
    EXPECT_FALSE(list.add(QStringLiteral("Germany")));
    EXPECT_EQ(list.names(), (QStringList{QStringLiteral("Germany"), QStringLiteral("germany")}));
    EXPECT_EQ(filesInHome(), (QStringList{QStringLiteral("tml1.flt"), QStringLiteral("tml2.flt")}));

    // Deleting the first frees its number for the next template.
    list.remove(0);
    // Indexes outside the list are ignored and delete nothing.
    list.remove(5);
    list.remove(-1);
    EXPECT_EQ(filesInHome(), QStringList{QStringLiteral("tml2.flt")});
    EXPECT_TRUE(list.add(QStringLiteral("France")));
    // France is appended at index 1 but reuses the file number freed by the deletion.
    EXPECT_EQ(list.at(1).fileName, QStringLiteral("tml1.flt"));

    settings.clear();
    EXPECT_TRUE(list.load(QStringLiteral("germany")));
    EXPECT_EQ(settings, QByteArray("filter B"));
    EXPECT_FALSE(list.load(QStringLiteral("Spain")));
    EXPECT_EQ(list.find(QStringLiteral("France")), 1);
    EXPECT_EQ(list.find(QStringLiteral("france")), -1);
}

TEST_F(FilterTemplates, ANameOf300CharactersIsStoredAs255)
{
    // Adding cuts the name to 255 characters, so a second name that cuts to the same text counts
    // as a duplicate, and the index stores the name in the short form.
    ASSERT_TRUE(list.add(QString(300, QLatin1Char('n'))));
    EXPECT_EQ(list.at(0).name, QString(255, QLatin1Char('n')));
    EXPECT_FALSE(list.add(QString(280, QLatin1Char('n')))); // the same name once cut
    ASSERT_TRUE(list.saveIndex());
    const auto index = readWholeFile(path(QStringLiteral("filters.tml")));
    ASSERT_TRUE(index);
    EXPECT_EQ(index->left(3).toHex(), QByteArray("0106ff")); // short form, 255 bytes
}

TEST_F(FilterTemplates, WithAll32000NamesInUseAddingFailsWithoutWritingAFile)
{
    std::vector<TTemplate> items;
    for (int n = 1; n <= TTemplateList::maxFileNumber; ++n)
        items.push_back({QStringLiteral("T%1").arg(n), QStringLiteral("tml%1.flt").arg(n)});
    ASSERT_TRUE(writeWholeFile(path(QStringLiteral("filters.tml")), indexOf(items)));
    list.loadIndex();
    ASSERT_EQ(list.count(), TTemplateList::maxFileNumber);
    // With every file number from 1 to maxFileNumber taken, no file name is left, so adding fails
    // before anything is written.
    EXPECT_FALSE(list.add(QStringLiteral("One more")));
    EXPECT_EQ(list.count(), TTemplateList::maxFileNumber);
    EXPECT_EQ(filesInHome(), QStringList{QStringLiteral("filters.tml")});
}

TEST_F(FilterTemplates, AFailedSaveAddsNothing)
{
    list.setContent([](const QString&) { return false; }, [](const QString&) { return false; });
    // When saving the content fails, the template is not added to the list.
    EXPECT_FALSE(list.add(QStringLiteral("Germany")));
    EXPECT_EQ(list.count(), 0);
}

TEST_F(FilterTemplates, IndexEntriesNamingOtherFilesAreIgnored)
{
    // A file outside the home directory that a crafted index aims at.
    QTemporaryDir outside;
    const QString victim = joinPath(outside.path(), QStringLiteral("tml1.flt"));
    ASSERT_TRUE(writeWholeFile(victim, "keep me"));
    ASSERT_TRUE(writeWholeFile(path(QStringLiteral("other.txt")), "keep me too"));

    // Only a bare tml<n>.flt name in the home directory is accepted; absolute paths, parent
    // references, other names, other extensions and tml123456.flt are all dropped at load.
    const std::vector<TTemplate> crafted{
        {QStringLiteral("absolute"), victim},
        {QStringLiteral("parent"), QStringLiteral("../tml1.flt")},
        {QStringLiteral("other file"), QStringLiteral("other.txt")},
        {QStringLiteral("wrong extension"), QStringLiteral("tml3.hdr")},
        {QStringLiteral("too long"), QStringLiteral("tml123456.flt")},
        {QStringLiteral("fine"), QStringLiteral("tml7.flt")},
    };
    ASSERT_TRUE(writeWholeFile(path(QStringLiteral("filters.tml")), indexOf(crafted)));
    list.loadIndex();
    ASSERT_EQ(list.names(), QStringList{QStringLiteral("fine")});
    // Removing a template deletes its file, so a crafted entry left in the list could have deleted
    // the files outside; both must survive.
    list.remove(0);
    EXPECT_TRUE(QFile::exists(victim));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("other.txt"))));
}

TEST_F(FilterTemplates, ADamagedIndexKeepsWhatWasReadBeforeTheDamage)
{
    QByteArray data = indexOf({{QStringLiteral("one"), QStringLiteral("tml1.flt")},
                               {QStringLiteral("two"), QStringLiteral("tml2.flt")}});
    // Removing 5 bytes cuts inside the second file name, so only the first pair was read whole.
    data.chop(5); // inside the second file name
    ASSERT_TRUE(writeWholeFile(path(QStringLiteral("filters.tml")), data));
    list.add(QStringLiteral("stale"));
    list.loadIndex();
    // Loading replaces the list, so "stale" is gone, and the entries read before the damage are
    // kept; a missing index then leaves the list empty.
    EXPECT_EQ(list.names(), QStringList{QStringLiteral("one")});
    list.loadIndex(path(QStringLiteral("missing.tml")));
    EXPECT_EQ(list.count(), 0);
}

TEST(LabelTemplates, SaveAndLoadTheLabelList)
{
    QTemporaryDir dir;
    QStringList labels;
    for (int i = 0; i < 17; ++i)
        labels << QStringLiteral("Label %1").arg(i);
    // This list saves and loads the caller's own labels: loading writes the saved labels back into
    // that same list, undoing the change made at index 3.
    TLabelTemplateList list(labels, dir.path());
    EXPECT_EQ(list.extension(), QStringLiteral(".lab"));
    EXPECT_EQ(list.indexFileName(), QStringLiteral("labels.tml"));
    ASSERT_TRUE(list.add(QStringLiteral("Mine")));

    const QStringList saved = labels;
    labels[3] = QStringLiteral("Changed");
    ASSERT_TRUE(list.load(QStringLiteral("Mine")));
    EXPECT_EQ(labels, saved);

    THeaderTemplateList headers(dir.path());
    EXPECT_EQ(headers.extension(), QStringLiteral(".hdr"));
    EXPECT_EQ(headers.indexFileName(), QStringLiteral("headers.tml"));
    // No content functions are handed to the header list, so adding fails.
    EXPECT_FALSE(headers.add(QStringLiteral("no content handed over")));
}
