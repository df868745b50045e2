/*
 * Builds and runs the main window: a left page with a record list and navigation bar, a letter
 * bar, a right page with four tabbed record parts and a record bar, two speed bars switched by
 * tabs, the menus and a popup menu. The constructor builds each block at its design size, places
 * it, opens the database and applies the view settings. Once LayoutSuspended is cleared, every
 * resize runs LayoutWindow(). Keys reach handleKey() through an application-wide event filter.
 * Every close runs the reminder and LeaveRecord(), then hides.
 */
#include "mainwindow/Unit3.h"

#include "mainwindow/FBut.h"
#include "mainwindow/ReminderDlg.h"
#include "mainwindow/SplitControl.h"
#include "mainwindow/layout_rules.h"
#include "mainwindow/reminder.h"

#include <editors/BtnEd.h>
#include <platform/services.h>
#include <shell/hints_dialog.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSessionManager>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

using namespace mainwindow;

namespace {

constexpr int WindowHelpTopic = 1;
constexpr int WindowMenuHelpTopic = 29;
constexpr int SortButtonHelpTopic = 103;
constexpr int HeaderHelpTopic = 104;

// Design sizes of the blocks; the layout works out everything else.
constexpr QSize DesignWindowSize{780, 560};
// The record pane's fields are placed for this right page.
constexpr QSize DesignRightPageSize{380, 470};
constexpr int SpeedBarHeight = 34;
constexpr int SpeedButtonHeight = 26;
constexpr int TabSetHeight = 22;
constexpr QSize SplitterSize{10, 14};
constexpr int LetterBarWidth = 22;
constexpr int LetterScrollHeight = 16;
constexpr int NavigationBarHeight = 34;
constexpr int RecordBarHeight = 56;
constexpr int RecordBarButtonSize = 24;

// Used in the window title once a database is open, and in the About message.
const QString ProductName = QStringLiteral("Kavrel Netkessel");

// Which of the settings' fonts a field takes.
enum FontSlot { RecordButtonFont = 0, SingleLineFont = 1, MultiLineFont = 2 };

QFont fontOf(const shell::FontSetting& setting)
{
    QFont font(setting.name, setting.pointSize);
    // style holds flag bits, and each one sets one font attribute.
    font.setBold(setting.style & shell::FontSetting::Bold);
    font.setItalic(setting.style & shell::FontSetting::Italic);
    font.setUnderline(setting.style & shell::FontSetting::Underline);
    font.setStrikeOut(setting.style & shell::FontSetting::StrikeOut);
    return font;
}

QFrame* newPanel(QWidget* parent, const char* name)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    return panel;
}

QPushButton* newButton(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* button = new TNoFocusBitBtn(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setToolTip(hint);
    return button;
}

QIcon standardIcon(const QWidget* widget, int pixmap)
{
    // The int is converted back to QStyle::StandardPixmap, so callers may pass either.
    return widget->style()->standardIcon(QStyle::StandardPixmap(pixmap));
}

} // namespace

TForm3::TForm3(Setup setup, QWidget* owner)
    : QMainWindow(owner, Qt::Window), setup_(std::move(setup)), options_(*setup_.options),
      database_(std::make_unique<store::Database>(setup_.location, this)), now_(&currentDayNumber)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Kavrel"));
    setToolTip(QStringLiteral("Use Right Mouse Button To Display Popup Menus"));
    setMinimumSize(layout::MinWindowWidth, layout::MinWindowHeight);
    // The stay-on-top option is applied before the window is first shown.
    setWindowFlag(Qt::WindowStaysOnTopHint, options_.stayOnTop);

    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("Client"));
    setCentralWidget(client_);
    // The splitter below needs PgRight from buildRightPage().
    buildLeftPage();
    buildLetterBar();
    buildRightPage();
    buildSpeedBars();
    Splitter = new TSplitControl(client_, PgRight, client_);
    Splitter->resize(SplitterSize);
    // The splitter reports where it was dropped, and SplitterDropped() turns that into a right
    // page width.
    connect(Splitter, &TSplitControl::dropped, this, &TForm3::SplitterDropped);
    // buildMenus() ends by adding the speed buttons, which need Panel3 and Panel4 from
    // buildSpeedBars() and the commands registered just before them.
    buildMenus();
    buildWindowMenu();
    letterTabsActive_ = options_.noLetterTabs == 0;

    resize(DesignWindowSize);
    const QSize screen = platform::metrics().screenSize();
    // Example: on a 1920-pixel screen the 780-pixel window starts at x 1140, one pixel below the
    // top.
    move(screen.width() - width(), 1);
    // The right page gets the size its fields were placed for, and lastRightPageSize_ records it,
    // so the first growPaneFields() sees no change and moves nothing.
    PgRight->resize(DesignRightPageSize);
    lastRightPageSize_ = PgRight->size();
    PlaceBlocks();
    // A failed open schedules the close and leaves databaseOpen_ false.
    databaseOpen_ = OpenDatabaseView();
    ApplyViewSettings();
    // From here on, every resize lays the window out.
    LayoutSuspended = false;
    // With LayoutSuspended cleared, ApplyFonts() always ends by running LayoutWindow(), whether or
    // not a font changed.
    ApplyFonts();

    // Filtering the whole application lets handleKey() see keys whichever field has focus, and
    // lets eventFilter() drop tooltips in every window. The destructor removes the filter.
    qApp->installEventFilter(this);
    // A session shutdown is cancelled when the current record cannot be left.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (!LeaveRecord())
            manager.cancel();
    });
}

TForm3::~TForm3()
{
    // Resize events during destruction no longer run LayoutWindow().
    LayoutSuspended = true;
    qApp->removeEventFilter(this);
}

// ---------------------------------------------------------------- blocks

