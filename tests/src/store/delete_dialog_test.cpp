/*
 * Tests the delete confirmation dialog. It is confirmed only when exactly "YES" is typed and OK is
 * pressed, and it shows the caption and question it is given next to two fixed labels.
 */
#include "store/delete_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(DeleteDialog, OnlyTheExactWordYesConfirms)
{
    struct Case {
        const char* typed;
        bool pressOk;
        bool confirmed;
    };
    // The check is exact and case-sensitive: lowercase and a trailing space fail, and Cancel fails
    // even after "YES".
    for (const Case& c : {Case{"YES", true, true}, Case{"yes", true, false}, Case{"YES ", true, false},
                          Case{"", true, false}, Case{"YES", false, false}}) {
        store::TDeleteDlg1 dialog;
        dialog.open();
        QTest::keyClicks(dialog.findChild<QLineEdit*>("Edit1"), c.typed);
        QTest::mouseClick(dialog.findChild<QPushButton*>(c.pressOk ? "OKBtn" : "CancelBtn"), Qt::LeftButton);
        EXPECT_EQ(dialog.confirmed(), c.confirmed) << c.typed << " " << c.pressOk;
    }
}

TEST(DeleteDialog, ShowsTheCommandsTexts)
{
    store::DeleteDlgTexts texts;
    texts.caption = "Confirm";
    texts.question = "If you want to Delete the Database please";
    store::TDeleteDlg1 dialog(texts);
    EXPECT_EQ(dialog.windowTitle(), "Confirm");
    EXPECT_EQ(dialog.findChild<QLabel*>("Label1")->text(), texts.question);
    EXPECT_EQ(dialog.findChild<QLabel*>("Label2")->text(), "type in 'YES':");
    EXPECT_EQ(dialog.findChild<QLabel*>("Label3")->text(), "WARNING! Record Deletion cannot be Undone!");
}

} // namespace
