/*
 * Turns a golden file from NK_GOLDEN_DIR into the bytes it describes, so tests can compare encoder
 * output byte for byte and feed decoders with it; a missing file or a bad token throws instead of
 * returning partial bytes.
 */
#pragma once
// Reads the annotated golden files: hex byte tokens, "quoted" ASCII text,
// "#" comments to the end of the line.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <stdexcept>

inline QByteArray readGolden(const QString& name)
{
    QFile file(QStringLiteral(NK_GOLDEN_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("golden file missing: " + name.toStdString());
    const QByteArray text = file.readAll();
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size();) {
        const char c = text.at(i);
        if (c == '#') {
            while (i < text.size() && text.at(i) != '\n')
                ++i;
        } else if (c == '"') {
            const qsizetype end = text.indexOf('"', i + 1);
            bytes += text.mid(i + 1, end - i - 1);
            i = end + 1;
        } else if (QChar::fromLatin1(c).isSpace()) {
            ++i;
        } else {
            bool ok = false;
            // Two characters are read as one hex byte, e.g. ff gives 0xFF, and a pair that is not
            // hex throws.
            bytes += static_cast<char>(text.mid(i, 2).toInt(&ok, 16));
            if (!ok)
                throw std::runtime_error("bad golden token in " + name.toStdString());
            i += 2;
        }
    }
    return bytes;
}