void TForm3::buildLeftPage()
{
    Panel1 = newPanel(client_, "Panel1");
    SortButton1 = new QPushButton(QStringLiteral("Entry Order"), Panel1);
    SortButton1->setObjectName(QStringLiteral("SortButton1"));
    // A dynamic property holding the control's help topic.
    SortButton1->setProperty("HelpContext", SortButtonHelpTopic);
    SortButton1->setEnabled(false);
    KavrelHeader1 = newPanel(Panel1, "KavrelHeader1");
    KavrelHeader1->setProperty("HelpContext", HeaderHelpTopic);
    // The record buttons of the page go here.
    PageList = new QWidget(Panel1);
    PageList->setObjectName(QStringLiteral("PageList"));

    Panel6 = newPanel(Panel1, "Panel6");
    // The order is used by index: layoutNavigationBar() matches it with its captions, and
    // runKeyCommand() takes 0 to 3 as First, PgUp, PgDn and Last.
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
    for (const auto& entry : navigation) {
        QPushButton* button = newButton(Panel6, entry.name, QLatin1String(entry.caption), QLatin1String(entry.hint));
        button->setIcon(standardIcon(this, entry.icon));
        // The width fits the caption. Compact mode stores this full width in the "Tag" property.
        button->resize(button->sizeHint().width(), SpeedButtonHeight);
        button->setEnabled(false);
        navigationButtons_.push_back(button);
    }
    // A square button without a caption, centred between PgUp and PgDn by layoutNavigationBar().
    SponsorBtn = newButton(Panel6, "SponsorBtn", {}, QStringLiteral("Quick Access Sites - Right Mouse Click"));
    SponsorBtn->setIcon(standardIcon(this, QStyle::SP_DriveNetIcon));
    SponsorBtn->resize(SpeedButtonHeight, SpeedButtonHeight);
    SponsorBtn->setEnabled(false);
}

void TForm3::buildLetterBar()
{
    Panel7 = newPanel(client_, "Panel7");
    // Only the width is fixed here; LayoutWindow() gives the bar the pages' height.
    Panel7->resize(LetterBarWidth, Panel7->height());
    Panel9 = newPanel(Panel7, "Panel9");
    // Holds the letter buttons, which scrolling moves up and down inside it.
    Panel5 = new QFrame(Panel7);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel8 = newPanel(Panel7, "Panel8");
    SpeedButton2 = new QToolButton(Panel9);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setArrowType(Qt::UpArrow);
    SpeedButton2->setToolTip(QStringLiteral("Scroll Letter Bar Up"));
    SpeedButton2->setFocusPolicy(Qt::NoFocus);
    // +1 moves the buttons down, bringing earlier letters into view.
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { scrollLetterBar(+1); });
    SpeedButton1 = new QToolButton(Panel8);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setArrowType(Qt::DownArrow);
    SpeedButton1->setToolTip(QStringLiteral("Scroll Letter Bar Down"));
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { scrollLetterBar(-1); });
    // Small enough that a letter stays whole on the smallest button.
    QFont letterFont = font();
    letterFont.setPixelSize(layout::MinLetterButtonHeight - 3);
    letterFont.setBold(true);
    for (int letter = 0; letter < layout::LetterCount; ++letter) {
        auto* button = new TColorButton(Panel5);
        // Example: letter 2 gives "C" and the object name ColorButton3.
        const QChar name(u'A' + letter);
        button->setObjectName(QStringLiteral("ColorButton%1").arg(letter + 1));
        button->setText(name);
        button->setToolTip(QStringLiteral("Jump to Page beginning with ") + name);
        button->setStayDown(true);
        button->setFont(letterFont);
        // The button's index is the letter passed to A_BtnClick().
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
    // Page n of Notebook1 and tab n of TabSet2 share one index, which the connection below keeps
    // in step.
    for (int page = 1; page <= 4; ++page) {
        auto* pageWidget = new QWidget(Notebook1);
        pageWidget->setObjectName(QStringLiteral("PgR%1").arg(page));
        Notebook1->addWidget(pageWidget);
        TabSet2->addTab(QStringLiteral("Part %1").arg(page));
    }
    connect(TabSet2, &QTabBar::currentChanged, Notebook1, &QStackedWidget::setCurrentIndex);
    // The title field; the record pane's other fields join it on these pages.
    QWidget* firstPage = Notebook1->widget(0);
    auto* titleLabel = new QLabel(QStringLiteral("Title:"), firstPage);
    titleLabel->setObjectName(QStringLiteral("Label_R0"));
    titleLabel->setGeometry(8, 10, 70, 20);
    auto* title = new editors::TClickEdit(firstPage);
    title->setObjectName(QStringLiteral("R0"));
    title->setToolTip(QStringLiteral("Enter Text Here"));
    // The "Tag" property marks a record pane field for ApplyFonts(); growPaneFields() finds the
    // field by its name R0 and its label by Label_R0.
    title->setProperty("Tag", 1);
    // The field is 280 pixels wide on the 380-pixel design page, and growPaneFields() stretches it
    // with the page.
    title->setGeometry(80, 8, DesignRightPageSize.width() - 100, 24);

    Panel2 = newPanel(PgRight, "Panel2");
    // The order is the placement: layoutRightPage() puts four to a row, Synchronize to Undo on the
    // first row and Copy to Go on the second.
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
        // Previous and Next are 48 pixels tall, the record bar's height less 8.
        button->resize(RecordBarButtonSize, RecordBarHeight - 8);
        button->setEnabled(false);
    }
    PgR_Lbl = new QLabel(Panel2);
    PgR_Lbl->setObjectName(QStringLiteral("PgR_Lbl"));
    Perc_Lbl = new QLabel(Panel2);
    Perc_Lbl->setObjectName(QStringLiteral("Perc_Lbl"));
    for (QLabel* label : {PgR_Lbl, Perc_Lbl}) {
        label->resize(48, RecordBarButtonSize);
        label->setAlignment(Qt::AlignCenter);
    }
}

