// The main window's blocks, menus and speed bars.
#include "mainwindow/main_window.h"
#include "mainwindow/book_view.h"
#include "mainwindow/button_command.h"
#include "mainwindow/column_header.h"

#include "mainwindow/record_buttons.h"
#include "mainwindow/main_window_design.h"
#include "mainwindow/layout_rules.h"

#include <editors/button_edit.h>
#include <platform/services.h>

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <utility>

using namespace mainwindow;
using namespace mainwindow::design;


namespace mainwindow::design {

QFont fontOf(const shell::FontSetting& setting)
{
    QFont font(setting.name, setting.pointSize);
    // Each style bit of the setting turns on one font attribute independently.
    font.setBold(setting.style & shell::FontSetting::Bold);
    font.setItalic(setting.style & shell::FontSetting::Italic);
    font.setUnderline(setting.style & shell::FontSetting::Underline);
    font.setStrikeOut(setting.style & shell::FontSetting::StrikeOut);
    return font;
}

shell::FontSetting fontSettingOf(const QFont& font)
{
    shell::FontSetting setting;
    setting.name = font.family();
    // QFont::pointSize is -1 for a font sized in pixels. The setting then keeps its own default
    // point size.
    setting.pointSize = font.pointSize() > 0 ? font.pointSize() : setting.pointSize;
    // The style flags are combined with OR, so a bold italic font stores both bits.
    setting.style = (font.bold() ? shell::FontSetting::Bold : 0) | (font.italic() ? shell::FontSetting::Italic : 0)
                  | (font.underline() ? shell::FontSetting::Underline : 0)
                  | (font.strikeOut() ? shell::FontSetting::StrikeOut : 0);
    return setting;
}

QFrame* newPanel(QWidget* parent, const char* name)
{
    // A raised panel frame; the object name lets findChild and the layout code locate the panel.
    auto* panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    return panel;
}

QPushButton* newButton(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    // Buttons are TNoFocusBitBtn. The object name set here is what findChild looks up elsewhere,
    // for example "B_RCapture".
    auto* button = new TNoFocusBitBtn(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setToolTip(hint);
    return button;
}

QIcon standardIcon(const QWidget* widget, int pixmap)
{
    // The int passed in is cast to QStyle::StandardPixmap, so callers must pass a value of that
    // enum.
    return widget->style()->standardIcon(QStyle::StandardPixmap(pixmap));
}

} // namespace mainwindow::design

// ---------------------------------------------------------------- blocks

void TForm3::buildLeftPage()
{
    Panel1 = newPanel(client_, "Panel1");
    buildSortButton();
    KavrelHeader1 = new TKavrelHeader(Panel1);
    KavrelHeader1->setObjectName(QStringLiteral("KavrelHeader1"));
    KavrelHeader1->setProperty("HelpContext", HeaderHelpTopic);
    // When the settings hold no field labels, the default labels are used.
    KavrelHeader1->layout().setLabels(setup_.fieldLabels.isEmpty() ? defaultFieldLabels() : setup_.fieldLabels);
    KavrelHeader1->setTemplates(setup_.headerTemplates);
    // A header layout is loaded from the home directory's header.dat when a home directory is set.
    // Without one, the default layout is used.
    if (!setup_.homeDir.isEmpty())
        KavrelHeader1->loadFile(setup_.homeDir + QStringLiteral("/header.dat"));
    else
        KavrelHeader1->layout().setDefault();
    connect(KavrelHeader1, &TKavrelHeader::HChange, this, &TForm3::KavrelHeader1HChange);
    connect(KavrelHeader1, &TKavrelHeader::ColumnClick, this, &TForm3::KavrelHeader1ColumnClick);
    // The record buttons of the page go here.
    PageList = new QWidget(Panel1);
    PageList->setObjectName(QStringLiteral("PageList"));

    Panel6 = newPanel(Panel1, "Panel6");
    const struct {
        const char* name;
        const char* caption;
        const char* hint;
        QStyle::StandardPixmap icon;
    } navigation[] = {
        {"B_First", "First", "GoTo First Page [Ctrl+Home]", QStyle::SP_MediaSkipBackward},
        {"B_PgUp", "PgUp", "GoTo Previous Page [Ctrl+PgUp]", QStyle::SP_MediaSeekBackward},
        {"B_PgDn", "PgDn", "GoTo Next Page [Ctrl+PgDn]", QStyle::SP_MediaSeekForward},
        {"B_Last", "Last", "GoTo Last Page [Ctrl+End]", QStyle::SP_MediaSkipForward},
    };
    // The navigation buttons are stored in the order First, PgUp, PgDn, Last. layoutNavigationBar
    // and buildMenus index navigationButtons_ by that order.
    for (const auto& entry : navigation) {
        QPushButton* button = newButton(Panel6, entry.name, QLatin1String(entry.caption), QLatin1String(entry.hint));
        button->setIcon(standardIcon(this, entry.icon));
        // Each button starts at its captioned width. Its "Tag" is unset, which reads as 0, so it
        // counts as a full-width button.
        button->resize(button->sizeHint().width(), SpeedButtonHeight);
        // The navigation buttons start disabled.
        button->setEnabled(false);
        navigationButtons_.push_back(button);
    }
    SponsorBtn = newButton(Panel6, "SponsorBtn", {}, QStringLiteral("Quick Access Sites - Right Mouse Click"));
    SponsorBtn->setIcon(standardIcon(this, QStyle::SP_DriveNetIcon));
    SponsorBtn->resize(SpeedButtonHeight, SpeedButtonHeight);
    // SponsorBtn stays disabled until buildBrowserCommands enables it.
    SponsorBtn->setEnabled(false);
}

void TForm3::buildLetterBar()
{
    Panel7 = newPanel(client_, "Panel7");
    // The letter bar has a fixed width of 22 pixels; LayoutWindow gives it its height.
    Panel7->resize(LetterBarWidth, Panel7->height());
    Panel9 = newPanel(Panel7, "Panel9");
    // Panel5, the area that holds the letter buttons, is a plain frame without the raised panel
    // look.
    Panel5 = new QFrame(Panel7);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel8 = newPanel(Panel7, "Panel8");
    SpeedButton2 = new QToolButton(Panel9);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setArrowType(Qt::UpArrow);
    SpeedButton2->setToolTip(QStringLiteral("Scroll Letter Bar Up"));
    SpeedButton2->setFocusPolicy(Qt::NoFocus);
    // The up arrow passes +1, which moves the letter buttons down to show earlier letters.
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { scrollLetterBar(+1); });
    SpeedButton1 = new QToolButton(Panel8);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setArrowType(Qt::DownArrow);
    SpeedButton1->setToolTip(QStringLiteral("Scroll Letter Bar Down"));
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { scrollLetterBar(-1); });
    // Small enough that a letter stays whole on the smallest button.
    QFont letterFont = font();
    // The pixel size is 3 below the smallest button height, so a letter stays whole on the
    // smallest button.
    letterFont.setPixelSize(layout::MinLetterButtonHeight - 3);
    letterFont.setBold(true);
    // One button per letter, starting at 'A'. Object names count from 1, while A_BtnClick receives
    // the 0-based letter index.
    for (int letter = 0; letter < layout::LetterCount; ++letter) {
        auto* button = new TColorButton(Panel5);
        const QChar name(u'A' + letter);
        button->setObjectName(QStringLiteral("ColorButton%1").arg(letter + 1));
        button->setText(name);
        button->setToolTip(QStringLiteral("Jump to Page beginning with ") + name);
        // setStayDown(true) is set on every letter button.
        button->setStayDown(true);
        button->setFont(letterFont);
        connect(button, &TColorButton::clicked, this, [this, letter] { A_BtnClick(letter); });
        letterButtons_.push_back(button);
    }
}

