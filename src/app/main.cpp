#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Netkessel"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kavrel Netkessel"));
    window.resize(800, 560);
    window.show();
    return QApplication::exec();
}