QPushButton* TForm3::addSpeedButton(QFrame* bar, const char* name, const QString& caption, const char* actionName,
                                    int icon)
{
    // The named command must already be registered, by addCommand() or directly in actions_. Its
    // hint becomes the button's hint.
    QAction* command = action(actionName);
    QPushButton* button = newButton(bar, name, caption, command->toolTip());
    button->setIcon(standardIcon(this, icon));
    button->resize(button->sizeHint().width(), SpeedButtonHeight);
    button->setEnabled(command->isEnabled());
    connect(button, &QPushButton::clicked, command, &QAction::trigger);
    // The button follows the command's enabled state from now on, and clicking it triggers the
    // command.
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
    TabSet1->resize(TabSet1->width(), TabSetHeight);
    // Through TabSet1Click(), tab 0 shows Panel3 and tab 1 shows Panel4.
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
    if (handler)
        connect(command, &QAction::triggered, this, handler);
    else
        command->setEnabled(false); // its dialog is not part of the program yet
    // Commands are found again by object name; a second registration under the same name replaces
    // the first.
    actions_[QLatin1String(name)] = command;
    return command;
}

QAction* TForm3::action(const char* name) const
{
    const auto found = actions_.find(QLatin1String(name));
    // Returns nullptr for a name never registered.
    return found == actions_.end() ? nullptr : found->second;
}

void TForm3::buildMenus()
{
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    addCommand(file, QStringLiteral("&New Record"), "NewRecord1")->setToolTip(QStringLiteral("New Record [Ctrl+N]"));
    addCommand(file, QStringLiteral("&Load Database"), "LoadDatabase1")->setToolTip(QStringLiteral("Load Database"));
    addCommand(file, QStringLiteral("&Print"), "Print1")->setToolTip(QStringLiteral("Print [Ctrl+P]"));
    addCommand(file, QStringLiteral("&Exit"), "Exit1", &TForm3::B_ExitClick)
        ->setToolTip(QStringLiteral("Program Shutdown [Alt+F4]"));

    QMenu* search = menuBar()->addMenu(QStringLiteral("&Search"));
    search->setObjectName(QStringLiteral("Search1"));
    addCommand(search, QStringLiteral("&Find"), "Find1")->setToolTip(QStringLiteral("Find [Ctrl+F]"));
    addCommand(search, QStringLiteral("&Replace"), "Replace1")->setToolTip(QStringLiteral("Replace"));

    // A menu-bar entry that runs its command directly.
    QAction* options = menuBar()->addAction(QStringLiteral("&Options"));
    options->setObjectName(QStringLiteral("Options1"));
    options->setToolTip(QStringLiteral("Options [Ctrl+O]"));
    options->setEnabled(false);
    // Registered by hand because addCommand() does not make it; it starts disabled.
    actions_[QStringLiteral("Options1")] = options;

    QMenu* move = menuBar()->addMenu(QStringLiteral("&Move"));
    move->setObjectName(QStringLiteral("Move1"));
    addCommand(move, QStringLiteral("&First"), "First1");
    addCommand(move, QStringLiteral("Page&Up"), "PageUp1");
    addCommand(move, QStringLiteral("Page&Down"), "PageDown1");
    addCommand(move, QStringLiteral("&Last"), "Last1");
    addCommand(move, QStringLiteral("&Previous"), "Previous1");
    addCommand(move, QStringLiteral("&Next"), "Next1");

    QMenu* advanced = menuBar()->addMenu(QStringLiteral("&Advanced"));
    advanced->setObjectName(QStringLiteral("Advanced1"));
    addCommand(advanced, QStringLiteral("&Export"), "Export1")->setToolTip(QStringLiteral("Export"));
    addCommand(advanced, QStringLiteral("&Import"), "Import1")->setToolTip(QStringLiteral("Import"));
    addCommand(advanced, QStringLiteral("&Password"), "Password1")->setToolTip(QStringLiteral("Password"));
    addCommand(advanced, QStringLiteral("&Maintenance"), "Maintenance1")->setToolTip(QStringLiteral("Maintenance"));
    addCommand(advanced, QStringLiteral("&Filter"), "Filter1")->setToolTip(QStringLiteral("Filter"));
    addCommand(advanced, QStringLiteral("&Sort"), "Sort1")->setToolTip(QStringLiteral("Sort"));
    addCommand(advanced, QStringLiteral("S&ummary"), "Summary1")->setToolTip(QStringLiteral("Summary"));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    addCommand(help, QStringLiteral("&Help Contents"), "Help2", &TForm3::Help2Click)
        ->setToolTip(QStringLiteral("Help Contents"));
    addCommand(help, QStringLiteral("&Tips"), "DisplayHints1", &TForm3::DisplayHints1Click);
    help->addSeparator();
    addCommand(help, QStringLiteral("&About"), "About1", &TForm3::B_AboutClick);

    // Speed buttons come last because each looks up a command registered above. The standard bar
    // gets eight and the advanced bar seven.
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
    // Each item is checkable. PopupMenu2Popup() sets its check from the settings, so a click's own
    // toggle lasts only until the menu next opens.
    auto group = [this](QMenu* menu, const char* name, const QString& caption, std::function<void()> run) {
        QAction* item = menu->addAction(caption, this, std::move(run));
        item->setObjectName(QLatin1String(name));
        item->setCheckable(true);
    };
    QMenu* modes = PopupMenu2->addMenu(QStringLiteral("&Menus And SpeedBars"));
    modes->setObjectName(QStringLiteral("MenusAndSpeedBars1"));
    // Mode 0 shows both, 1 only the menu bar and 2 only the speed bars, as ApplyViewSettings()
    // reads it.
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
    QAction* help = PopupMenu2->addAction(QStringLiteral("&Help"), this,
                                          [this] { platform::help().showTopic(WindowMenuHelpTopic, this); });
    help->setObjectName(QStringLiteral("HelpWindowMenu1"));
    // Each submenu's check marks follow the settings every time it opens.
    for (QMenu* submenu : {modes, letters, hints, deleteMode})
        connect(submenu, &QMenu::aboutToShow, this, &TForm3::PopupMenu2Popup);
    connect(PopupMenu2, &QMenu::aboutToShow, this, &TForm3::PopupMenu2Popup);
}

void TForm3::PopupMenu2Popup()
{
    // findChild() searches all descendants, so items inside the submenus are found.
    const auto check = [this](const char* name, bool on) {
        if (auto* item = PopupMenu2->findChild<QAction*>(QLatin1String(name)))
            item->setChecked(on);
    };
    // A value outside an option's range leaves all of that option's items unchecked.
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
    // Choosing the current mode does nothing; any other mode runs the full view update.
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
    // Only the blocks' order changes, so placing them again is enough and their sizes stay.
    PlaceBlocks();
}

