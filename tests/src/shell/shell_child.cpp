// A second program over the same data root for the account tests:
//   shell_test_child hold-lock <path>
//     takes the lock, prints "holding" and keeps it until its standard
//     input ends;
//   shell_test_child change-password <dataRoot> <userId>
//     runs the password change of that user; every dialog it would open is
//     cancelled, every message box shown is printed.

#include "shell/file_lock.h"
#include "shell/password_dialog.h"

#include <platform/fakes.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <iostream>
#include <string>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const std::string mode = argv[1];
    if (mode == "hold-lock") {
        const shell::FileLock lock(QString::fromLocal8Bit(argv[2]));
        if (!lock.acquired())
            return 1;
        std::cout << "holding" << std::endl;
        std::string line;
        std::getline(std::cin, line);
        return 0;
    }
    if (mode == "change-password" && argc == 4) {
        platform::FakeServices fakes;
        QTimer cancelDialogs;
        QObject::connect(&cancelDialogs, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        cancelDialogs.start(5);
        shell::Accounts accounts;
        accounts.dataRoot = QString::fromLocal8Bit(argv[2]);
        accounts.programDir = accounts.dataRoot;
        accounts.login.supervisor = false;
        accounts.login.userId = QString::fromLocal8Bit(argv[3]);
        shell::changePassword(accounts);
        for (const QString& text : fakes.messages.texts())
            std::cout << text.toStdString() << std::endl;
        return 0;
    }
    return 2;
}
