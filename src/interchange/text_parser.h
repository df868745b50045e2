#pragma once
// Reads the delimited text layout (text_format.h) as a state machine fed
// chunks of bytes: it reports each value with the chosen field it belongs
// to, and the end of each record. It knows no table; memory stays bounded
// whatever it is fed (values are cut, a memo may grow to MaxMemoBytes).
//
// Plain mode (no delimiter): the separator ends a value, a line end ends
// the value and the line; a line that ends before the last chosen field
// continues the record on the next line, values after the last chosen field
// are skipped to the line's end, and empty lines are skipped while the
// record holds no value. Delimited mode: bytes between values are skipped
// up to the next opening delimiter; inside a value a doubled delimiter is
// one delimiter, a delimiter before the separator or a line end (or the
// end of the file) closes the value, and any other lone delimiter stays in
// the value with the byte after it. A memo's text is everything between
// its two markers, separators and line ends included (in delimited mode a
// doubled delimiter inside it is one). At the end of the file a record
// holding any value is complete; missing fields stay empty.

#include "interchange/text_format.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace interchange {

class TextParser {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        // A value of the chosen field at slot: raw bytes, a value that is
        // not a memo cut after MaxValueBytes + 3 bytes (see valueText()).
        virtual void value(std::size_t slot, std::string_view bytes) = 0;
        // The record's values are complete.
        virtual void recordEnd() = 0;
    };

    // memoSlots: one entry per chosen field, true for a memo field.
    TextParser(TextFormat format, std::vector<bool> memoSlots, Listener& listener);

    // Feeds the next bytes of the file; false once the parser has stopped
    // (a memo left open too long): nothing more is read.
    bool feed(std::string_view bytes);
    // The file ended: a record holding any value is reported.
    void finish();

    bool stopped() const { return stopped_; }
    // The line (from 1) the memo that stopped the parser began on.
    std::uint64_t openMemoLine() const { return memoLine_; }

private:
    enum class State {
        Value,            // collecting a value (plain), or inside delimiters
        BetweenFields,    // delimited: looking for the opening delimiter
        AfterDelimiter,   // delimited: a delimiter inside a value, next byte decides
        Memo,             // between the memo markers
        AfterMemoDelimiter,
        MemoClosed,       // the closing marker was read; waiting for the value's end
        SkipLine,         // the record is complete; the rest of its line is skipped
        SkipLineAfterCr,
    };

    void step(unsigned char byte);
    void append(unsigned char byte);
    void appendToMemo(char byte);
    void openMemo();
    void endField(bool lineEnded);
    State fieldStart() const { return format_.delimiter ? State::BetweenFields : State::Value; }
    bool isMemoSlot() const { return memoSlots_[slot_]; }

    const TextFormat format_;
    const std::vector<bool> memoSlots_;
    Listener& listener_;
    State state_;
    std::size_t slot_ = 0;
    std::string buffer_;
    bool recordStarted_ = false;
    bool stopped_ = false;
    std::uint64_t line_ = 1;
    std::uint64_t memoLine_ = 0;
};

// The text to store for a value the parser reported: UTF-8 (bytes that are
// not are read as Windows-1252), a value that is not a memo cut to
// MaxValueBytes at a character boundary.
std::string valueText(std::string_view bytes, bool memo);

} // namespace interchange
