/*
 * Splits a byte stream in the delimited text layout into values, each tagged with its chosen-field
 * slot, and record ends. step() reads one byte at a time. feed() pushes each chunk's bytes through
 * step() until the parser stops, and finish() reports what the last state still holds. One buffer
 * collects the current value; endField() hands it to the listener, clears it and moves slot_ on,
 * wrapping to 0 after the last chosen field. valueText() then turns the reported bytes into stored
 * UTF-8 text.
 */
#include "interchange/text_parser.h"

#include <dbase/text.h>
#include <shell/stored_text.h>

#include <stdexcept>

namespace interchange {
namespace {

// A value longer than this was cut by the parser; the extra bytes let the
// cut fall on a character boundary after decoding.
constexpr std::size_t CollectedValueBytes = MaxValueBytes + 3;

// Drops a UTF-8 sequence the parser's cut left incomplete at the end.
std::string_view withoutCutSequence(std::string_view bytes)
{
    // Counts the trailing continuation bytes (10xxxxxx), at most three, since no UTF-8 sequence
    // has more.
    std::size_t back = 0;
    while (back < 3 && back < bytes.size() && (static_cast<unsigned char>(bytes[bytes.size() - 1 - back]) & 0xC0) == 0x80)
        ++back;
    // With nothing but continuation bytes, or no bytes at all, there is no lead byte to judge, so
    // the value stays as it is.
    if (back == bytes.size())
        return bytes;
    const auto lead = static_cast<unsigned char>(bytes[bytes.size() - 1 - back]);
    // The sequence length the lead byte announces; an ASCII byte counts as 1.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // Example: a value ending in E2 82 has back 1 and a lead announcing 3, so both bytes go. A
    // value ending in E2 82 AC keeps all three, since 3 is not more than 3.
    return length > back + 1 ? bytes.substr(0, bytes.size() - 1 - back) : bytes;
}

} // namespace

// Memo bytes arrive whole, because the parser stops rather than cut a memo, so they are only
// converted.
std::string valueText(std::string_view bytes, bool memo)
{
    if (memo)
        return shell::utf8FromStored(bytes);
    // Only a value longer than MaxValueBytes can have been cut by append(), so only such a value
    // can end in half a character.
    if (bytes.size() > MaxValueBytes)
        bytes = withoutCutSequence(bytes);
    // Conversion comes before the cut because a Windows-1252 byte can become two or three UTF-8
    // bytes, so the stored length is known only afterwards.
    const std::string text = shell::utf8FromStored(bytes);
    return std::string(dbase::cutUtf8(text, MaxValueBytes));
}

// fieldStart() reads format_, which is declared before state_ and so is already set here.
TextParser::TextParser(TextFormat format, std::vector<bool> memoSlots, Listener& listener)
    : format_(format), memoSlots_(std::move(memoSlots)), listener_(listener), state_(fieldStart())
{
    // isMemoSlot() indexes memoSlots_ by slot_ from the first byte, so an empty list cannot be
    // accepted.
    if (memoSlots_.empty())
        throw std::invalid_argument("no field chosen");
    if (!format_.usable())
        throw std::invalid_argument("separator and delimiter do not make a layout");
}

bool TextParser::feed(std::string_view bytes)
{
    // stopped_ is checked before each byte, so no byte after an overflowing memo is parsed, in
    // this chunk or any later one.
    for (const char c : bytes) {
        if (stopped_)
            return false;
        step(static_cast<unsigned char>(c));
    }
    return !stopped_;
}

void TextParser::append(unsigned char byte)
{
    // Bytes past CollectedValueBytes are dropped, but the record still counts as started.
    if (buffer_.size() < CollectedValueBytes)
        buffer_.push_back(char(byte));
    recordStarted_ = true;
}

void TextParser::appendToMemo(char byte)
{
    // A memo that reaches MaxMemoBytes stops the whole parser for good instead of being cut;
    // openMemoLine() then tells where it began.
    if (buffer_.size() >= MaxMemoBytes) {
        stopped_ = true;
        return;
    }
    buffer_.push_back(byte);
}

void TextParser::openMemo()
{
    // Bytes collected for this field before the opening marker are thrown away; the memo's text
    // starts after the marker.
    buffer_.clear();
    memoLine_ = line_;
    recordStarted_ = true;
    state_ = State::Memo;
}

void TextParser::endField(bool lineEnded)
{
    // The value is reported even when empty, so each chosen field ended this way gets one value
    // call.
    listener_.value(slot_, buffer_);
    buffer_.clear();
    recordStarted_ = true;
    if (++slot_ < memoSlots_.size()) {
        state_ = fieldStart();
        return;
    }
    listener_.recordEnd();
    slot_ = 0;
    recordStarted_ = false;
    // A value ended by a separator means the line holds more fields than were chosen; those are
    // skipped to the line's end.
    state_ = lineEnded ? fieldStart() : State::SkipLine;
}

void TextParser::step(unsigned char byte)
{
    const auto separator = static_cast<unsigned char>(format_.separator);
    const auto delimiter = static_cast<unsigned char>(format_.delimiter);
    const bool delimited = delimiter != 0;
    // Lines are counted once per byte here. Bytes re-stepped below are not line ends, except in
    // AfterMemoDelimiter, which takes the count back first.
    if (byte == '\n')
        ++line_;
    switch (state_) {
    case State::Value:
        // The delimiter may close the value or be the first of a doubled pair; AfterDelimiter
        // decides on the next byte.
        if (delimited && byte == delimiter) {
            state_ = State::AfterDelimiter;
        } else if (!delimited && byte == separator) {
            endField(false);
        } else if (byte == '\n') {
            // An empty line before the record's first value is no record.
            if (delimited || recordStarted_ || !buffer_.empty())
                endField(true);
        } else if (byte == static_cast<unsigned char>(MemoMarker)) {
            // A marker in a field that is not a memo is dropped.
            if (isMemoSlot())
                openMemo();
        } else if (byte == '\t' || byte >= 32) {
            append(byte);
        }
        // CR and the other control bytes are no part of a value.
        return;
    case State::BetweenFields:
        // Everything but an opening delimiter is skipped here, separators and line ends included.
        if (byte == delimiter) {
            recordStarted_ = true;
            state_ = State::Value;
        }
        return;
    case State::AfterDelimiter:
        // Example with a double quote: "a""b" yields a"b, since the second quote is appended as
        // one.
        if (byte == delimiter) {
            append(byte);
            state_ = State::Value;
        } else if (byte == separator || byte == '\r') {
            endField(false);
        } else if (byte == '\n') {
            endField(true);
        } else {
            // A lone delimiter stays in the value, and the byte after it is handled as in Value:
            // "5" tall" yields 5" tall.
            append(delimiter);
            state_ = State::Value;
            step(byte);
        }
        return;
    case State::Memo:
        if (byte == static_cast<unsigned char>(MemoMarker))
            state_ = State::MemoClosed;
        else if (delimited && byte == delimiter)
            state_ = State::AfterMemoDelimiter;
        else
            appendToMemo(char(byte));
        return;
    case State::AfterMemoDelimiter:
        // Either way one delimiter goes into the memo. A doubled one is read as one; a lone one is
        // kept and the byte after it is re-stepped in Memo.
        appendToMemo(char(delimiter));
        state_ = State::Memo;
        if (byte != delimiter) {
            if (byte == '\n')
                --line_; // counted again below
            step(byte);
        }
        return;
    case State::MemoClosed:
        // Bytes between the closing marker and the value's end are dropped. In delimited mode the
        // closing delimiter, not the separator, ends the value.
        if (byte == '\n')
            endField(true);
        else if (byte == (delimited ? delimiter : separator))
            endField(false);
        return;
    case State::SkipLine:
        // A lone CR also ends the skipped line; SkipLineAfterCr swallows an LF right after it.
        if (byte == '\n')
            state_ = fieldStart();
        else if (byte == '\r')
            state_ = State::SkipLineAfterCr;
        return;
    case State::SkipLineAfterCr:
        state_ = fieldStart();
        // Any byte other than LF already belongs to the next record and is handled from its field
        // start.
        if (byte != '\n') {
            step(byte);
        }
        return;
    }
}

void TextParser::finish()
{
    // A stopped parser reports nothing more, not even the values already collected for the record.
    if (stopped_)
        return;
    switch (state_) {
    case State::AfterMemoDelimiter:
        // A delimiter pending at the end of the file stays in the memo.
        appendToMemo(char(format_.delimiter));
        [[fallthrough]];
    case State::Memo:
    case State::MemoClosed:
    case State::AfterDelimiter:
        // An unclosed memo, or a value whose closing delimiter was the last byte, is reported as
        // it stands, and the record ends.
        listener_.value(slot_, buffer_);
        listener_.recordEnd();
        break;
    case State::Value:
        // In Value an empty buffer means nothing was begun, so there is no value call; the record
        // still ends if earlier fields of it were reported.
        if (!buffer_.empty())
            listener_.value(slot_, buffer_);
        if (recordStarted_ || !buffer_.empty())
            listener_.recordEnd();
        break;
    case State::BetweenFields:
        // When the parser is waiting for an opening delimiter with fields already reported, the
        // record ends and its remaining fields go unreported.
        if (recordStarted_)
            listener_.recordEnd();
        break;
    case State::SkipLine:
    case State::SkipLineAfterCr:
        break;
    }
    // The parser is left at a record start; stopped_ stays as it is.
    buffer_.clear();
    slot_ = 0;
    recordStarted_ = false;
    state_ = fieldStart();
}

} // namespace interchange