void TForm3::buildRightPage()
{
    PgRight = newPanel(client_, "PgRight");
    RStatus = new QLabel(PgRight);
    RStatus->setObjectName(QStringLiteral("RStatus"));
    RStatus->setFrameShape(QFrame::Panel);
    RStatus->setFrameShadow(QFrame::Sunken);
    RStatus->setAlignment(Qt::AlignCenter);

    Notebook1 = new QStackedWidget(PgRight);
    Notebook1->setObjectName(QStringLiteral("Notebook1"));
    Notebook1->setFrameShape(QFrame::Panel);
    Notebook1->setFrameShadow(QFrame::Sunken);
    TabSet2 = new QTabBar(PgRight);
    TabSet2->setObjectName(QStringLiteral("TabSet2"));
    TabSet2->setShape(QTabBar::RoundedSouth);
    TabSet2->setToolTip(QStringLiteral("Select Part of the Record [Alt+#]"));
    TabSet2->setFocusPolicy(Qt::NoFocus);
    TabSet2->setExpanding(false);
    // All four tabs fit on the narrowest right page.
    TabSet2->setUsesScrollButtons(false);
    TabSet2->setElideMode(Qt::ElideRight);
    TabSet2->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 2px 8px; }"));
    // Four notebook pages are created with four matching tabs, one per part of the record. The tab
    // index and page index line up, so currentChanged can switch the notebook directly.
    for (int page = 1; page <= 4; ++page) {
        auto* pageWidget = new QWidget(Notebook1);
        pageWidget->setObjectName(QStringLiteral("PgR%1").arg(page));
        Notebook1->addWidget(pageWidget);
        TabSet2->addTab(QStringLiteral("Part %1").arg(page));
    }
    connect(TabSet2, &QTabBar::currentChanged, Notebook1, &QStackedWidget::setCurrentIndex);
    Panel10 = newPanel(PgRight, "Panel10");
    // The template button starts with the blank template's name as its caption.
    TemplateBtn = new QPushButton(QLatin1String(store::BlankTemplateName), Panel10);
    TemplateBtn->setObjectName(QStringLiteral("TemplateBtn"));
    TemplateBtn->setToolTip(QStringLiteral("Left Click - Select New Record Template; Right Click - Popup Menu"));
    TemplateBtn->setFocusPolicy(Qt::NoFocus);

    Panel2 = newPanel(PgRight, "Panel2");
    const struct {
        const char* name;
        const char* hint;
        QStyle::StandardPixmap icon;
    } recordButtons[] = {
        {"B_RSynchro", "Synchronize Left Page With Current Record [Alt+Y]", QStyle::SP_BrowserReload},
        {"B_RPrint", "Print Current Record [Alt+P]", QStyle::SP_FileDialogDetailedView},
        {"B_RDelete", "Delete Current Record [Alt+Delete]", QStyle::SP_TrashIcon},
        {"B_RUndo", "Undo Changes To Current Record [Alt+U]", QStyle::SP_ArrowBack},
        {"B_RCopy", "Copy Current Record To Copy Buffer [Alt+C]", QStyle::SP_FileIcon},
        {"B_RPaste", "Paste From Copy Buffer To Current Record [Alt+T]", QStyle::SP_DialogSaveButton},
        {"B_RCapture", "Capture Web Page Into New Record [Alt+W]", QStyle::SP_DesktopIcon},
        {"B_RGo", "Go To Web Page [Alt+G]", QStyle::SP_CommandLink},
    };
    // Eight record buttons are built in table order and start disabled. layoutRightPage places
    // them four to a row, and the browser commands find B_RCapture and B_RGo by name.
    for (const auto& entry : recordButtons) {
        QPushButton* button = newButton(Panel2, entry.name, {}, QLatin1String(entry.hint));
        button->setIcon(standardIcon(this, entry.icon));
        button->resize(RecordBarButtonSize, RecordBarButtonSize);
        button->setEnabled(false);
        recordBarButtons_.push_back(button);
    }
    B_Prev = newButton(Panel2, "B_Prev", {}, QStringLiteral("GoTo Previous Page [Alt+PgUp]"));
    B_Prev->setIcon(standardIcon(this, QStyle::SP_ArrowUp));
    B_Next = newButton(Panel2, "B_Next", {}, QStringLiteral("GoTo Next Page [Alt+PgDn]"));
    B_Next->setIcon(standardIcon(this, QStyle::SP_ArrowDown));
    for (QPushButton* button : {B_Prev, B_Next}) {
        // Previous and Next are 8 pixels shorter than the record bar: 56 - 8 = 48.
        button->resize(RecordBarButtonSize, RecordBarHeight - 8);
        button->setEnabled(false);
    }
    PgR_Lbl = new QLabel(Panel2);
    PgR_Lbl->setObjectName(QStringLiteral("PgR_Lbl"));
    Perc_Lbl = new QLabel(Panel2);
    Perc_Lbl->setObjectName(QStringLiteral("Perc_Lbl"));
    for (QLabel* label : {PgR_Lbl, Perc_Lbl}) {
        // Both position labels are 48 by 24 pixels with centred text.
        label->resize(48, RecordBarButtonSize);
        label->setAlignment(Qt::AlignCenter);
    }
    // The record pane is built after Notebook1 and its pages exist.
    buildRecordPane();
}

