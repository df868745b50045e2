#pragma once
// A text file read in large chunks as UTF-8 bytes: a UTF-8 byte order mark
// is skipped, a file that starts with another mark (UTF-16, UTF-32) is
// converted from the encoding it names. Other bytes are passed on as they
// are (values that are not UTF-8 are read as Windows-1252 later).

#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <optional>
#include <string>
#include <string_view>

namespace interchange {

class TextSource {
public:
    explicit TextSource(const QString& path);

    // False with errorString() when the file cannot be opened.
    bool open();
    // The next bytes; empty at the end of the file. std::nullopt on a read
    // error (errorString()).
    std::optional<std::string_view> next();
    QString errorString() const { return file_.errorString(); }

private:
    QFile file_;
    std::string chunk_;
    std::string converted_;
    std::optional<QStringDecoder> decoder_;
    bool started_ = false;
};

} // namespace interchange