void TForm3::setLetterTabs(bool enabled)
{
    if ((options_.noLetterTabs == 0) == enabled)
        return;
    options_.noLetterTabs = enabled ? 0 : 1;
    letterTabsActive_ = enabled;
    // Disabling the letter bar also clears any selected letter.
    Panel5->setEnabled(enabled);
    if (!enabled)
        for (TColorButton* button : letterButtons_)
            button->setSelected(false);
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
    // Only stored; eventFilter() reads it for every tooltip.
    options_.hideHints = hide;
}

void TForm3::setDeleteMode(int mode) { options_.recordDeleteMode = mode; }

// ---------------------------------------------------------------- database view

bool TForm3::LeaveRecord()
{
    // The pane shows no editable record yet, so there is nothing to save.
    return true;
}

bool TForm3::OpenDatabaseView()
{
    if (!database_->open()) {
        // The close is queued, so it runs from the event loop after the constructor has returned.
        QTimer::singleShot(0, this, &QWidget::close);
        return false;
    }
    database_->openRecordTable();
    currentLetter_ = 0;
    // Example: catalog Links gives ProductName followed by " - Database: Links", with " [Read Only
    // Mode]" added in read-only mode.
    QString caption = ProductName + QStringLiteral(" - Database: ") + database_->catalogName();
    if (setup_.readOnly)
        caption += QStringLiteral(" [Read Only Mode]");
    setWindowTitle(caption);
    return true;
}

void TForm3::LoadDatabase(const QString& databaseDir, const QString& fileName)
{
    const store::DatabaseLocation& current = database_->location();
    // Choosing the database already open does nothing.
    if (databaseDir == current.databaseDir && fileName == current.fileName)
        return;
    // If the record cannot be left, the old database stays open and untouched.
    if (!LeaveRecord())
        return;
    try {
        database_->recordTable().close();
        database_->closeAll();
    } catch (const std::exception&) {
        // the tables go anyway; what could be posted is on disk
    }
    // The new location goes into both the setup and the options, so it is also remembered as the
    // last database.
    setup_.location.databaseDir = databaseDir;
    setup_.location.fileName = fileName;
    options_.lastDatabaseDir = databaseDir;
    options_.lastDataFile = fileName;
    // The new Database is built before the assignment destroys the old one.
    database_ = std::make_unique<store::Database>(setup_.location, this);
    databaseOpen_ = OpenDatabaseView();
}

void TForm3::ApplyFonts()
{
    // Fonts are indexed by FontSlot, and memos and single-line fields each take their own.
    const QFont memoFont = fontOf(options_.fonts[MultiLineFont]);
    const QFont lineFont = fontOf(options_.fonts[SingleLineFont]);
    bool lineChanged = false;
    // findChildren() reaches the fields on every page, and only widgets with a "Tag" property are
    // record fields.
    for (QWidget* field : Notebook1->findChildren<QWidget*>()) {
        if (!field->property("Tag").isValid())
            continue;
        const bool memo = field->inherits("QPlainTextEdit") || field->inherits("QTextEdit");
        const QFont& wanted = memo ? memoFont : lineFont;
        // Fields already in the wanted font are left alone, so repeated calls change no geometry.
        if (field->font() == wanted)
            continue;
        field->setFont(wanted);
        if (!memo) {
            // The row grows or shrinks with the text.
            field->resize(field->width(), field->sizeHint().height());
            lineChanged = true;
        }
    }
    // Layout runs when a line field's height changed, even while suspended, and always when layout
    // is not suspended.
    if (lineChanged || !LayoutSuspended)
        LayoutWindow();
}

void TForm3::ApplyViewSettings()
{
    const bool suspended = LayoutSuspended;
    // The resizes made while showing or hiding the speed bars and menu bar must not each lay the
    // window out. The caller's suspension is restored afterwards.
    LayoutSuspended = true;
    showSpeedBars(options_.menusAndSpeedBars != 1);
    showMenuBar(options_.menusAndSpeedBars != 2);
    LayoutSuspended = suspended;
    letterTabsActive_ = options_.noLetterTabs == 0;
    Panel5->setEnabled(letterTabsActive_);
    // Blocks are placed even while suspended, so they stand right for the layout that follows.
    PlaceBlocks();
    if (!LayoutSuspended)
        LayoutWindow();
}

// ---------------------------------------------------------------- layout

QSize TForm3::clientSize() const
{
    // The window's height includes the menu bar while it is shown, and the blocks share what is
    // left.
    const int menuHeight = menuShown_ ? menuBar()->sizeHint().height() : 0;
    return {width(), height() - menuHeight};
}

void TForm3::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (!LayoutSuspended)
        LayoutWindow();
}

void TForm3::LayoutWindow()
{
    // 1. The left page takes what the others leave, at least its minimum.
    QSize client = clientSize();
    // sharePages() returns the right page's width and how much the window must widen to keep the
    // left page at its minimum.
    const layout::PageShare share = layout::sharePages(client.width(), Panel7->width(), PgRight->width());
    PgRight->resize(share.rightPageWidth, PgRight->height());
    if (share.windowGrowth > 0) {
        // The window is widened with layout suspended, so its resize event does not start
        // LayoutWindow() again in the middle of this one. The client size is then read anew.
        const bool suspended = LayoutSuspended;
        LayoutSuspended = true;
        resize(width() + share.windowGrowth, height());
        LayoutSuspended = suspended;
        client = clientSize();
    }
    // The left page takes the rest: for example, 780 - 22 - 380 = 378 pixels.
    const int leftWidth = client.width() - Panel7->width() - PgRight->width();

    // 3. Speed bars as wide as the three pages.
    for (QWidget* bar : {static_cast<QWidget*>(Panel3), static_cast<QWidget*>(Panel4),
                         static_cast<QWidget*>(TabSet1)})
        bar->resize(client.width(), bar->height());
    layoutSpeedBars();

    // 4. Heights.
    const int pageHeight = !TabSet1->isHidden() ? client.height() - Panel3->height() - TabSet1->height()
                                                : client.height() - Splitter->height() - 4;
    Panel1->resize(leftWidth, pageHeight);
    PgRight->resize(PgRight->width(), pageHeight);
    Panel7->resize(Panel7->width(), pageHeight);

    // 5 to 7.
    PlaceBlocks();
    layoutLeftPage();
    layoutRightPage();
    layoutLetterBar();
    // The next growPaneFields() measures the page's change from this size.
    lastRightPageSize_ = PgRight->size();
}

