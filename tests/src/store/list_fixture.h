#pragma once
// A program directory with the template tables and a database directory
// for lookup lists, with independent checks: python3-dbfread reads the
// lists back, nkdb writes to them and holds them from another process.

#include "store/list_files.h"
#include "store/template_files.h"

#include <dbase/table.h>
#include <platform/fakes.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class ListFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        programDir = root.path() + "/program";
        dir = root.path() + "/DATA";
        ASSERT_TRUE(QDir().mkpath(dir));
        ASSERT_TRUE(store::installTemplateTables(programDir));
    }

    QString listPath(const QString& name = QStringLiteral("list1.dbf")) const { return dir + u'/' + name; }

    // A list made as the program makes it, holding these entries (bytes as
    // given, so that tests can store what is not UTF-8).
    void makeList(const std::vector<std::string>& entries, const QString& name = QStringLiteral("list1.dbf"))
    {
        store::ListFile(dir, name).createIfMissing(programDir);
        dbase::Table table;
        table.open(listPath(name).toStdString());
        for (const std::string& entry : entries) {
            table.append();
            table.setString(0, entry);
            table.post();
        }
    }

    // The entries as an independent reader sees them, in file order.
    QStringList readBack(const QString& name = QStringLiteral("list1.dbf")) const
    {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import dbfread, json, sys\n"
                                     "t = dbfread.DBF(sys.argv[1], encoding='utf-8')\n"
                                     "print(json.dumps([r[t.field_names[0]] for r in t]))\n"),
                      listPath(name)});
        EXPECT_TRUE(python.waitForFinished(30000));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        QStringList items;
        for (const auto& value : QJsonDocument::fromJson(python.readAllStandardOutput()).array())
            items.append(value.toString());
        return items;
    }

    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Runs nkdb to its end; its standard output.
    static QString nkdb(const QStringList& arguments, const QByteArray& input = {})
    {
        QProcess tool;
        tool.start(QStringLiteral(NK_NKDB), arguments);
        tool.write(input);
        tool.closeWriteChannel();
        EXPECT_TRUE(tool.waitForFinished(30000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        return QString::fromUtf8(tool.readAllStandardOutput());
    }

    // Ends the holding process (by its own handle) and waits for it.
    struct StopProcess {
        void operator()(QProcess* process) const
        {
            process->kill();
            process->waitForFinished(10000);
            delete process;
        }
    };
    using Holder = std::unique_ptr<QProcess, StopProcess>;

    // Another process holding the table exclusively until it is destroyed.
    static Holder holdExclusively(const QString& path)
    {
        Holder tool(new QProcess);
        tool->start(QStringLiteral(NK_NKDB),
                    {QStringLiteral("open"), path, QStringLiteral("--exclusive"), QStringLiteral("--hold"),
                     QStringLiteral("60")});
        while (!tool->canReadLine() && tool->waitForReadyRead(10000)) {
        }
        EXPECT_EQ(tool->readLine().trimmed(), "holding");
        return tool;
    }

    QTemporaryDir root;
    QString programDir;
    QString dir;
    platform::FakeServices fake;
};
