/*
 * Builds a demo window that shows the kit's custom widgets with sample data. The left page holds a
 * two-row letter bar of colour buttons, a sort button, a column header and eight record buttons;
 * the right page holds a form of edit fields. Every button and field reports clicks or menu
 * requests through showStatus, which writes into the status label at the bottom. The constructor
 * builds the left page, then the fields, then status_, which the lambdas only read when a signal
 * fires later. One TEditMenu serves the form's plain fields, while the web address field reports
 * through its own signals.
 */
#include "demo_window.h"

#include "browser/web_edit.h"
#include "editors/button_edit.h"
#include "editors/edit_menu.h"
#include "mainwindow/record_buttons.h"
#include "mainwindow/stored_color.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <QVBoxLayout>

using editors::TClickEdit;
using editors::TDirEdit;
using editors::TEditMenu;
using mainwindow::colorFromWin;
using mainwindow::TColorButton;
using mainwindow::TFormatedButton;
using mainwindow::TNoFocusBitBtn;

namespace {

// The default colours of the book, as the settings store them.
const QColor Blue = colorFromWin(0xFF0000);
const QColor Silver = colorFromWin(0xC0C0C0);
const QColor White = colorFromWin(0xFFFFFF);
const QColor Grey = colorFromWin(0x808080);

struct SampleRecord {
    const char* title;
    const char* address;
    const char* date;
};

// There are six sample records for eight rows, so the last two record buttons stay blank.
const SampleRecord Records[] = {
    {"Chess openings explained move by move for beginners", "http://www.chess.example/openings", "03/14/1998"},
    {"City library", "http://library.example.org/", "11/02/1997"},
    {"Coffee roasters", "http://roast.example.com/beans/list.html", "01/30/1998"},
    {"Comics archive", "http://comics.example.net/", "07/07/1997"},
    {"Cooking with herbs", "http://herbs.example/", "12/24/1997"},
    {"Cycling routes in the Alps and the Pyrenees", "http://bike.example.de/routes/alps", "05/01/1998"},
};
constexpr int RecordRows = 8;

struct Column {
    const char* caption;
    int percentage;
    bool rightAligned;
};
// Each entry is a cell's share of the record button's width: 42 + 33 + 25 = 100. buildHeader
// indexes this array by the button's cell count, so both must have the same size.
const Column Columns[] = {{"Title", 42, false}, {"Address", 33, false}, {"Date", 25, true}};

// Column captions over the cells of a record button.
QWidget* buildHeader(QWidget* parent, TFormatedButton* firstRow)
{
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("KavrelHeader1"));
    // The header has the record button's width and is 18 pixels high, so the captions can reuse
    // the cell geometry of the button below.
    header->setFixedSize(firstRow->width(), 18);
    // Each caption takes the x and width of its cell's rect, so Title, Address and Date sit over
    // the cells they name.
    const auto cells = firstRow->cellPlacements();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        auto* caption = new QLabel(QString::fromUtf8(Columns[i].caption), header);
        caption->setGeometry(cells[i].rect.x(), 0, cells[i].rect.width(), 18);
        caption->setAlignment(Columns[i].rightAligned ? Qt::AlignRight : Qt::AlignLeft);
    }
    return header;
}

} // namespace