void TForm3::PlaceBlocks()
{
    const bool tabsShown = !TabSet1->isHidden();
    // The speed bar goes to the bottom only when it is shown and set there; hidden bars leave the
    // pages at the top.
    if (options_.speedBarLocation == 1 && tabsShown) {
        Panel1->move(0, 0);
        Panel3->move(0, Panel1->height());
    } else {
        Panel3->move(0, 0);
        Panel1->move(0, tabsShown ? Panel3->height() + TabSet1->height() : 0);
    }
    // Only one of Panel3 and Panel4 is shown at a time, so they share a place.
    Panel4->move(0, Panel3->y());
    TabSet1->move(0, Panel3->y() + Panel3->height());
    // All three pages start at the left page's top.
    PgRight->move(PgRight->x(), Panel1->y());
    Panel7->move(Panel7->x(), Panel1->y());
    const int left = Panel1->width();
    // Location 0 puts the letter bar between the pages and location 1 at the right end. Example: a
    // 300-pixel left page and a 22-pixel letter bar put the letter bar at x 300 and the right page
    // at x 322.
    if (options_.letterTabsLocation == 0) {
        Panel7->move(left, Panel7->y());
        PgRight->move(left + Panel7->width(), PgRight->y());
    } else {
        PgRight->move(left, PgRight->y());
        Panel7->move(left + PgRight->width(), Panel7->y());
    }
    // With the speed bars shown, the splitter sits 4 pixels into the tab row. Without them, it
    // sits 4 pixels below the pages, in the row pageHeight leaves for it.
    const int splitterTop = tabsShown ? Panel3->y() + Panel3->height() + 4 : Panel1->y() + Panel1->height() + 4;
    // Example with location 0: 322 - 10 / 2 - 22 / 2 = 306, so a 10-pixel splitter is centred over
    // the letter bar spanning 300 to 322.
    Splitter->move(PgRight->x() - Splitter->width() / 2 - Panel7->width() / 2, splitterTop);
    // Raised so the pages do not cover it.
    Splitter->raise();
}

void TForm3::layoutSpeedBars()
{
    const auto rowOf = [](const std::vector<SpeedButton>& buttons, const QFrame* bar) {
        layout::ButtonRow row;
        row.barWidth = bar->width();
        // back() needs at least one button in the row, and buildMenus() gives both rows buttons.
        row.lastButtonEnd = buttons.back().button->geometry().right() + 1;
        for (const SpeedButton& entry : buttons) {
            const int stored = entry.button->property("Tag").toInt();
            // A compact button's "Tag" holds its full width, so the row is always judged by its
            // captioned widths.
            row.fullWidths.push_back(stored > 0 ? stored : entry.button->width());
        }
        return row;
    };
    // Place them as they are first, so the last buttons' ends are current.
    setSpeedBarsCompact(speedBarsCompact_);
    const bool compact =
        layout::speedBarsCompact(speedBarsCompact_, {rowOf(standardButtons_, Panel3), rowOf(advancedButtons_, Panel4)});
    // Buttons are rebuilt only when the decision changes.
    if (compact != speedBarsCompact_)
        setSpeedBarsCompact(compact);
}

void TForm3::setSpeedBarsCompact(bool compact)
{
    speedBarsCompact_ = compact;
    for (auto* buttons : {&standardButtons_, &advancedButtons_}) {
        std::vector<int> widths;
        for (const SpeedButton& entry : *buttons) {
            QPushButton* button = entry.button;
            const int stored = button->property("Tag").toInt();
            // A "Tag" of 0 means the caption is shown. Entering compact mode stores the width
            // there, drops the caption and makes the button square.
            if (compact && stored == 0) {
                button->setProperty("Tag", button->width());
                button->setText({});
                button->resize(SpeedButtonHeight, SpeedButtonHeight);
            } else if (!compact && stored > 0) {
                button->setText(entry.caption);
                button->resize(stored, SpeedButtonHeight);
                button->setProperty("Tag", 0);
            }
            widths.push_back(button->width());
        }
        const std::vector<int> lefts = layout::rowLefts(widths);
        for (std::size_t i = 0; i < buttons->size(); ++i)
            (*buttons)[i].button->move(lefts[i], (SpeedBarHeight - SpeedButtonHeight) / 2);
    }
}

void TForm3::layoutLeftPage()
{
    // Leaves a 5-pixel margin on each side.
    const int inner = Panel1->width() - 10;
    SortButton1->setGeometry(5, 4, inner, 24);
    KavrelHeader1->setGeometry(5, 30, inner, 20);
    Panel6->setGeometry(0, Panel1->height() - NavigationBarHeight, Panel1->width(), NavigationBarHeight);
    // The page list fills from y 52 to 2 pixels above the navigation bar, and its height is never
    // negative.
    PageList->setGeometry(5, 52, inner, std::max(Panel6->y() - 54, 0));
    layoutNavigationBar();
}

