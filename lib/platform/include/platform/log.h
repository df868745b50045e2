#pragma once
// Where the program's log lines go. The shell installs the file log
// ("netkessel.log" in the program directory); without a sink lines are
// dropped. Message boxes log themselves; code that catches an error and
// handles it calls logError.

#include <QString>

namespace platform {

class LogSink {
public:
    virtual ~LogSink() = default;
    // One line of text without a line end; the sink adds the time stamp.
    virtual void append(const QString& line) = 0;
};

// The sink stays owned by the caller; pass nullptr to remove it.
void setLogSink(LogSink* sink);
LogSink* logSink();

void logLine(const QString& line);
// A text for a log line: its line breaks shown as "\r" and "\n".
QString oneLogLine(const QString& text);
void logError(const QString& what);

} // namespace platform