QPushButton* TForm3::addSpeedButton(QFrame* bar, const char* name, const QString& caption, const char* actionName,
                                    int icon)
{
    // action must already have registered actionName. Its result is used without a null check, so
    // speed buttons are added only after their commands.
    QAction* command = action(actionName);
    QPushButton* button = newButton(bar, name, caption, command->toolTip());
    button->setIcon(standardIcon(this, icon));
    button->resize(button->sizeHint().width(), SpeedButtonHeight);
    // The button copies the command's enabled state now. The changed signal keeps it in step
    // afterwards, for example for commands that addCommand created disabled.
    button->setEnabled(command->isEnabled());
    connect(button, &QPushButton::clicked, command, &QAction::trigger);
    connect(command, &QAction::changed, button, [button, command] { button->setEnabled(command->isEnabled()); });
    (bar == Panel3 ? standardButtons_ : advancedButtons_).push_back({button, caption});
    return button;
}

void TForm3::buildSpeedBars()
{
    Panel3 = newPanel(client_, "Panel3");
    Panel4 = newPanel(client_, "Panel4");
    for (QFrame* bar : {Panel3, Panel4})
        bar->resize(bar->width(), SpeedBarHeight);
    TabSet1 = new QTabBar(client_);
    TabSet1->setObjectName(QStringLiteral("TabSet1"));
    TabSet1->setShape(QTabBar::RoundedSouth);
    TabSet1->setToolTip(QStringLiteral("Click on Tabs to select Speed Bar pages"));
    TabSet1->setFocusPolicy(Qt::NoFocus);
    TabSet1->setExpanding(false);
    TabSet1->addTab(QStringLiteral("Standard"));
    TabSet1->addTab(QStringLiteral("Advanced"));
    // The tab bar gets its design height; LayoutWindow gives it the client width.
    TabSet1->resize(TabSet1->width(), TabSetHeight);
    connect(TabSet1, &QTabBar::currentChanged, this, &TForm3::TabSet1Click);
    // The window's design size has no speed bars: the view settings show
    // them and make the window taller for them.
    Panel3->hide();
    Panel4->hide();
    TabSet1->hide();
}

