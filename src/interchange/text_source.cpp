/*
 * Reads a file in 256 KiB chunks and hands them on as UTF-8 bytes. The first four bytes of the
 * first chunk decide whether a byte order mark names the encoding. A UTF-8 mark is skipped; any
 * other mark sets up a decoder that turns every later chunk into UTF-8. The returned view points
 * into chunk_ or converted_ and holds only until the next call.
 */
#include "interchange/text_source.h"

namespace interchange {
namespace {

constexpr qint64 ChunkBytes = 256 * 1024;

} // namespace

TextSource::TextSource(const QString& path) : file_(path) {}

bool TextSource::open() { return file_.open(QIODevice::ReadOnly); }

std::optional<std::string_view> TextSource::next()
{
    for (;;) {
        chunk_.resize(std::size_t(ChunkBytes));
        const qint64 got = file_.read(chunk_.data(), ChunkBytes);
        // QIODevice::read returns -1 on an error; the caller then reads errorString().
        if (got < 0)
            return std::nullopt;
        // Reading zero bytes means the end of the file, reported as an empty view rather than
        // nullopt.
        if (got == 0)
            return std::string_view();
        chunk_.resize(std::size_t(got));
        std::string_view bytes = chunk_;
        if (!started_) {
            started_ = true;
            // A mark is at most four bytes long.
            const auto head = QByteArrayView(chunk_.data(), qsizetype(std::min<std::size_t>(chunk_.size(), 4)));
            if (const auto marked = QStringConverter::encodingForData(head)) {
                if (*marked == QStringConverter::Utf8)
                    bytes.remove_prefix(3);
                else
                    decoder_.emplace(*marked);
            }
        }
        if (decoder_) {
            // The decoder keeps a character split between two chunks for
            // the next one.
            const QString text = (*decoder_)(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
            converted_ = text.toStdString();
            bytes = converted_;
        }
        // A chunk can convert to nothing, such as only part of a character held for the next
        // chunk. An empty view would read as the end of the file, so the next chunk is read
        // instead.
        if (!bytes.empty())
            return bytes;
    }
}

} // namespace interchange
