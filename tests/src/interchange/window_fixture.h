#pragma once
// The main window over a database in a temporary program directory, with
// the fakes answering, and the steps every Export and Import test takes:
// the kind form, the forms after it, the lines of a file written.

#include "modal.h"

#include <mainwindow/main_window.h>
#include <platform/fakes.h>
#include <store/sort_index.h>
#include <store/template_files.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace windowfixture {

constexpr int Recno = 0;
constexpr int Mark = 1;
constexpr int Title = 2;

class InterchangeWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(store::installTemplateTables(home.path()));
        ASSERT_TRUE(QDir().mkpath(dataDir()));
        options = shell::defaultUserOptions(dataDir());
    }

    QString dataDir() const { return home.path() + "/DATA"; }
    std::string dataPath() const { return (dataDir() + "/data.dbf").toStdString(); }

    // The database before the window opens it: titles with their marks,
    // sorted by title.
    void prepare(const std::vector<std::pair<const char*, const char*>>& records)
    {
        dbase::Table::copy((home.path() + "/data.dbf").toStdString(), dataPath());
        dbase::Table table;
        table.open(dataPath());
        double number = 0;
        for (const auto& [title, mark] : records) {
            table.append();
            table.setNumber(Recno, ++number);
            table.setString(Mark, mark);
            table.setString(Title, title);
            table.post();
        }
        table.close();
        store::writeSortFile(store::sortFilePath(dataPath()), {Title, 0, 0, 0});
    }

    TForm3& openWindow(bool readOnly = false)
    {
        TForm3::Setup setup;
        setup.location = {home.path(), dataDir(), QStringLiteral("data.dbf")};
        setup.options = &options;
        setup.reminders = &reminders;
        // A user whose public rights are "Read Only", in the public
        // directory.
        accounts.programDir = home.path();
        accounts.dataRoot = home.path();
        accounts.login.supervisor = !readOnly;
        accounts.login.access = readOnly ? shell::PublicReadOnly : shell::PublicReadWrite;
        accounts.login.homeDir = dataDir();
        setup.accounts = &accounts;
        setup.homeDir = dataDir();
        window = std::make_unique<TForm3>(std::move(setup));
        return *window;
    }

    void trigger(const char* action) { window->action(action)->trigger(); }

    static void press(QDialog* dialog, const char* name)
    {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QLatin1String(name)), Qt::LeftButton);
    }

    // The kind form answers with the item at index, then the next form.
    static void chooseKind(int index, const QString& next, std::function<void(QDialog*)> then)
    {
        onModal(QStringLiteral("TImportSourceDlg"), [index, next, then](QDialog* form) {
            form->findChildren<QRadioButton*>()[index]->setChecked(true);
            onModal(next, then);
            press(form, "OKBtn");
        });
    }

    // Export or Import of a text file with the Title field alone.
    void runText(const char* action)
    {
        chooseKind(0, QStringLiteral("TExpImpDlg"), [](QDialog* form) {
            press(form, "IncludeBtn");
            press(form, "OKBtn");
        });
        trigger(action);
    }

    // Export or Import of the dBase file typed as name.
    void runDbase(const char* action, const QString& name)
    {
        chooseKind(1, QStringLiteral("TSelectFileDlg"), [name](QDialog* chooser) {
            chooser->findChild<QLineEdit*>(QStringLiteral("FileName"))->setText(name);
            press(chooser, "OKBtn");
        });
        trigger(action);
    }

    QStringList lines(const QString& file)
    {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QStringList all = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
        if (!all.isEmpty() && all.last().isEmpty())
            all.removeLast();
        return all;
    }

    QTemporaryDir home;
    platform::FakeServices fake;
    shell::UserOptions options;
    shell::Accounts accounts;
    shell::ReminderDates reminders;
    std::unique_ptr<TForm3> window;
};


} // namespace windowfixture