QAction* TForm3::addCommand(QMenu* menu, const QString& caption, const char* name, void (TForm3::*handler)())
{
    QAction* command = menu->addAction(caption);
    command->setObjectName(QLatin1String(name));
    // Without a handler, the command is created disabled.
    if (handler)
        connect(command, &QAction::triggered, this, handler);
    else
        command->setEnabled(false); // its dialog is not part of the program yet
    // Commands are registered by object name. A second command with the same name replaces the
    // first in actions_.
    actions_[QLatin1String(name)] = command;
    return command;
}

QAction* TForm3::action(const char* name) const
{
    const auto found = actions_.find(QLatin1String(name));
    // action returns nullptr for a name that was never registered.
    return found == actions_.end() ? nullptr : found->second;
}

void TForm3::buildMenus()
{
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    addCommand(file, QStringLiteral("&New Record"), "NewRecord1", &TForm3::B_NewClick)->setToolTip(QStringLiteral("Add New Record"));
    // showKeyOf shows the key for NewRecord on the command just added.
    showKeyOf(*action("NewRecord1"), KeyCommand::NewRecord);
    addCommand(file, QStringLiteral("&Load Database"), "LoadDatabase1", &TForm3::LoadDatabase1Click)->setToolTip(QStringLiteral("Load Database"));
    addCommand(file, QStringLiteral("&Print"), "Print1")->setToolTip(QStringLiteral("Print [Ctrl+P]"));
    showKeyOf(*action("Print1"), KeyCommand::Print);
    addCommand(file, QStringLiteral("&Exit"), "Exit1", &TForm3::B_ExitClick)
        ->setToolTip(QStringLiteral("Program Shutdown [Alt+F4]"));

    QMenu* search = menuBar()->addMenu(QStringLiteral("&Search"));
    search->setObjectName(QStringLiteral("Search1"));
    addCommand(search, QStringLiteral("&Find"), "Find1", &TForm3::B_SearchClick)->setToolTip(QStringLiteral("Find [Ctrl+F]"));
    showKeyOf(*action("Find1"), KeyCommand::Find);
    addCommand(search, QStringLiteral("&Replace"), "Replace1", &TForm3::Replace1Click)->setToolTip(QStringLiteral("Replace"));

    // A menu-bar entry that runs its command directly.
    QAction* options = menuBar()->addAction(QStringLiteral("&Options"));
    options->setObjectName(QStringLiteral("Options1"));
    options->setToolTip(QStringLiteral("Options [Ctrl+O]"));
    options->setEnabled(false);
    actions_[QStringLiteral("Options1")] = options;

    QMenu* move = menuBar()->addMenu(QStringLiteral("&Move"));
    move->setObjectName(QStringLiteral("Move1"));
    // The paging buttons' and the record bar's arrows' commands.
    runsButton(addCommand(move, QStringLiteral("&First"), "First1"), navigationButtons_[0]);
    runsButton(addCommand(move, QStringLiteral("Page&Up"), "PageUp1"), navigationButtons_[1]);
    runsButton(addCommand(move, QStringLiteral("Page&Down"), "PageDown1"), navigationButtons_[2]);
    runsButton(addCommand(move, QStringLiteral("&Last"), "Last1"), navigationButtons_[3]);
    runsButton(addCommand(move, QStringLiteral("&Previous"), "Previous1"), B_Prev);
    runsButton(addCommand(move, QStringLiteral("&Next"), "Next1"), B_Next);
    // Each move command is paired with its key command so showKeyOf can show the key.
    const std::pair<const char*, KeyCommand> moveKeys[] = {
        {"First1", KeyCommand::FirstPage}, {"PageUp1", KeyCommand::PageUp},
        {"PageDown1", KeyCommand::PageDown}, {"Last1", KeyCommand::LastPage},
        {"Previous1", KeyCommand::PreviousRecord}, {"Next1", KeyCommand::NextRecord}};
    for (const auto& [name, command] : moveKeys)
        showKeyOf(*action(name), command);

    QMenu* advanced = menuBar()->addMenu(QStringLiteral("&Advanced"));
    advanced->setObjectName(QStringLiteral("Advanced1"));
    addCommand(advanced, QStringLiteral("&Export"), "Export1", &TForm3::B_ExportClick)->setToolTip(QStringLiteral("Export"));
    addCommand(advanced, QStringLiteral("&Import"), "Import1", &TForm3::B_ImportClick)->setToolTip(QStringLiteral("Import"));
    addCommand(advanced, QStringLiteral("&Password"), "Password1", &TForm3::Password1Click)->setToolTip(QStringLiteral("Password"));
    addCommand(advanced, QStringLiteral("&Maintenance"), "Maintenance1", &TForm3::B_MaintenanceClick)->setToolTip(QStringLiteral("Maintenance"));
    addCommand(advanced, QStringLiteral("&Filter"), "Filter1", &TForm3::B_FilterClick)
        ->setToolTip(QStringLiteral("Define Filter"));
    addCommand(advanced, QStringLiteral("&Sort"), "Sort1", &TForm3::SortButton1Click)
        ->setToolTip(QStringLiteral("Sort Data"));
    addCommand(advanced, QStringLiteral("S&ummary"), "Summary1")->setToolTip(QStringLiteral("Summary"));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    addCommand(help, QStringLiteral("&Help Contents"), "Help2", &TForm3::Help2Click)
        ->setToolTip(QStringLiteral("Help Contents"));
    addCommand(help, QStringLiteral("&Tips"), "DisplayHints1", &TForm3::DisplayHints1Click);
    help->addSeparator();
    addCommand(help, QStringLiteral("&About"), "About1", &TForm3::B_AboutClick);

    // Every action name here matches a command registered above. Standard buttons go on Panel3 and
    // advanced ones on Panel4, in the order they appear on their bar.
    addSpeedButton(Panel3, "B_Search", QStringLiteral("Find"), "Find1", QStyle::SP_FileDialogContentsView);
    addSpeedButton(Panel3, "B_Replace", QStringLiteral("Replace"), "Replace1", QStyle::SP_BrowserReload);
    addSpeedButton(Panel3, "B_Options", QStringLiteral("Options"), "Options1", QStyle::SP_FileDialogListView);
    addSpeedButton(Panel3, "B_Print", QStringLiteral("Print"), "Print1", QStyle::SP_FileDialogDetailedView);
    addSpeedButton(Panel3, "B_New", QStringLiteral("New"), "NewRecord1", QStyle::SP_FileIcon);
    addSpeedButton(Panel3, "B_Load", QStringLiteral("Load"), "LoadDatabase1", QStyle::SP_DialogOpenButton);
    addSpeedButton(Panel3, "B_Help", QStringLiteral("Help"), "Help2", QStyle::SP_DialogHelpButton);
    addSpeedButton(Panel3, "B_Exit", QStringLiteral("Exit"), "Exit1", QStyle::SP_DialogCloseButton);
    addSpeedButton(Panel4, "B_Export", QStringLiteral("Export"), "Export1", QStyle::SP_ArrowRight);
    addSpeedButton(Panel4, "B_Import", QStringLiteral("Import"), "Import1", QStyle::SP_ArrowLeft);
    addSpeedButton(Panel4, "B_Password", QStringLiteral("Password"), "Password1", QStyle::SP_DialogYesButton);
    addSpeedButton(Panel4, "B_Maintenance", QStringLiteral("Maintenance"), "Maintenance1", QStyle::SP_DriveHDIcon);
    addSpeedButton(Panel4, "B_Filter", QStringLiteral("Filter"), "Filter1", QStyle::SP_FileDialogInfoView);
    addSpeedButton(Panel4, "B_Sort", QStringLiteral("Sort"), "Sort1", QStyle::SP_ToolBarVerticalExtensionButton);
    addSpeedButton(Panel4, "B_Summary", QStringLiteral("Summary"), "Summary1", QStyle::SP_FileDialogInfoView);
}

