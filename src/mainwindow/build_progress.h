#pragma once
// The progress window of an index build (the first sort by a column): it
// opens with the build's first report, so a sort whose tag exists shows
// none, fills while the records are read and then while the pages are
// written, and keeps repainting while the build holds the thread.

#include <QElapsedTimer>
#include <QPointer>

#include <memory>

class QWidget;

namespace dbase {
struct BuildProgress;
}

namespace shell {
class TPercentDlg;
}

namespace mainwindow {

inline constexpr const char* SortProgressCaption = "Sorting - Please Wait...";

class BuildProgressWindow {
public:
    explicit BuildProgressWindow(QWidget* parent);
    ~BuildProgressWindow();
    BuildProgressWindow(const BuildProgressWindow&) = delete;
    BuildProgressWindow& operator=(const BuildProgressWindow&) = delete;

    void report(const dbase::BuildProgress& progress);
    // The build ended: the window closes.
    void close();

    // The gauge's position (of kSteps) for a report: reading the records
    // fills the first kReadingSteps, writing the pages the rest.
    static qint64 positionOf(const dbase::BuildProgress& progress);
    static constexpr qint64 kSteps = 1000;
    static constexpr qint64 kReadingSteps = 600;

private:
    QPointer<QWidget> parent_;
    std::unique_ptr<shell::TPercentDlg> window_;
    QElapsedTimer sinceEvents_;
};

} // namespace mainwindow
