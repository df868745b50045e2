#include "platform/log.h"

namespace platform {

namespace {
LogSink* currentSink = nullptr;
}

void setLogSink(LogSink* sink) { currentSink = sink; }

LogSink* logSink() { return currentSink; }

void logLine(const QString& line)
{
    if (currentSink != nullptr)
        currentSink->append(line);
}

void logError(const QString& what) { logLine(QStringLiteral("Error: ") + what); }

} // namespace platform