void TForm3::buildWindowMenu()
{
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    PopupMenu2->setProperty("HelpContext", WindowMenuHelpTopic);
    // Every item is made checkable. Nothing groups them, so PopupMenu2Popup sets each check mark
    // from the settings.
    auto group = [this](QMenu* menu, const char* name, const QString& caption, std::function<void()> run) {
        QAction* item = menu->addAction(caption, this, std::move(run));
        item->setObjectName(QLatin1String(name));
        item->setCheckable(true);
    };
    QMenu* modes = PopupMenu2->addMenu(QStringLiteral("&Menus And SpeedBars"));
    modes->setObjectName(QStringLiteral("MenusAndSpeedBars1"));
    group(modes, "ShowBoth1", QStringLiteral("Show Both"), [this] { setMenusMode(0); });
    group(modes, "ShowOnlyMenus1", QStringLiteral("Show Only Menus"), [this] { setMenusMode(1); });
    group(modes, "ShowOnlySpeedBars1", QStringLiteral("Show Only Speed Bars"), [this] { setMenusMode(2); });
    modes->addSeparator();
    group(modes, "SpeedBarAtTheTop1", QStringLiteral("Speed Bar At The Top"), [this] { setSpeedBarLocation(0); });
    group(modes, "SpeedBarAtTheBottom1", QStringLiteral("Speed Bar At The Bottom"),
          [this] { setSpeedBarLocation(1); });
    QMenu* letters = PopupMenu2->addMenu(QStringLiteral("&Letter Tabs"));
    letters->setObjectName(QStringLiteral("LetterTabs1"));
    group(letters, "Enabled1", QStringLiteral("Enabled"), [this] { setLetterTabs(true); });
    group(letters, "Disabled1", QStringLiteral("Disabled"), [this] { setLetterTabs(false); });
    letters->addSeparator();
    group(letters, "DisplayInCenter1", QStringLiteral("Display In Center"), [this] { setLetterLocation(0); });
    group(letters, "DisplayOnRightSide1", QStringLiteral("Display On Right Side"), [this] { setLetterLocation(1); });
    QMenu* hints = PopupMenu2->addMenu(QStringLiteral("H&int Messages"));
    hints->setObjectName(QStringLiteral("HintMessages1"));
    group(hints, "ShowHints1", QStringLiteral("Show"), [this] { setHints(0); });
    group(hints, "HideHints1", QStringLiteral("Hide"), [this] { setHints(1); });
    QMenu* deleteMode = PopupMenu2->addMenu(QStringLiteral("&Record Delete Mode"));
    deleteMode->setObjectName(QStringLiteral("RecordDeleteMode1"));
    group(deleteMode, "AskUserToConfirm1", QStringLiteral("Ask User To Confirm"), [this] { setDeleteMode(0); });
    group(deleteMode, "ImmediateDelete1", QStringLiteral("Immediate Delete"), [this] { setDeleteMode(1); });
    PopupMenu2->addSeparator();
    // The window menu's Help item opens the window menu's help topic.
    QAction* help = PopupMenu2->addAction(QStringLiteral("&Help"), this,
                                          [this] { platform::help().showTopic(WindowMenuHelpTopic, this); });
    help->setObjectName(QStringLiteral("HelpWindowMenu1"));
    // Each submenu's check marks follow the settings every time it opens.
    for (QMenu* submenu : {modes, letters, hints, deleteMode})
        connect(submenu, &QMenu::aboutToShow, this, &TForm3::PopupMenu2Popup);
    // The top menu also refreshes the check marks each time it opens.
    connect(PopupMenu2, &QMenu::aboutToShow, this, &TForm3::PopupMenu2Popup);
}

