#include "filter/apply_filter.h"

#include <platform/services.h>
#include <shell/percent.h>
#include <store/database.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

namespace filter {

namespace {

// Keeps a window disabled while it lives.
class DisabledWindow {
public:
    explicit DisabledWindow(QWidget* window)
        : window_(window), wasEnabled_(window && window->isEnabled())
    {
        if (window_)
            window_->setEnabled(false);
    }
    ~DisabledWindow()
    {
        if (window_)
            window_->setEnabled(wasEnabled_);
    }
    DisabledWindow(const DisabledWindow&) = delete;
    DisabledWindow& operator=(const DisabledWindow&) = delete;

private:
    QPointer<QWidget> window_;
    bool wasEnabled_;
};

// The message loop runs this often during the pass.
constexpr int EventsEveryMs = 40;

} // namespace

MarkResult applyFilter(store::Database& database, TFilterList& filter, QWidget* window)
{
    MarkResult result;
    if (database.listTable().isReadOnly()) {
        // The marks live in the records: nothing could be written.
        result.error = QLatin1String(ReadOnlyDatabaseText);
        platform::messages().error(result.error, window);
        return result;
    }
    {
        const platform::HourglassCursor hourglass;
        const DisabledWindow disabled(window);
        // No parent: the progress window stays live while the window is
        // disabled.
        shell::TPercentDlg progress {QLatin1String(ApplyingFilterCaption)};
        QCoreApplication::processEvents();
        QElapsedTimer sinceEvents;
        sinceEvents.start();
        result = markAllRecords(database.listTable(), filter, [&](std::uint64_t done, std::uint64_t total) {
            progress.setTotal(qint64(total));
            progress.setPosition(qint64(done));
            if (sinceEvents.elapsed() >= EventsEveryMs) {
                QCoreApplication::processEvents();
                sinceEvents.restart();
            }
        });
    }
    if (!result.completed())
        platform::messages().error(result.error, window);
    else if (result.inUse > 0)
        platform::messages().information(recordsInUseText(result.inUse), window);
    return result;
}

} // namespace filter
