// Find's walk without a window: matches in several fields, both
// directions, and a last match deleted meanwhile.

#include "search_fixture.h"

#include "search/find_walk.h"

using namespace search;
using namespace search_test;

namespace {

// Drives FindWalk, which moves the list from match to match and reports each match's field.
class WalkTests : public SearchFixture {
protected:
    // The list in entry order, without letter ranges.
    void entryOrder()
    {
        // With no index the list runs in record-number order, and first() starts at its beginning.
        list().setIndex({});
        list().first();
    }

    // Starts a new walk in one direction and records the record number and field of each Found
    // step. It stops at the first other result.
    std::vector<std::pair<std::uint32_t, int>> walkAll(FindWalk& walk, bool forward)
    {
        std::vector<std::pair<std::uint32_t, int>> matches;
        walk.startNew(forward);
        while (walk.walk(forward, {}) == WalkResult::Found)
            matches.emplace_back(list().recNo(), walk.currentField());
        return matches;
    }
};

TEST_F(WalkTests, AllFieldsMeetARecordOnceForEveryFieldThatMatches)
{
    // The first record matches in three fields, the second in none, and the third only in Address.
    const std::uint32_t first = add({{Title, "Blue"}, {Keywords, "blue sky"}, {Notes, "BLUE"}});
    add({{Title, "Red"}});
    const std::uint32_t third = add({{Address, "http://blue.example"}});
    entryOrder();
    FieldSearch search(list().fields());
    search.setText(QStringLiteral("blue"));
    FindWalk walk(list(), search);

    // Going forward, a record's matches come in column order. Going backward, both records and
    // fields come reversed. After the forward walk, found() is false.
    const std::vector<std::pair<std::uint32_t, int>> forward {{first, Title}, {first, Keywords}, {first, Notes}, {third, Address}};
    EXPECT_EQ(walkAll(walk, true), forward);
    EXPECT_FALSE(walk.found());
    const std::vector<std::pair<std::uint32_t, int>> backward {{third, Address}, {first, Notes}, {first, Keywords}, {first, Title}};
    EXPECT_EQ(walkAll(walk, false), backward);

    // One field: each record once, and the position counts the records.
    walk.setField(Notes);
    walk.startNew(true);
    ASSERT_EQ(walk.walk(true, {}), WalkResult::Found);
    EXPECT_EQ(walk.recordPosition(), 0);
    ASSERT_TRUE(walk.memoMatch());
    EXPECT_EQ(*walk.memoMatch(), (MemoMatch {0, 4}));
    // The other records' Notes are empty, so the next step finds nothing.
    EXPECT_EQ(walk.walk(true, {}), WalkResult::NotFound);
}

TEST_F(WalkTests, FindNextAfterItsMatchWasDeletedGoesOnFromTheRecordThatFollowed)
{
    add({{Title, "one"}});
    // "one" sits at position 0, so this record is at position 1.
    const std::uint32_t gone = add({{Title, "match one"}});
    const std::uint32_t next = add({{Title, "match two"}});
    const std::uint32_t last = add({{Title, "match three"}});
    entryOrder();
    FieldSearch search(list().fields());
    search.setText(QStringLiteral("match"));
    FindWalk walk(list(), search);
    walk.setField(Title);
    walk.startNew(true);
    ASSERT_EQ(walk.walk(true, {}), WalkResult::Found);
    ASSERT_EQ(list().recNo(), gone);
    EXPECT_EQ(walk.recordPosition(), 1);

    // Once the found record is deleted, the walk goes on from the record that followed it, which
    // now holds position 1.
    list().gotoRecNo(gone);
    list().deleteRecord();
    ASSERT_EQ(walk.walk(true, {}), WalkResult::Found);
    EXPECT_EQ(list().recNo(), next);
    EXPECT_EQ(walk.recordPosition(), 1);

    // Backward from a deleted match: the record before it.
    ASSERT_EQ(walk.walk(true, {}), WalkResult::Found);
    ASSERT_EQ(list().recNo(), last);
    list().gotoRecNo(last);
    list().deleteRecord();
    // After the last match is deleted, walking backward reaches next again.
    ASSERT_EQ(walk.walk(false, {}), WalkResult::Found);
    EXPECT_EQ(list().recNo(), next);
}

TEST_F(WalkTests, StopEndsTheWalkAndRangesAreHandedOverAtTheirEnds)
{
    for (int i = 0; i < 5; ++i)
        add({{Title, "nothing " + std::to_string(i)}});
    entryOrder();
    FieldSearch search(list().fields());
    search.setText(QStringLiteral("missing"));
    FindWalk walk(list(), search);
    int asked = 0;
    WalkHooks hooks;
    // keepGoing returns false on its third call, so the walk ends as Stopped before the five
    // records are done.
    hooks.keepGoing = [&] { return ++asked < 3; };
    walk.startNew(true);
    EXPECT_EQ(walk.walk(true, hooks), WalkResult::Stopped);

    // The host hands over the same range twice more, then none.
    int ranges = 0;
    hooks.keepGoing = {};
    // rangeEnd returns false twice, then true, so it is called three times. With no match
    // anywhere, the walk ends NotFound.
    hooks.rangeEnd = [&](bool) { return ++ranges > 2; };
    walk.startNew(true);
    EXPECT_EQ(walk.walk(true, hooks), WalkResult::NotFound);
    EXPECT_EQ(ranges, 3);
}

} // namespace
