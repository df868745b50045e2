// Usage: nk_bench_lookups [entries] [records] [nkdb]
//   (default 50000 entries; with nkdb, "Update Lists" on a database of
//   records made by "nkdb fill", default 100000)
// Builds a list of site-like categories in a temporary directory and times
// the lookup field on it (offscreen), each figure the median of its runs.

#include <editors/list_dialog.h>
#include <editors/lookup.h>
#include <editors/lookup_entries.h>
#include <platform/fakes.h>
#include <store/list_files.h>
#include <store/template_files.h>

#include <dbase/table.h>

#include <QApplication>
#include <QCompleter>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes the vector by value and sorts the copy. For an even count it returns the upper middle
// value, for example index 2 of 4. It needs at least one value, and every call in this file passes
// 5 or more runs.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs step `runs` times (prepare first, untimed); the median in ms.
double timed(int runs, const std::function<void(int)>& prepare, const std::function<void(int)>& step)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        prepare(i);
        const auto start = Clock::now();
        step(i);
        times.push_back(millisecondsSince(start));
    }
    return median(times);
}

std::vector<std::string> entries(int count)
{
    // Four of the first words are lowercase, so the list mixes capitals and small letters at the
    // start of entries.
    static const char* const first[] = {"Arts", "Books", "Cycling", "Dance", "Energy", "Films", "Gardens",
                                        "health", "Islands", "jazz", "Kites", "Law", "Maps", "news",
                                        "Opera", "Poetry", "Quilts", "radio", "Sailing", "Trains"};
    std::mt19937 random(11);
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back(std::string(first[random() % 20]) + " " + std::to_string(random() % 1000000) + " " +
                        std::to_string(i));
    return texts;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::FakeServices fakes;
    const int count = argc > 1 ? std::stoi(argv[1]) : 50000;
    const int records = argc > 2 ? std::stoi(argv[2]) : 100000;
    // With no third argument the nkdb path stays empty, and the Update Lists part at the end is
    // skipped.
    const QString nkdb = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();

    QTemporaryDir root;
    const QString programDir = root.path();
    const QString dir = root.path() + "/DATA";
    QDir().mkpath(dir);
    store::installTemplateTables(programDir);
    // The list file is created from the template tables installed just above, and only if it does
    // not exist yet.
    const store::ListFile list(dir, "list1.dbf");
    list.createIfMissing(programDir);
    const std::vector<std::string> texts = entries(count);
    auto start = Clock::now();
    list.addAll(texts);
    std::printf("list of %d entries built in %.0f ms\n", count, millisecondsSince(start));

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* lookup = new editors::TLookup(&window);
    auto* other = new QLineEdit(&window);
    auto* plain = new QLineEdit(&window);
    layout->addWidget(lookup);
    layout->addWidget(other);
    layout->addWidget(plain);
    window.show();
    // The window is made active so that focus changes and the simulated key clicks go to the
    // fields offscreen.
    QApplication::setActiveWindow(&window);
    lookup->setSource("list1.dbf");
    // Source and directories are set before the first ReloadItems call below.
    lookup->setDirectories(dir, programDir);

    const double read = timed(5, [](int) {}, [&](int) { (void)list.entries(); });
    const double rows = timed(5, [](int) {}, [&](int) { (void)list.rows(); });
    const QStringList read1 = list.entries();
    // Each run builds a new LookupEntries from the same QStringList, so only assign is timed and
    // not the reading of the list.
    const double sort = timed(5, [](int) {}, [&](int) { editors::LookupEntries e; e.assign(read1); });
    std::printf("reading the entries: %.2f ms, sorting: %.2f ms, the rows in index order: %.2f ms\n", read, sort, rows);
    const double reload = timed(7, [](int) {}, [&](int) { lookup->ReloadItems(); });
    std::printf("ReloadItems (%d entries):          %8.2f ms\n", int(lookup->Items().size()), reload);

    // One keystroke into an empty field, a different letter each time.
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTabcdefghijklmnopqrst");
    lookup->setFocus();
    // clearField returns a prepare function that empties the given field, so every keystroke
    // starts from an empty field.
    const auto clearField = [](QLineEdit* edit) { return [edit](int) { edit->clear(); }; };
    const double autoFill = timed(
        201, clearField(lookup->lineEdit()), [&](int i) { QTest::keyClick(lookup, letters.at(i % letters.size()).toLatin1()); });
    std::printf("Auto-Fill keystroke:                %8.3f ms (\"%s\")\n", autoFill, qPrintable(lookup->currentText()));

    // Qt's own inline completion over the same entries: as a combo box
    // sets it up (case-insensitive, model unsorted), and told that the
    // model is sorted ignoring case; warm (it keeps what it found for each
    // prefix) and cold (a new completer before each keystroke).
    const QStringList items = lookup->Items();
    // The model is a child of plain and is shared by all four completer setups.
    auto* model = new QStringListModel(items, plain);
    for (const bool sorted : {false, true}) {
        for (const bool cold : {false, true}) {
            const auto install = [&] {
                auto* completer = new QCompleter(model, plain);
                completer->setCaseSensitivity(Qt::CaseInsensitive);
                completer->setCompletionMode(QCompleter::InlineCompletion);
                if (sorted)
                    completer->setModelSorting(QCompleter::CaseInsensitivelySortedModel);
                // Deleting the previous completer before setCompleter means only one completer
                // exists at a time; on the first install there is none to delete.
                delete plain->completer();
                plain->setCompleter(completer);
            };
            install();
            plain->setFocus();
            const double qt = timed(
                cold ? 41 : 201,
                [&](int) {
                    plain->clear();
                    if (cold)
                        install();
                },
                [&](int i) { QTest::keyClick(plain, letters.at(i % letters.size()).toLatin1()); });
            std::printf("QCompleter inline keystroke (%s, %s): %8.3f ms (\"%s\")  Auto-Fill / Qt = %.3f\n",
                        sorted ? "sorted  " : "unsorted", cold ? "cold" : "warm", qt, qPrintable(plain->text()),
                        autoFill / qt);
        }
    }

    // Leaving the field with a value the list lacks: the append and the
    // reload that follows it.
    const double leave = timed(
        15,
        [&](int i) {
            lookup->setFocus(Qt::TabFocusReason);
            // The text changes with i, so each run leaves the field with a value the list does not
            // hold yet.
            lookup->setEditText(QStringLiteral("Unlisted value %1").arg(i));
        },
        [&](int) { other->setFocus(Qt::TabFocusReason); });
    std::printf("Leaving with a new value:           %8.2f ms\n", leave);

    const double dropDown = timed(
        7, [&](int) { lookup->setFocus(); }, [&](int) {
            lookup->showPopup();
            QApplication::processEvents();
            lookup->hidePopup();
        });
    std::printf("Opening the drop-down:              %8.2f ms\n", dropDown);

    // The dialog is built, shown and destroyed inside the timed step, so all three count toward
    // the figure.
    const double dialog = timed(5, [](int) {}, [&](int) {
        editors::TListDlg edit({programDir, dir}, editors::lookupListChoices({}), &window);
        edit.show();
        QApplication::processEvents();
    });
    std::printf("Opening Edit Lists:                 %8.2f ms\n", dialog);

    if (!nkdb.isEmpty()) {
        // nkdb first creates data.dbf and then fills it; the exit status of either run is not
        // checked.
        for (const QStringList& arguments : {QStringList{"create", dir + "/data.dbf"},
                                             QStringList{"fill", dir + "/data.dbf", QString::number(records)}}) {
            QProcess tool;
            tool.start(nkdb, arguments);
            tool.waitForFinished(-1);
        }
        // Every lookup list file that exists is removed, so the first Update Lists starts from
        // empty lists.
        for (const store::LookupList& l : store::LookupLists)
            if (dbase::Table::exists((dir + "/" + l.fileName).toStdString()))
                dbase::Table::remove((dir + "/" + l.fileName).toStdString());
        editors::TListDlg update({programDir, dir}, editors::lookupListChoices({}), &window);
        start = Clock::now();
        // The button is found by its object name "UpdateBtn". The second click runs on the lists
        // the first one filled.
        update.findChild<QPushButton*>("UpdateBtn")->click();
        const double first = millisecondsSince(start);
        start = Clock::now();
        update.findChild<QPushButton*>("UpdateBtn")->click();
        const double again = millisecondsSince(start);
        std::printf("Update Lists on %d records:    %8.0f ms into empty lists, %.0f ms again (nothing new)\n",
                    records, first, again);
        for (const store::LookupList& l : store::LookupLists)
            std::printf("  list%d.dbf: %d entries\n", l.number,
                        int(store::ListFile(dir, l.fileName).entries().size()));
        // The fake services record the messages instead of showing them, so any message from
        // Update Lists is printed here.
        for (const platform::Message& message : fakes.messages.shown)
            std::printf("  message: %s\n", qPrintable(message.text));
    }
    return 0;
}
