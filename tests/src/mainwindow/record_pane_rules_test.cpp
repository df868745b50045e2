// The record pane's rules without a window: commands per state, menu
// captions and where Tab goes.

#include <mainwindow/record_pane_rules.h>

#include <dbase/date.h>

#include <gtest/gtest.h>

using namespace mainwindow::pane;

namespace {

TEST(RecordPaneRules, StatusAndCommandsFollowTheState)
{
    // Each row pairs a pane state with its status text and the five commands it allows. The four
    // rows are a new record, a writable record, a record in use elsewhere and a read-only
    // database.
    struct Row {
        PaneState state;
        const char* status;
        bool fields, undo, paste, remove, copy;
    } rows[] = {
        {{true, false, false, false}, "New Record", true, true, false, true, true},
        {{false, false, false, true}, "Read/Write Access", true, true, true, true, true},
        {{false, false, true, true}, "Read Only Access - Record In Use", false, false, false, false, true},
        {{false, true, false, true}, "Read Only Access", false, false, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.status);
        EXPECT_EQ(statusText(row.state), QLatin1String(row.status));
        const PaneCommands commands = paneCommands(row.state);
        EXPECT_EQ(commands.fields, row.fields);
        EXPECT_EQ(commands.undo, row.undo);
        EXPECT_EQ(commands.paste, row.paste);
        EXPECT_EQ(commands.deleteRecord, row.remove);
        EXPECT_EQ(commands.copy, row.copy);
    }
}

TEST(RecordPaneRules, CaptionsShowEachKindAndAreCutAtFiftyBytes)
{
    store::RecordValues values;
    values.fields.push_back({store::FieldKind::Text, std::string(60, 'x')});
    // 24 one-byte letters, two two-byte characters and 30 more letters make 58 bytes. Cutting at
    // 50 keeps 24 + 4 + 22 bytes and splits no character.
    values.fields.push_back({store::FieldKind::Text, std::string(24, 'x') + "\xc3\xa4\xc3\xa4" + std::string(30, 'y')});
    store::FieldValue memo{store::FieldKind::Memo};
    memo.lines = {"first line", "second"};
    values.fields.push_back(memo);
    store::FieldValue date{store::FieldKind::Date};
    // A date is a day count held as a double. The two date fields are shown in the two formats
    // passed below: day-month-year with '.' as separator, and year only.
    date.date = double(dbase::daysFromCivil({1998, 12, 31}));
    values.fields.push_back(date);
    values.fields.push_back(date);
    // The first picture field has no bytes and the second holds some, which gives the captions
    // Empty and Not Empty.
    store::FieldValue picture{store::FieldKind::Picture};
    values.fields.push_back(picture);
    picture.picture = "GIF89a";
    values.fields.push_back(picture);

    const QStringList captions =
        fieldCaptions(values, {shell::DateFormat::DayMonthYear, shell::DateFormat::YearOnly}, u'.');
    ASSERT_EQ(captions.size(), 7);
    EXPECT_EQ(captions[0], QString(50, u'x'));
    EXPECT_EQ(captions[1].toUtf8().size(), 50); // "ää" kept whole
    EXPECT_EQ(captions[2], "first line");
    EXPECT_EQ(captions[3], "31.12.1998");
    EXPECT_EQ(captions[4], "1998");
    EXPECT_EQ(captions[5], "<PICTURE> - Empty");
    EXPECT_EQ(captions[6], "<PICTURE> - Not Empty");
}

TEST(RecordPaneRules, TabGoesToTheNextTabStopAndWraps)
{
    // Fields 0 to 4; field 2 takes no Tab.
    const std::vector<bool> stops{true, true, false, true, true};
    // From field 1 forward, field 2 takes no Tab, so 3 is next. Forward from 4 wraps to 0,
    // backward from 0 wraps to 4, and backward from 3 skips 2 and lands on 1.
    EXPECT_EQ(nextTabField(stops, 1, false), 3);
    EXPECT_EQ(nextTabField(stops, 4, false), 0);
    EXPECT_EQ(nextTabField(stops, 0, true), 4);
    EXPECT_EQ(nextTabField(stops, 3, true), 1);
    // The only tab stop is the current field itself, so there is nowhere to go and the result is
    // nullopt.
    EXPECT_EQ(nextTabField({false, true, false}, 1, false), std::nullopt);
}

} // namespace
