#pragma once
// Drives the modal dialogs a command opens with exec(): the action runs on
// the dialog of that objectName once it is the active modal widget.

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>

inline void onModal(const QString& name, std::function<void(QDialog*)> action, int triesLeft = 500)
{
    QTimer::singleShot(triesLeft == 500 ? 0 : 10, [name, action = std::move(action), triesLeft]() mutable {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->objectName() == name && dialog->isVisible()) {
            action(dialog);
            return;
        }
        if (triesLeft > 0)
            onModal(name, std::move(action), triesLeft - 1);
    });
}
