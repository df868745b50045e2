#include "mainwindow/Unit3.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

TForm3::TForm3(const store::DatabaseLocation& location, QWidget* owner)
    : QMainWindow(owner, Qt::Window), database_(std::make_unique<store::Database>(location, this))
{
    setObjectName(QStringLiteral("Form3"));
    buildMenus();
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->addStretch();
    B_Exit = new QPushButton(QStringLiteral("Exit"), central);
    B_Exit->setObjectName(QStringLiteral("B_Exit"));
    connect(B_Exit, &QPushButton::clicked, this, &TForm3::B_ExitClick);
    layout->addWidget(B_Exit, 0, Qt::AlignRight);
    setCentralWidget(central);
    resize(800, 560);

    databaseOpen_ = database_->open();
    if (databaseOpen_)
        database_->openRecordTable();
    setWindowTitle(QStringLiteral("Kavrel Netkessel - Database: ") + database_->catalogName());
}

TForm3::~TForm3() = default;

void TForm3::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    QAction* exit = file->addAction(QStringLiteral("&Exit"));
    exit->setObjectName(QStringLiteral("Exit1"));
    connect(exit, &QAction::triggered, this, &TForm3::B_ExitClick);
}

void TForm3::B_ExitClick() { emit exitRequested(); }

void TForm3::closeEvent(QCloseEvent* event)
{
    if (hidesOnClose_) {
        hide();
        event->ignore();
        return;
    }
    event->ignore();
    emit exitRequested();
}

shell::WindowPlacement TForm3::placement() const
{
    const QRect frame = geometry();
    return {frame.top(), frame.left(), frame.width(), frame.height(), frame.width() / 3};
}

void TForm3::applyPlacement(const shell::WindowPlacement& placement)
{
    if (placement.usable())
        setGeometry(placement.left, placement.top, placement.width, placement.height);
}