void TForm3::PopupMenu2Popup()
{
    // findChild searches children recursively by default, so it finds the items inside the
    // submenus. A name that is not found is skipped.
    const auto check = [this](const char* name, bool on) {
        if (auto* item = PopupMenu2->findChild<QAction*>(QLatin1String(name)))
            item->setChecked(on);
    };
    // Each pair of items reflects one setting. Exactly one item of a pair is checked only while
    // the setting holds one of the values tested here.
    check("ShowBoth1", options_.menusAndSpeedBars == 0);
    check("ShowOnlyMenus1", options_.menusAndSpeedBars == 1);
    check("ShowOnlySpeedBars1", options_.menusAndSpeedBars == 2);
    check("SpeedBarAtTheTop1", options_.speedBarLocation == 0);
    check("SpeedBarAtTheBottom1", options_.speedBarLocation == 1);
    check("Enabled1", options_.noLetterTabs == 0);
    check("Disabled1", options_.noLetterTabs == 1);
    check("DisplayInCenter1", options_.letterTabsLocation == 0);
    check("DisplayOnRightSide1", options_.letterTabsLocation == 1);
    check("ShowHints1", options_.hideHints == 0);
    check("HideHints1", options_.hideHints == 1);
    check("AskUserToConfirm1", options_.recordDeleteMode == 0);
    check("ImmediateDelete1", options_.recordDeleteMode == 1);
}

