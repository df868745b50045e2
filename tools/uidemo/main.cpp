// Shows the widget kit in a window. With "--grab FILE" it writes a picture
// of the window to FILE and ends, which also works on the offscreen
// platform. "--edit-menu" opens the edit menu at start, to look at it.

#include "demo_window.h"

#include "editors/edit_menu.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption grabOption(QStringLiteral("grab"), QStringLiteral("Write a picture of the window to <file> and quit."),
                                        QStringLiteral("file"));
    parser.addOption(grabOption);
    const QCommandLineOption menuOption(QStringLiteral("edit-menu"),
                                        QStringLiteral("Open the edit menu on the address field at start."));
    parser.addOption(menuOption);
    parser.process(app);

    DemoWindow window;
    window.resize(900, 420);
    window.show();
    window.activateWindow();
    // Like the book, start with the focus on the selected record.
    if (QWidget* selectedRow = window.findChild<QWidget*>(QStringLiteral("RecordButton2")))
        selectedRow->setFocus();

    if (parser.isSet(menuOption)) {
        QTimer::singleShot(100, &window, [&window] {
            auto* address = window.findChild<QLineEdit*>(QStringLiteral("R1"));
            auto* menu = window.findChild<editors::TEditMenu*>();
            address->setSelection(7, 5);
            menu->popupFor(address, address->mapToGlobal(QPoint(40, address->height())));
        });
    }
    if (parser.isSet(grabOption)) {
        const QString file = parser.value(grabOption);
        QTimer::singleShot(200, &window, [&window, file] {
            const bool saved = window.grab().save(file);
            if (!saved)
                std::fprintf(stderr, "Cannot write %s\n", qPrintable(file));
            QApplication::exit(saved ? 0 : 1);
        });
    }
    return QApplication::exec();
}
