#pragma once
// The progress window of an export or import (TPercentDlg): an export's bar
// runs once over all the records it writes, its caption naming the letter
// being walked; an import hides the bar and counts the records read in a
// label ("Record #: " and the count). The label and the window's messages
// get their turn at most every 50 ms, so a long run stays live without
// paying for a repaint per record. The hourglass shows while it lives.

#include "interchange/progress.h"

#include <platform/services.h>

#include <QElapsedTimer>
#include <QString>
#include <memory>

class QWidget;

namespace shell {
class TPercentDlg;
}

namespace interchange {

inline constexpr const char* ExportingCaption = "Exporting. Please Wait...";
inline constexpr const char* ImportingCaption = "Importing. Please Wait...";
inline constexpr const char* RecordCounterText = "Record #: ";

class ProgressWindow : public Progress {
public:
    enum class Kind { Export, Import };
    // How often the window repaints and lets pending messages run.
    static constexpr int RefreshMilliseconds = 50;

    ProgressWindow(Kind kind, QWidget* parent = nullptr);
    ~ProgressWindow() override;

    void started(std::uint64_t total) override;
    void rangeEntered(const std::string& label) override;
    void advanced(std::uint64_t done) override;

    shell::TPercentDlg* window() const { return window_.get(); }

private:
    // True when the last refresh is long enough ago.
    bool due();
    void refresh();

    Kind kind_;
    platform::HourglassCursor hourglass_;
    std::unique_ptr<shell::TPercentDlg> window_;
    QElapsedTimer sinceRefresh_;
};

} // namespace interchange
