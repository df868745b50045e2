/*
 * Streams bookmark HTML through a state machine in feed(): state_ and the partial tag, attribute
 * and text buffers live in members, so a tag or value split across chunks reads the same as one in
 * a single chunk. A completed tag goes to tag(), which opens and closes bookmarks, folder headings
 * and folder lists; text between tags goes through appendText to the title, heading or description
 * buffer chosen by target_. Only HREF, ADD_DATE and TAGS of start tags named A are gathered, and
 * every buffer is capped. closeBookmark decodes a bookmark's raw bytes and hands it to visit_, so
 * finish() must follow the last feed for the final bookmark.
 */
#include "interchange/bookmark_reader.h"

#include "interchange/html_text.h"

#include <cstring>

namespace interchange {
namespace {

// What is kept of one value at most: far more than any column holds, so a
// damaged file with a quote never closed cannot fill the memory.
constexpr std::size_t MaxValueBytes = 64 * 1024;
// ADD_DATE needs only digits, and secondsOf takes at most 18.
constexpr std::size_t MaxAddDateBytes = 32;
// Every name compared is at most 8 bytes ("ADD_DATE"), so cutting names at 16 never changes a
// match.
constexpr std::size_t MaxNameBytes = 16;
// Checked before a line is added, so the total may pass it by up to one line.
constexpr std::size_t MaxDescriptionBytes = 256 * 1024;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

void appendCapped(std::string& to, std::string_view bytes, std::size_t cap)
{
    // Keeps only what fits: with 65530 bytes held and a cap of 65536, 6 of the next 10 bytes are
    // added.
    if (to.size() < cap)
        to.append(bytes.substr(0, cap - to.size()));
}

// A value cut at its cap may end inside a character: that part goes.
void dropCutCharacter(std::string& bytes, std::size_t cap)
{
    if (bytes.size() < cap)
        return;
    std::size_t at = bytes.size();
    // Only a value that reached its cap is touched: this steps back over at most three trailing
    // continuation bytes (10xxxxxx), and when a lead byte (0xC0 or above) precedes them, drops it
    // with them.
    while (at > 0 && (static_cast<unsigned char>(bytes[at - 1]) & 0xC0) == 0x80 && bytes.size() - at < 3)
        --at;
    if (at > 0 && static_cast<unsigned char>(bytes[at - 1]) >= 0xC0)
        bytes.resize(at - 1);
}

std::string decodedValue(std::string raw)
{
    dropCutCharacter(raw, MaxValueBytes);
    return decodeHtmlText(raw);
}

// Line ends and tabs inside a title or heading read as blanks; blanks at
// either end go (the file's indentation).
std::string oneLine(std::string text)
{
    for (char& c : text) {
        if (c == '\r' || c == '\n' || c == '\t' || c == '\f')
            c = ' ';
    }
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string trimmed(const std::string& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && isBlank(text[first]))
        ++first;
    while (last > first && isBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

std::optional<std::int64_t> secondsOf(const std::string& raw)
{
    const std::string digits = trimmed(raw);
    // At most 18 digits: the largest, 999999999999999999, stays below the int64 maximum of about
    // 9.22e18, so the loop cannot overflow.
    if (digits.empty() || digits.size() > 18)
        return std::nullopt;
    std::int64_t seconds = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        seconds = seconds * 10 + (c - '0');
    }
    return seconds;
}

// Exact match: names are upper-cased as they are read.
bool isNamed(const std::string& name, const char* expected) { return name == expected; }

} // namespace

BookmarkReader::BookmarkReader(BookmarkReadOptions options, Visit visit)
    : options_(std::move(options)), visit_(std::move(visit)), category_(options_.startCategory)
{
}

void BookmarkReader::feed(std::string_view bytes)
{
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    while (at < end) {
        // The long stretches (text, attribute values, comments) are passed
        // over in one step; the rest byte by byte.
        switch (state_) {
        case State::Text: {
            // Text runs to the next "<" in one memchr; it is kept only while target_ names a
            // buffer.
            const auto* open = static_cast<const char*>(std::memchr(at, '<', std::size_t(end - at)));
            const char* const stop = open ? open : end;
            if (target_ != TextTarget::None)
                appendText(std::string_view(at, std::size_t(stop - at)));
            at = stop;
            if (open) {
                state_ = State::TagOpen;
                ++at;
            }
            continue;
        }
        case State::QuotedValue: {
            // The value runs to its own quote character; unkept values such as a large ICON are
            // skipped without copying.
            const auto* close = static_cast<const char*>(std::memchr(at, quote_, std::size_t(end - at)));
            const char* const stop = close ? close : end;
            if (kept_ != Kept::None) {
                const std::string_view part(at, std::size_t(stop - at));
                switch (kept_) {
                case Kept::Href: appendCapped(href_, part, MaxValueBytes); break;
                case Kept::AddDate: appendCapped(addDate_, part, MaxAddDateBytes); break;
                case Kept::Tags: appendCapped(tags_, part, MaxValueBytes); break;
                case Kept::None: break;
                }
            }
            at = stop;
            if (close) {
                // state_ is still QuotedValue here, so endAttribute clears kept_ for the next
                // attribute.
                endAttribute();
                state_ = State::BeforeAttribute;
                ++at;
            }
            continue;
        }
        case State::Bogus: {
            const auto* close = static_cast<const char*>(std::memchr(at, '>', std::size_t(end - at)));
            // Skips to the next ">" whatever lies before it, across chunks.
            at = close ? close + 1 : end;
            if (close)
                state_ = State::Text;
            continue;
        }
        default:
            break;
        }

        const char c = *at++;
        switch (state_) {
        case State::TagOpen:
            if (isLetter(c)) {
                endTag_ = false;
                // Upper-cased as read, so "<a" and "<A" both match "A"; startTag clears the
                // previous tag's attributes for start and end tags alike.
                tagName_.assign(1, upper(c));
                startTag();
                state_ = State::TagName;
            } else if (c == '/') {
                state_ = State::EndTagOpen;
            } else if (c == '!') {
                state_ = State::DeclarationOpen;
            } else if (c == '?') {
                state_ = State::Bogus;
            } else {
                // "a < b": the "<" is text; the byte after it is read again.
                state_ = State::Text;
                if (target_ != TextTarget::None)
                    appendText("<");
                // Steps back inside this chunk: at was advanced past c just above.
                --at;
            }
            break;
        case State::EndTagOpen:
            if (isLetter(c)) {
                endTag_ = true;
                tagName_.assign(1, upper(c));
                startTag();
                state_ = State::TagName;
            } else {
                // "</>" is dropped; "</" before any other non-letter is skipped to ">".
                state_ = c == '>' ? State::Text : State::Bogus;
            }
            break;
        case State::TagName:
            // A "/" as in "<BR/>" only ends the name.
            if (isBlank(c) || c == '/')
                state_ = State::BeforeAttribute;
            else if (c == '>')
                tag();
            else if (tagName_.size() < MaxNameBytes)
                tagName_ += upper(c);
            break;
        case State::BeforeAttribute:
            if (c == '>') {
                tag();
            } else if (!isBlank(c) && c != '/') {
                attributeName_.assign(1, upper(c));
                state_ = State::AttributeName;
            }
            break;
        case State::AttributeName:
            // endAttribute runs while state_ is still AttributeName, the only time it can choose a
            // kept attribute; kept_ then carries over to the value.
            if (isBlank(c) || c == '=' || c == '>' || c == '/') {
                endAttribute();
                if (c == '=')
                    state_ = State::BeforeValue;
                else if (c == '>')
                    tag();
                else
                    state_ = c == '/' ? State::BeforeAttribute : State::AfterAttributeName;
            } else if (attributeName_.size() < MaxNameBytes) {
                attributeName_ += upper(c);
            }
            break;
        case State::AfterAttributeName:
            // "<A HREF = 'x'>": the blank after HREF already set kept_, so the value after "=" is
            // still gathered.
            if (c == '=') {
                state_ = State::BeforeValue;
            } else if (c == '>') {
                tag();
            } else if (!isBlank(c)) {
                attributeName_.assign(1, upper(c));
                state_ = State::AttributeName;
            }
            break;
        case State::BeforeValue:
            if (c == '"' || c == '\'') {
                // Remembered so the quoted-value scan looks for the same character.
                quote_ = c;
                state_ = State::QuotedValue;
            } else if (c == '>') {
                // "HREF=>" has an empty value, yet hasHref_ is already set.
                kept_ = Kept::None;
                tag();
            } else if (!isBlank(c)) {
                state_ = State::UnquotedValue;
                // The byte is read again as the value's first.
                --at;
            }
            break;
        case State::UnquotedValue:
            if (isBlank(c) || c == '>') {
                // endAttribute is not called after an unquoted value, so kept_ is cleared here.
                kept_ = Kept::None;
                if (c == '>')
                    tag();
                else
                    state_ = State::BeforeAttribute;
            } else {
                switch (kept_) {
                case Kept::Href: appendCapped(href_, std::string_view(&c, 1), MaxValueBytes); break;
                case Kept::AddDate: appendCapped(addDate_, std::string_view(&c, 1), MaxAddDateBytes); break;
                case Kept::Tags: appendCapped(tags_, std::string_view(&c, 1), MaxValueBytes); break;
                case Kept::None: break;
                }
            }
            break;
        case State::DeclarationOpen:
            // "<!>" is empty, "<!-" may start a comment, and "<!DOCTYPE ...>" is skipped to ">".
            state_ = c == '-' ? State::DeclarationDash : c == '>' ? State::Text : State::Bogus;
            break;
        case State::DeclarationDash:
            state_ = c == '-' ? State::Comment : c == '>' ? State::Text : State::Bogus;
            commentDashes_ = 0;
            break;
        case State::Comment:
            // Closes only on ">" right after two or more dashes: "-->" or "--->".
            if (c == '>' && commentDashes_ >= 2)
                state_ = State::Text;
            else
                commentDashes_ = c == '-' ? commentDashes_ + 1 : 0;
            break;
        // Handled before the byte switch; listed so every state appears.
        case State::Text:
        case State::QuotedValue:
        case State::Bogus:
            break;
        }
    }
}

void BookmarkReader::finish()
{
    // A tag cut off by the end of the file is not read.
    state_ = State::Text;
    // A heading or description still being read is closed as a tag would close it.
    if (target_ == TextTarget::Heading)
        endHeading();
    closeBookmark();
}

void BookmarkReader::appendText(std::string_view bytes)
{
    if (target_ != TextTarget::Description) {
        appendCapped(target_ == TextTarget::Title ? rawTitle_ : rawHeading_, bytes, MaxValueBytes);
        return;
    }
    // A description's lines end at line ends.
    while (!bytes.empty()) {
        // Each CR and each LF ends a line: "a\r\nb" ends line "a", then an empty line that
        // endDescriptionLine drops, then starts "b".
        const std::size_t lineEnd = bytes.find_first_of("\r\n");
        appendCapped(rawLine_, bytes.substr(0, lineEnd), MaxValueBytes);
        if (lineEnd == std::string_view::npos)
            return;
        endDescriptionLine();
        bytes.remove_prefix(lineEnd + 1);
    }
}

void BookmarkReader::startTag()
{
    attributeName_.clear();
    kept_ = Kept::None;
    hasHref_ = false;
    href_.clear();
    addDate_.clear();
    tags_.clear();
}

void BookmarkReader::endAttribute()
{
    // Called when the attribute's name is complete (its value follows) and
    // again when its value is.
    if (state_ == State::AttributeName && !endTag_ && tagName_ == "A") {
        if (isNamed(attributeName_, "HREF") && !hasHref_) {
            hasHref_ = true;
            kept_ = Kept::Href;
            return;
        }
        if (isNamed(attributeName_, "ADD_DATE") && addDate_.empty()) {
            kept_ = Kept::AddDate;
            return;
        }
        if (isNamed(attributeName_, "TAGS") && tags_.empty()) {
            kept_ = Kept::Tags;
            return;
        }
    }
    kept_ = Kept::None;
}

void BookmarkReader::tag()
{
    // Every tag, known or not, returns the reader to text.
    state_ = State::Text;
    const std::string& name = tagName_;
    if (endTag_) {
        // Text after </A> goes nowhere until a DD or another tag gives it a target.
        if (name == "A") {
            if (target_ == TextTarget::Title)
                endTitle();
        } else if (name == "H3") {
            if (target_ == TextTarget::Heading)
                endHeading();
        } else if (name == "DL") {
            if (target_ == TextTarget::Heading)
                endHeading();
            closeBookmark();
            // A heading waiting for its DL is dropped.
            pendingFolder_.reset();
            if (!folders_.empty())
                folders_.pop_back();
            category_ = folders_.empty() ? options_.startCategory : folders_.back();
        }
        return;
    }
    if (name == "A") {
        if (!hasHref_)
            return; // an anchor, not a bookmark
        if (target_ == TextTarget::Heading)
            endHeading();
        closeBookmark();
        startBookmark();
    } else if (name == "DD") {
        if (target_ == TextTarget::Title)
            endTitle();
        // Only an open bookmark, with descriptions on, gets a description.
        if (open_ && options_.descriptions)
            target_ = TextTarget::Description;
    } else if (name == "BR") {
        if (target_ == TextTarget::Description)
            endDescriptionLine();
    } else if (name == "DT" || name == "H3" || name == "DL" || name == "HR") {
        if (target_ == TextTarget::Heading)
            endHeading();
        closeBookmark();
        if (name == "H3") {
            target_ = TextTarget::Heading;
            rawHeading_.clear();
        } else if (name == "DL") {
            // A DL with no heading before it reuses the current name: "<H3>News</H3><DL><DL>"
            // gives folders_ [News, News], so each /DL pops back one level.
            folders_.push_back(pendingFolder_ ? *pendingFolder_ : category_);
            category_ = folders_.back();
            pendingFolder_.reset();
        }
    }
}

void BookmarkReader::startBookmark()
{
    open_ = true;
    bookmark_ = Bookmark {};
    // The tag buffers move into the bookmark; startTag clears them at the next tag.
    bookmark_.address = std::move(href_);
    bookmark_.tags = std::move(tags_);
    // Absent or not all digits: no date.
    bookmark_.addDate = secondsOf(addDate_);
    bookmark_.category = options_.foldersAsCategories ? category_ : options_.startCategory;
    rawTitle_.clear();
    rawLine_.clear();
    descriptionBytes_ = 0;
    // A heading seen before this bookmark no longer names a DL.
    pendingFolder_.reset();
    target_ = TextTarget::Title;
}

void BookmarkReader::endTitle() { target_ = TextTarget::None; }

void BookmarkReader::endHeading()
{
    // Decoded and flattened now; it names a folder only if a DL comes before the next bookmark.
    pendingFolder_ = oneLine(decodedValue(std::move(rawHeading_)));
    rawHeading_.clear();
    target_ = TextTarget::None;
}

void BookmarkReader::endDescriptionLine()
{
    std::string line = std::move(rawLine_);
    rawLine_.clear();
    // Blank lines are dropped; the cap counts raw bytes, before decoding.
    if (trimmed(line).empty() || descriptionBytes_ >= MaxDescriptionBytes)
        return;
    descriptionBytes_ += line.size();
    bookmark_.description.push_back(decodedValue(std::move(line)));
}

void BookmarkReader::closeBookmark()
{
    if (target_ == TextTarget::Description)
        endDescriptionLine();
    target_ = TextTarget::None;
    if (!open_)
        return;
    open_ = false;
    // Decoding happens once, at close, on the gathered raw bytes.
    bookmark_.address = trimmed(decodedValue(std::move(bookmark_.address)));
    bookmark_.title = oneLine(decodedValue(std::move(rawTitle_)));
    bookmark_.tags = oneLine(decodedValue(std::move(bookmark_.tags)));
    rawTitle_.clear();
    // visit_ gets a reference to the member; the next startBookmark replaces it.
    visit_(bookmark_);
}

} // namespace interchange