DemoWindow::DemoWindow(QWidget* parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Netkessel widget kit"));
    auto* pages = new QHBoxLayout;
    pages->addWidget(buildLeftPage());
    // Stretch factor 1 gives the fields page all extra width, while the left page keeps its
    // natural size.
    pages->addWidget(buildFields(), 1);
    status_ = new QLabel(QStringLiteral("Click a letter, a record or a field button."), this);
    status_->setObjectName(QStringLiteral("Status"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pages);
    layout->addWidget(status_);
}

QWidget* DemoWindow::buildLeftPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("Panel1"));
    // Without autoFillBackground the silver Window colour set in the palette would not be painted
    // behind the page.
    page->setAutoFillBackground(true);
    QPalette background = page->palette();
    background.setColor(QPalette::Window, Silver);
    page->setPalette(background);

    // The letter bar: letters with records in blue, empty ones in grey.
    auto* letters = new QWidget(page);
    letters->setObjectName(QStringLiteral("Panel5"));
    auto* letterRow = new QGridLayout(letters);
    letterRow->setSpacing(0);
    letterRow->setContentsMargins(0, 0, 0, 0);
    // Letters found in this string are drawn blue as having records; all the others are drawn
    // grey.
    const QString withRecords = QStringLiteral("ABCDGHKLMNPRSTW");
    for (int i = 0; i < 26; ++i) {
        const QChar letter('A' + i);
        auto* button = new TColorButton(letters);
        button->setObjectName(QStringLiteral("ColorButton%1").arg(i + 1));
        button->setText(letter);
        button->setToolTip(QStringLiteral("Jump to Page beginning with %1").arg(letter));
        button->setFixedSize(29, 23);
        button->setStayDown(true);
        const bool filled = withRecords.contains(letter);
        button->setTextColor(filled ? Blue : Grey);
        button->setBgndColor(Silver);
        button->setSelTextColor(White);
        button->setSelBgndColor(Grey);
        // i / 13 and i % 13 put the 26 letters on two rows of 13, so N (i = 13) starts row 1 at
        // column 0.
        letterRow->addWidget(button, i / 13, i % 13);
        connect(button, &QAbstractButton::clicked, this,
                [this, letter] { showStatus(QStringLiteral("Letter %1").arg(letter)); });
        // C starts selected and Z disabled, so the bar shows both of those states.
        if (letter == QLatin1Char('C'))
            button->setSelected(true);
        if (letter == QLatin1Char('Z'))
            button->setEnabled(false);
    }

    // This is set by the first record row, because the header takes its cell geometry from a real
    // record button.
    QWidget* header = nullptr;
    auto* rows = new QVBoxLayout;
    rows->setSpacing(2);
    for (int row = 0; row < RecordRows; ++row) {
        auto* button = new TFormatedButton(page);
        button->setObjectName(QStringLiteral("RecordButton%1").arg(row));
        button->setFixedSize(377, 23);
        button->setStayDown(true);
        button->setColumnGap(0);
        button->setTabStop(true);
        button->setTextColor(Blue);
        button->setBgndColor(Silver);
        button->setSelTextColor(White);
        button->setSelBgndColor(Grey);
        button->setToolTip(QStringLiteral("Left Click - Details; Right Click - Menu"));
        // Each row gets three empty cells from Columns; their text is set afterwards by cell
        // index.
        for (const Column& column : Columns)
            button->addCell(QString(), column.percentage, column.rightAligned);
        if (row < int(std::size(Records))) {
            const SampleRecord& record = Records[row];
            button->setCellText(0, QString::fromUtf8(record.title));
            // The address and date text start with a space; with the column gap set to 0, nothing
            // else parts them from the previous cell.
            button->setCellText(1, QLatin1Char(' ') + QString::fromUtf8(record.address));
            button->setCellText(2, QLatin1Char(' ') + QString::fromUtf8(record.date));
        }
        connect(button, &QAbstractButton::clicked, this,
                [this, row] { showStatus(QStringLiteral("Record row %1").arg(row)); });
        if (row == 2)
            button->setSelected(true);
        // The header is built only after row 0 has its size and all three cells, so cellPlacements
        // already sees the final geometry.
        if (row == 0)
            header = buildHeader(page, button);
        rows->addWidget(button);
    }

    auto* sortButton = new TNoFocusBitBtn(page);
    sortButton->setObjectName(QStringLiteral("SortButton1"));
    sortButton->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    sortButton->setText(QStringLiteral("Title"));
    connect(sortButton, &QAbstractButton::clicked, this,
            [this] { showStatus(QStringLiteral("Sort button (the focus stayed where it was)")); });

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(letters);
    layout->addWidget(sortButton, 0, Qt::AlignLeft);
    // header is non-null here because RecordRows is above zero, so row 0 always builds it.
    layout->addWidget(header);
    layout->addLayout(rows);
    layout->addStretch();
    return page;
}