void TForm3::layoutNavigationBar()
{
    int fullWidths = 0;
    for (QPushButton* button : navigationButtons_) {
        const int stored = button->property("Tag").toInt();
        // Full widths again, so compact mode is judged by the captioned buttons.
        fullWidths += stored > 0 ? stored : button->width();
    }
    const bool compact = layout::navigationCompact(Panel6->width(), fullWidths, SponsorBtn->width());
    // Captions by index, in the order navigationButtons_ was filled.
    static const char* const captions[] = {"First", "PgUp", "PgDn", "Last"};
    for (std::size_t i = 0; i < navigationButtons_.size(); ++i) {
        QPushButton* button = navigationButtons_[i];
        const int stored = button->property("Tag").toInt();
        if (compact && stored == 0) {
            button->setProperty("Tag", button->width());
            button->setText({});
            // Compact buttons are squares of the button's height.
            button->resize(button->height(), button->height());
        } else if (!compact && stored > 0) {
            button->setText(QLatin1String(captions[i]));
            button->resize(stored, button->height());
            button->setProperty("Tag", 0);
        }
    }
    navigationCompact_ = compact;
    QPushButton* first = navigationButtons_[0];
    QPushButton* pageUp = navigationButtons_[1];
    QPushButton* pageDown = navigationButtons_[2];
    QPushButton* last = navigationButtons_[3];
    const int top = (NavigationBarHeight - SpeedButtonHeight) / 2;
    // First and PgUp hug the left end and Last and PgDn the right end, 4 pixels from the edges and
    // 2 apart.
    first->move(4, top);
    pageUp->move(first->x() + first->width() + 2, top);
    last->move(Panel6->width() - 4 - last->width(), top);
    pageDown->move(last->x() - 2 - pageDown->width(), top);
    const int gapStart = pageUp->x() + pageUp->width();
    // Example: PgUp ending at 120, PgDn at 300 and a 26-pixel button give a gap of 154 and x 197,
    // centring the button between them.
    const int gap = pageDown->x() - gapStart - SponsorBtn->width();
    SponsorBtn->move(gapStart + gap / 2, top);
}

void TForm3::layoutRightPage()
{
    const int width = PgRight->width();
    const int height = PgRight->height();
    // The status line sits at the top, the record bar at the bottom and the tabs above the record
    // bar, with the notebook filling what is between.
    RStatus->setGeometry(4, 4, width - 8, 20);
    Panel2->setGeometry(0, height - RecordBarHeight, width, RecordBarHeight);
    TabSet2->setGeometry(4, Panel2->y() - TabSetHeight, width - 8, TabSetHeight);
    Notebook1->setGeometry(4, 28, width - 8, std::max(TabSet2->y() - 28, 0));
    // Runs after the notebook's geometry is set, since it reads the notebook's contents height.
    growPaneFields();

    // The record bar: two rows of record buttons, then Previous and Next,
    // then the position labels at the right end.
    for (std::size_t i = 0; i < recordBarButtons_.size(); ++i) {
        // Example: button 5 is in column 1, row 1, at 30, 29.
        const int column = int(i % 4);
        const int row = int(i / 4);
        recordBarButtons_[i]->move(4 + column * (RecordBarButtonSize + 2), 3 + row * (RecordBarButtonSize + 2));
    }
    PgR_Lbl->move(Panel2->width() - PgR_Lbl->width() - 2, 3);
    Perc_Lbl->move(PgR_Lbl->x(), 3 + RecordBarButtonSize + 2);
    // Next and Previous stand to the left of the labels, from right to left.
    B_Next->move(PgR_Lbl->x() - B_Next->width(), 4);
    B_Prev->move(B_Next->x() - B_Prev->width(), 4);
}

// The record pane's fields follow the right page's change since the last
// layout; nothing moves before the first one.
void TForm3::growPaneFields()
{
    // A negative width means no size has been recorded yet.
    if (lastRightPageSize_.width() < 0)
        return;
    struct Control {
        QWidget* field;
        QWidget* label;
    };
    std::vector<Control> controls;
    std::vector<layout::PaneField> fields;
    // Each field from R0 to the last number that exists is collected, with its label if it has
    // one. controls and fields stay index for index.
    for (int n = 0; n < shell::fieldCount; ++n) {
        auto* field = Notebook1->findChild<QWidget*>(QStringLiteral("R%1").arg(n));
        if (!field)
            continue;
        auto* label = Notebook1->findChild<QWidget*>(QStringLiteral("Label_R%1").arg(n));
        const bool memo = field->inherits("QPlainTextEdit") || field->inherits("QTextEdit");
        const bool picture = field->property("Picture").toBool();
        controls.push_back({field, label});
        // A memo is known by its class and a picture by the "Picture" property; everything else is
        // a line. The page is the notebook index of the field's parent.
        fields.push_back({Notebook1->indexOf(field->parentWidget()),
                          memo      ? layout::PaneField::Kind::Memo
                          : picture ? layout::PaneField::Kind::Picture
                                    : layout::PaneField::Kind::Line,
                          field->geometry(), label ? label->geometry() : QRect()});
    }
    // The change since the last layout, by which layout::growPaneFields() moves and stretches the
    // boxes in place.
    const QSize change = PgRight->size() - lastRightPageSize_;
    layout::growPaneFields(fields, change.width(), change.height(), Notebook1->contentsRect().height());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        controls[i].field->setGeometry(fields[i].box);
        if (controls[i].label)
            controls[i].label->setGeometry(fields[i].label);
    }
}

void TForm3::layoutLetterBar()
{
    // Scroll buttons 16 pixels high sit at the top and bottom, with the letter buttons in between.
    Panel9->setGeometry(0, 0, Panel7->width(), LetterScrollHeight);
    Panel8->setGeometry(0, Panel7->height() - LetterScrollHeight, Panel7->width(), LetterScrollHeight);
    Panel5->setGeometry(0, LetterScrollHeight, Panel7->width(), Panel7->height() - 2 * LetterScrollHeight);
    SpeedButton2->setGeometry(Panel9->rect());
    SpeedButton1->setGeometry(Panel8->rect());
    const layout::LetterBar bar = layout::letterBar(Panel5->height());
    // Kept for scrollLetterBar(), which steps by it.
    letterButtonHeight_ = bar.buttonHeight;
    for (std::size_t i = 0; i < letterButtons_.size(); ++i)
        letterButtons_[i]->setGeometry(0, bar.tops[i], Panel5->width(), bar.buttonHeight);
    SpeedButton2->setEnabled(bar.scrollUpEnabled);
    SpeedButton1->setEnabled(bar.scrollDownEnabled);
}

