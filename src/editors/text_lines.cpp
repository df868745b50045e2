#include "editors/text_lines.h"

#include <shell/stored_text.h>

#include <QFile>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QSaveFile>
#include <QStringDecoder>

namespace editors {

QString memoText(const QPlainTextEdit& memo)
{
    QString text = memo.document()->toRawText();
    // Blocks are parted by paragraph separators, and Shift+Enter puts a
    // line separator inside a block: both end a line of the memo.
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u'\n';
    }
    return text;
}

QString decodeText(const QByteArray& bytes)
{
    // A byte order mark names the encoding (UTF-16 and UTF-32 files start
    // with one); the decoder drops the mark itself.
    if (const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes);
        marked && *marked != QStringConverter::Utf8) {
        QStringDecoder decoder(*marked);
        const QString text = decoder(bytes);
        if (!decoder.hasError())
            return text;
    }
    return shell::decodeStoredText(bytes);
}

std::optional<QStringList> readTextLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QString text = decodeText(file.readAll());
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // The end of the last line is no line of its own.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool writeTextLines(const QString& path, const QStringList& lines)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const QString& line : lines) {
        file.write(line.toUtf8());
        file.write("\n", 1);
    }
    return file.commit();
}

} // namespace editors