QWidget* DemoWindow::buildFields()
{
    auto* fields = new QWidget(this);
    fields->setObjectName(QStringLiteral("PgRight"));
    // The one edit menu serves every control attached below. Its signals pass the menu itself, and
    // popupControl names the control it was opened on.
    auto* menu = new TEditMenu(this);
    connect(menu, &TEditMenu::OnSetFont, this, [this](TEditMenu* sender) {
        showStatus(QStringLiteral("Font requested for %1").arg(sender->popupControl()->objectName()));
    });
    connect(menu, &TEditMenu::OnSetColor, this, [this](TEditMenu* sender) {
        showStatus(QStringLiteral("Colour requested for %1").arg(sender->popupControl()->objectName()));
    });

    auto* title = new TClickEdit(fields);
    title->setObjectName(QStringLiteral("R0"));
    title->setText(QStringLiteral("Coffee roasters"));
    title->setButtonHint(QStringLiteral("Click To Capture Web Page Title"));

    auto* address = new TClickEdit(fields);
    address->setObjectName(QStringLiteral("R1"));
    address->setText(QStringLiteral("http://roast.example.com/beans/list.html"));
    address->setButtonHint(QStringLiteral("Click To Capture Web Page Address"));

    auto* date = new TClickEdit(fields);
    date->setObjectName(QStringLiteral("R7"));
    date->setText(QStringLiteral("01/30/1998"));
    date->setLockWhenDisabled(true);
    date->setEnabled(false);
    date->setButtonHint(QStringLiteral("Locked: select and copy, the button still works"));

    auto* plain = new TClickEdit(fields);
    plain->setObjectName(QStringLiteral("R4"));
    plain->setText(QStringLiteral("no button here"));
    plain->setButtonVisible(false);

    auto* directory = new TDirEdit(fields);
    directory->setObjectName(QStringLiteral("DataDir"));
    directory->setText(QStringLiteral("/tmp"));

    // The web address field: its button sends the address to a running
    // browser, its own menu also takes the browser's address.
    auto* web = new browser::TWebEdit(fields);
    web->setObjectName(QStringLiteral("WebEdit1"));
    web->setText(QStringLiteral("http://roast.example.com/"));
    connect(web, &browser::TWebEdit::OnSetFont, this,
            [this] { showStatus(QStringLiteral("Font requested for WebEdit1")); });
    connect(web, &browser::TWebEdit::OnSetColor, this,
            [this] { showStatus(QStringLiteral("Colour requested for WebEdit1")); });

    auto* notes = new QPlainTextEdit(fields);
    notes->setObjectName(QStringLiteral("R15"));
    notes->setTabChangesFocus(true);
    notes->setPlainText(QStringLiteral("Right-click any field for the edit menu.\nLoad and Save appear only here."));
    // The help context goes on as a dynamic property under the editors' property name, where code
    // reading that property finds it on this widget.
    notes->setProperty(editors::HelpContextProperty, 36);

    // Only the four TClickEdit fields report their button clicks here; the directory and web
    // fields are not connected.
    for (TClickEdit* edit : {title, address, date, plain}) {
        connect(edit, &TClickEdit::BtnClick, this, [this](TClickEdit* sender) {
            showStatus(QStringLiteral("Button of %1: %2").arg(sender->objectName(), sender->text()));
        });
    }
    // The web address field is left out, since it carries its own menu and sends its font and
    // colour requests through the connections above.
    for (QWidget* control : std::initializer_list<QWidget*>{title, address, date, plain, directory, notes})
        menu->attachTo(control);

    auto* form = new QFormLayout(fields);
    form->addRow(QStringLiteral("Title:"), title);
    form->addRow(QStringLiteral("Address:"), address);
    form->addRow(QStringLiteral("Date (locked):"), date);
    form->addRow(QStringLiteral("Keywords:"), plain);
    form->addRow(QStringLiteral("Directory:"), directory);
    form->addRow(QStringLiteral("Web address:"), web);
    form->addRow(QStringLiteral("Notes:"), notes);
    return fields;
}

void DemoWindow::showStatus(const QString& text)
{
    // This is the single place where the demo's signals reach the window; each call replaces the
    // label's previous text.
    status_->setText(text);
}