void TForm3::scrollLetterBar(int direction)
{
    // One scroll step is a button height less one pixel, 19 pixels for 20-pixel buttons.
    // layout::scrollLetterBar() works out all tops from the first button's requested top.
    const int step = (letterButtonHeight_ - 1) * direction;
    const layout::LetterBar bar =
        layout::scrollLetterBar(Panel5->height(), letterButtonHeight_, letterButtons_.front()->y() + step);
    for (std::size_t i = 0; i < letterButtons_.size(); ++i)
        letterButtons_[i]->move(0, bar.tops[i]);
    SpeedButton2->setEnabled(bar.scrollUpEnabled);
    SpeedButton1->setEnabled(bar.scrollDownEnabled);
}

void TForm3::SplitterDropped(int canvasX)
{
    const int splitterCentre = Splitter->x() + Splitter->width() / 2;
    // Dropping left of the splitter's centre widens the right page: width 380, centre 311 and a
    // drop at 261 request 430.
    const int requested = PgRight->width() + splitterCentre - canvasX;
    // The width is clamped against the client width before the full layout.
    PgRight->resize(layout::clampRightPageWidth(requested, clientSize().width()), PgRight->height());
    LayoutWindow();
    TabSet1->update();
    Splitter->update();
}

void TForm3::showSpeedBars(bool show)
{
    const bool shown = !Panel3->isHidden() || !Panel4->isHidden();
    // Showing the bars swaps the splitter's row below the pages for the bar and its tab row. The
    // window changes by the difference, 34 + 22 - 14 - 4 = 38, so the pages keep their height.
    const int change = Panel3->height() + TabSet1->height() - Splitter->height() - 4;
    if (show && !shown) {
        // The standard bar is the one shown first.
        TabSet1->setCurrentIndex(0);
        TabSet1->show();
        Panel3->show();
        Panel4->hide();
        resize(width(), height() + change);
    } else if (!show && shown) {
        resize(width(), height() - change);
        Panel3->hide();
        Panel4->hide();
        TabSet1->hide();
    }
}

void TForm3::showMenuBar(bool show)
{
    if (show == menuShown_)
        return;
    // Measured before the menu bar is hidden.
    const int menuHeight = menuBar()->sizeHint().height();
    menuShown_ = show;
    menuBar()->setVisible(show);
    // The client area keeps its height.
    resize(width(), height() + (show ? menuHeight : -menuHeight));
}

// ---------------------------------------------------------------- placement

// The position is the frame's, as the window was placed; the size is the
// window's own.
shell::WindowPlacement TForm3::placement() const
{
    return {y(), x(), width(), height(), PgRight->width()};
}

void TForm3::applyPlacement(const shell::WindowPlacement& placement)
{
    // An unusable placement leaves the window as it is.
    if (!placement.usable())
        return;
    resize(placement.width, placement.height);
    move(placement.left, placement.top);
    if (placement.recordPaneWidth != PgRight->width()) {
        // A stored pane width smaller than MinRightPageWidth is raised to it.
        PgRight->resize(std::max(placement.recordPaneWidth, layout::MinRightPageWidth), PgRight->height());
        if (!LayoutSuspended)
            LayoutWindow();
    }
}

// ---------------------------------------------------------------- keyboard

bool TForm3::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Tooltips are dropped in every window of the application while hints are hidden.
    if (type == QEvent::ToolTip && options_.hideHints == 1)
        return true;
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only keys for widgets of this window count, and none while it is disabled.
    if (!widget || widget->window() != this || !isEnabled())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Accepting the override makes Qt deliver the key as a KeyPress, which the branch below then
    // runs. Returning false lets the event go on.
    if (type == QEvent::ShortcutOverride) {
        // Claim the window's keys before a field's own shortcuts take them.
        if (handleKey(*key, false))
            event->accept();
        return false;
    }
    // A key the window runs is consumed; others go on to the widget.
    return handleKey(*key, true);
}

// Whether the key is the window's; with act, also runs it.
bool TForm3::handleKey(const QKeyEvent& key, bool act)
{
    // Which command a key gives depends on whether the letter tabs are active.
    const KeyAction action = keyAction(key.key(), key.modifiers(), letterTabsActive_);
    switch (action.command) {
    case KeyCommand::None: return false;
    case KeyCommand::RecordPage:
        // A part number beyond the tabs is not the window's key: with four tabs, argument 4 passes
        // on to the field.
        if (action.argument >= TabSet2->count())
            return false;
        break;
    default: break;
    }
    // ShortcutOverride only asks whether the key belongs to the window; the KeyPress runs it.
    if (act)
        runKeyCommand(action);
    return true;
}

void TForm3::clickIfEnabled(QAbstractButton* button)
{
    // A command whose button is disabled does nothing, as a click on that button would.
    if (button->isEnabled())
        button->click();
}

void TForm3::triggerIfEnabled(const char* actionName)
{
    // An unknown or disabled command does nothing.
    if (QAction* command = action(actionName); command && command->isEnabled())
        command->trigger();
}

