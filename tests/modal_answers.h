#pragma once
// Answers the modal dialogs that the code under test opens, one step per
// dialog in the order they appear, found by objectName like a user finds
// them by sight. Steps left over mean a dialog the test expected never
// came.

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

class ModalAnswers {
public:
    using Step = std::function<void(QDialog&)>;

    ModalAnswers()
    {
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }

    // The next dialog must be `name`; the step answers it.
    ModalAnswers& then(const QString& name, Step step)
    {
        steps_.push_back({name, std::move(step)});
        return *this;
    }
    // Types into the dialog's edits (objectName -> text), then presses the
    // button.
    ModalAnswers& fill(const QString& name, std::vector<std::pair<const char*, QString>> texts,
                       const char* button = "OKBtn")
    {
        return then(name, [texts = std::move(texts), button](QDialog& dialog) {
            for (const auto& [edit, text] : texts) {
                auto* line = dialog.findChild<QLineEdit*>(QLatin1String(edit));
                ASSERT_NE(line, nullptr) << edit;
                line->setText(text);
            }
            press(dialog, button);
        });
    }
    ModalAnswers& cancel(const QString& name) { return then(name, [](QDialog& dialog) { press(dialog, "CancelBtn"); }); }

    static void press(QDialog& dialog, const char* button)
    {
        auto* found = dialog.findChild<QPushButton*>(QLatin1String(button));
        ASSERT_NE(found, nullptr) << button;
        found->click();
    }

    std::size_t pending() const { return steps_.size(); }
    // The dialogs seen, in order.
    QStringList seen;

private:
    void poll()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog == last_.data())
            return;
        last_ = dialog;
        seen << dialog->objectName();
        if (steps_.empty()) {
            ADD_FAILURE() << "unexpected dialog " << dialog->objectName().toStdString();
            dialog->reject();
            return;
        }
        auto [name, step] = std::move(steps_.front());
        steps_.pop_front();
        EXPECT_EQ(dialog->objectName(), name);
        step(*dialog);
    }

    struct Expected {
        QString name;
        Step step;
    };
    std::deque<Expected> steps_;
    QPointer<QDialog> last_;
    QTimer timer_;
};