void TForm3::setMenusMode(int mode)
{
    // Choosing the current mode does nothing. Any other mode is stored and the view settings are
    // applied again.
    if (options_.menusAndSpeedBars == mode)
        return;
    options_.menusAndSpeedBars = mode;
    ApplyViewSettings();
}

void TForm3::setSpeedBarLocation(int location)
{
    if (options_.speedBarLocation == location)
        return;
    options_.speedBarLocation = location;
    // A new speed bar location only moves the blocks. Sizes are unchanged, so a full layout is not
    // needed.
    PlaceBlocks();
}

void TForm3::setLetterTabs(bool enabled)
{
    // Nothing happens when the letter tabs are already in the requested state. noLetterTabs 0
    // means enabled.
    if ((options_.noLetterTabs == 0) == enabled)
        return;
    // The list changes under the pane: its record is saved first.
    if (bookView_ && !LeaveRecord())
        return;
    options_.noLetterTabs = enabled ? 0 : 1;
    Panel5->setEnabled(enabled);
    // When tabs are disabled, no letter button stays shown as selected.
    if (!enabled)
        for (TColorButton* button : letterButtons_)
            button->setSelected(false);
    // Without a book view, only the option and the letter buttons change.
    if (!bookView_)
        return;
    store::TIndex& index = database_->sortIndex();
    // The index is told the new mode, its sort is remembered, and its letters are counted again.
    // Then the record table is reopened so the book follows the new letter counts.
    index.setLetterTabsInUse(enabled);
    index.rememberSort();
    index.recountLetters();
    ReopenRecordTable();
}

void TForm3::setLetterLocation(int location)
{
    if (options_.letterTabsLocation == location)
        return;
    options_.letterTabsLocation = location;
    PlaceBlocks();
}

void TForm3::setHints(int hide)
{
    if (options_.hideHints == hide)
        return;
    // Only the option is stored here; no control changes.
    options_.hideHints = hide;
}

// The delete mode is stored as given, without checking whether it differs from the current one.
void TForm3::setDeleteMode(int mode) { options_.recordDeleteMode = mode; }