void TForm3::runKeyCommand(const KeyAction& key)
{
    const auto recordButton = [this](const char* name) { return Panel2->findChild<QPushButton*>(QLatin1String(name)); };
    // The window menu opens 50 pixels right of and 100 pixels below the frame's top left corner.
    const int x = frameGeometry().left() + 50;
    switch (key.command) {
    case KeyCommand::FirstPage: clickIfEnabled(navigationButtons_[0]); break;
    case KeyCommand::PageUp: clickIfEnabled(navigationButtons_[1]); break;
    case KeyCommand::PageDown: clickIfEnabled(navigationButtons_[2]); break;
    case KeyCommand::LastPage: clickIfEnabled(navigationButtons_[3]); break;
    case KeyCommand::Find: triggerIfEnabled("Find1"); break;
    case KeyCommand::QuickAccess: clickIfEnabled(SponsorBtn); break;
    case KeyCommand::NewRecord: triggerIfEnabled("NewRecord1"); break;
    case KeyCommand::Options: triggerIfEnabled("Options1"); break;
    case KeyCommand::Print: triggerIfEnabled("Print1"); break;
    case KeyCommand::PreviousRecord: clickIfEnabled(B_Prev); break;
    case KeyCommand::NextRecord: clickIfEnabled(B_Next); break;
    case KeyCommand::DeleteRecord: clickIfEnabled(recordButton("B_RDelete")); break;
    case KeyCommand::CopyRecord: clickIfEnabled(recordButton("B_RCopy")); break;
    case KeyCommand::PasteRecord: clickIfEnabled(recordButton("B_RPaste")); break;
    case KeyCommand::UndoRecord: clickIfEnabled(recordButton("B_RUndo")); break;
    case KeyCommand::GoToWebPage: clickIfEnabled(recordButton("B_RGo")); break;
    case KeyCommand::CaptureWebPage: clickIfEnabled(recordButton("B_RCapture")); break;
    case KeyCommand::PrintRecord: clickIfEnabled(recordButton("B_RPrint")); break;
    case KeyCommand::Synchronize: clickIfEnabled(recordButton("B_RSynchro")); break;
    case KeyCommand::RecordPage: TabSet2->setCurrentIndex(key.argument); break;
    case KeyCommand::WindowMenu: PopupMenu2->popup(QPoint(x, frameGeometry().top() + 100)); break;
    // The record buttons' menu, the record pane's menu, the column header's
    // and the sort button's menus come with those controls.
    case KeyCommand::RecordMenu:
    case KeyCommand::PaneMenu:
    case KeyCommand::HeaderMenu:
    case KeyCommand::SortMenu: break;
    case KeyCommand::JumpToLetter:
        // The argument is the letter's index, from 0, and the button is shown selected before the
        // letter is taken.
        letterButtons_[std::size_t(key.argument)]->setSelected(true);
        A_BtnClick(key.argument);
        break;
    case KeyCommand::IgnoredLetter:
    case KeyCommand::None: break;
    }
}

void TForm3::A_BtnClick(int letter)
{
    // With letter tabs off, a click changes nothing.
    if (!letterTabsActive_)
        return;
    currentLetter_ = letter;
}

// A right click that no child handles opens the window menu at the pointer.
void TForm3::contextMenuEvent(QContextMenuEvent* event) { PopupMenu2->popup(event->globalPos()); }

// ---------------------------------------------------------------- commands

void TForm3::TabSet1Click(int tab)
{
    QFrame* chosen = tab == 0 ? Panel3 : Panel4;
    QFrame* other = tab == 0 ? Panel4 : Panel3;
    // Choosing the tab already shown does nothing.
    if (!chosen->isHidden())
        return;
    chosen->show();
    other->hide();
}

void TForm3::B_ExitClick()
{
    // The sequence runs only while the window is shown. The window hides and exit is requested
    // whatever the sequence returns.
    if (isVisible())
        runCloseSequence();
    hide();
    emit exitRequested();
}

void TForm3::Help2Click() { platform::help().showTopic(WindowHelpTopic, this); }

void TForm3::DisplayHints1Click()
{
    shell::THintsDlg tips(setup_.hintsPath, options_.displayTips, this);
    tips.exec();
    // The dialog's choice about showing tips on startup is saved back to the options.
    options_.displayTips = tips.displayTipsOnStartup();
}

void TForm3::B_AboutClick()
{
    platform::messages().show({platform::MessageKind::Information,
                               ProductName + QStringLiteral("\rA personal database of web sites and their addresses."),
                               platform::MessageButtons::Ok, 0},
                              this);
}

// ---------------------------------------------------------------- showing and closing

void TForm3::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the first show counts.
    if (shownBefore_)
        return;
    shownBefore_ = true;
    // "Hide On Startup" only makes sense where the tray can bring it back.
    if (hideOnFirstShow_ && hidesOnClose_)
        QTimer::singleShot(0, this, &QWidget::close);
}

void TForm3::showFromTray()
{
    // If the current record cannot be left, the window stays where it is.
    if (!LeaveRecord())
        return;
    showNormal();
    raise();
    activateWindow();
}

// The reminder and the record save that every close runs. False when the
// record could not be saved (the window is hidden anyway).
bool TForm3::runCloseSequence()
{
    // The reminder needs both the option and a reminder store in the setup.
    if (options_.maintenanceReminders && setup_.reminders)
        runReminder();
    return LeaveRecord();
}

void TForm3::runReminder()
{
    // Nothing is shown unless takeDueReminder() reports a reminder due for the day number now_
    // returns.
    if (!takeDueReminder(*setup_.reminders, now_()))
        return;
    const bool maintenanceAvailable = action("Maintenance1")->isEnabled();
    ReminderAnswer answer;
    // A presenter, when set, answers in place of the modal dialog.
    if (reminderPresenter_) {
        answer = reminderPresenter_(this, options_.maintenanceReminders, maintenanceAvailable);
    } else {
        // On the offscreen platform nobody could answer a modal dialog, so the program stops with
        // a message instead of waiting.
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            qFatal("The maintenance reminder was opened on the offscreen platform, where nobody can answer it; "
                   "give the window a reminder presenter in the test.");
        // The dialog's first argument is the negation of the reminder option.
        TReminderDlg dialog(!options_.maintenanceReminders, maintenanceAvailable, this);
        dialog.exec();
        answer = {dialog.remindersOn(), dialog.maintenanceRequested()};
    }
    // The answer's reminder choice replaces the option, and Maintenance runs only if it was asked
    // for and is enabled.
    options_.maintenanceReminders = answer.remindersOn;
    if (answer.maintenance)
        triggerIfEnabled("Maintenance1");
}

void TForm3::closeEvent(QCloseEvent* event)
{
    // The close itself is always refused: the window only hides, and exitRequested signals the
    // program's end.
    event->ignore();
    // A close that arrives while the sequence runs returns at once instead of running it again.
    if (closing_)
        return;
    closing_ = true;
    runCloseSequence();
    closing_ = false;
    hide();
    // Without a tray icon to bring the window back, a close requests the exit.
    if (!hidesOnClose_)
        emit exitRequested();
}

void TForm3::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Only a minimise counts, and only where the tray can bring the window back.
    if (event->type() != QEvent::WindowStateChange || !hidesOnClose_ || !(windowState() & Qt::WindowMinimized))
        return;
    // Minimising sends the window to the tray instead of the task bar.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    // The close is queued so the state change completes first.
    QTimer::singleShot(0, this, &QWidget::close);
}
