#pragma once
// The program's log "netkessel.log" in the program directory: every message
// box shown and every error caught, one time-stamped line each, so that a
// user can send it with a bug report. When it grows past its limit the
// oldest half is dropped.

#include "platform/log.h"

#include <QString>

namespace shell {

inline constexpr const char* logFileName = "netkessel.log";

class FileLog : public platform::LogSink {
public:
    explicit FileLog(QString path, qint64 maxBytes = 256 * 1024);
    void append(const QString& line) override;
    const QString& path() const { return path_; }

private:
    void shrink();
    QString path_;
    qint64 maxBytes_;
};

// Installs a FileLog as the platform's log sink for its lifetime.
class InstalledFileLog {
public:
    explicit InstalledFileLog(const QString& programDir);
    ~InstalledFileLog();
    InstalledFileLog(const InstalledFileLog&) = delete;
    InstalledFileLog& operator=(const InstalledFileLog&) = delete;

private:
    FileLog log_;
    platform::LogSink* previous_;
};

} // namespace shell
