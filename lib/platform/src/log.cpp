/*
 * One sink for the whole process; lines are dropped while none is set. oneLogLine keeps a text on
 * one line by writing "\r" and "\n" as the two characters backslash and letter.
 */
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

QString oneLogLine(const QString& text)
{
    QString flat = text;
    flat.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return flat;
}

void logError(const QString& what) { logLine(QStringLiteral("Error: ") + what); }

} // namespace platform
