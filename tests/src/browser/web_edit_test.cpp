// The web address field: its hints, its menu, sending its address and
// taking the browser's.
#include <browser/web_edit.h>

#include <platform/fakes.h>

#include <QMenu>
#include <QSignalSpy>
#include "qt_print.h"

#include <gtest/gtest.h>

using browser::TWebEdit;

namespace {

// An Internet Explorer window whose address box shows `address`.
platform::WindowId explorerWith(platform::FakeWindowSystem& windows, const QString& address)
{
    // Each window is parented to the one before, giving frame, toolbar, GWC, combo box and edit;
    // the send check below expects the action to name the id of this innermost Edit window.
    const auto frame = windows.addWindow(QStringLiteral("IExplorer_Frame"), QStringLiteral("Page"));
    const auto tbar = windows.addWindow(QStringLiteral("IExplorer_TBar"), {}, frame);
    const auto gwc = windows.addWindow(QStringLiteral("IExplorer_GWC"), {}, tbar);
    const auto combo = windows.addWindow(QStringLiteral("ComboBox"), {}, gwc);
    return windows.addWindow(QStringLiteral("Edit"), address, combo);
}

} // namespace

TEST(WebEdit, HintsMenuAndCommands)
{
    platform::FakeServices fake;
    const platform::WindowId box = explorerWith(fake.windows, QStringLiteral("http://shown.example/"));
    TWebEdit edit;
    EXPECT_FALSE(edit.autoSelect());
    EXPECT_EQ(edit.buttonHint(), QStringLiteral("Click here to Send this Address to your Web Browser"));
    EXPECT_EQ(edit.toolTip(), QStringLiteral("Internet Address Field - see Help on how to use it with your Web Browser"));
    QStringList captions;
    // Separators are recorded as "-", so the expected list fixes both the captions and where the
    // separators fall; the indexes 1, 9, 10 and 12 used below depend on this order.
    for (QAction* item : edit.menu()->actions())
        captions << (item->isSeparator() ? QStringLiteral("-") : item->text());
    EXPECT_EQ(captions, QStringList({"Send Address To Web Browser", "Get Address From Web Browser", "-", "&Undo", "Cu&t",
                                     "&Copy", "&Paste", "Delete", "-", "Set Font...", "Set Color...", "-", "&Help"}));

    // The button sends nothing while the field is empty, then the address
    // with "http://" in front.
    edit.button()->click();
    // With empty text the click records no action at all in the fake window system.
    EXPECT_TRUE(fake.windows.actions.isEmpty());
    edit.setText(QStringLiteral("www.example.org"));
    edit.button()->click();
    EXPECT_TRUE(fake.windows.actions.contains(QStringLiteral("send %1 SetText http://www.example.org").arg(box)));

    // The browser shows the address sent now.
    edit.clear();
    // Index 1 is "Get Address From Web Browser"; the field reads back the text the send above
    // wrote into the fake box, prefix included.
    edit.menu()->actions()[1]->trigger();
    EXPECT_EQ(edit.text(), QStringLiteral("http://www.example.org"));

    // QSignalSpy can store the signals' QMenu* argument only once that type is registered as a
    // metatype.
    qRegisterMetaType<QMenu*>();
    QSignalSpy font(&edit, &TWebEdit::OnSetFont);
    QSignalSpy color(&edit, &TWebEdit::OnSetColor);
    // Indexes 9 and 10 are "Set Font..." and "Set Color..." in the caption list above.
    edit.menu()->actions()[9]->trigger();
    edit.menu()->actions()[10]->trigger();
    ASSERT_EQ(font.count(), 1);
    EXPECT_EQ(font.at(0).at(0).value<QMenu*>(), edit.menu());
    EXPECT_EQ(color.count(), 1);
    // Index 12 is "&Help", which opens help topic 36 through the fake help service.
    edit.menu()->actions()[12]->trigger();
    EXPECT_EQ(fake.help.topics, std::vector<int>{36});
}
