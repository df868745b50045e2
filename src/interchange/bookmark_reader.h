#pragma once
// Reads a bookmark file (<!DOCTYPE NETSCAPE-Bookmark-file-1>) as browsers
// and bookmark managers write it: a stream of tags and text, fed in chunks
// of any size and scanned once, with no limit on the length of a line (an
// ICON attribute of megabytes is skipped as it streams past).
//
// The grammar:
// - an A element with an HREF attribute is a bookmark: its address, its
//   title up to </A>, ADD_DATE and TAGS; other attributes are skipped;
// - <DT><H3>name</H3> is a folder heading; it names the folder of the <DL>
//   after it, and </DL> returns to the enclosing folder's name (at the top,
//   to the starting category);
// - <DD> after a bookmark starts its description, whose lines (split at
//   line ends and <BR>) run to the next DT, H3, DL, /DL, HR or A; empty
//   lines are left out.
// Tag and attribute names are read in any case, attribute values in double
// quotes, single quotes or none. Values are decoded per value (UTF-8, else
// Windows-1252) and their character references resolved.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace interchange {

struct Bookmark {
    std::string address;
    std::string title;
    // The folder it lies in (with folders as categories), else the
    // starting category.
    std::string category;
    // ADD_DATE: seconds since 1970, when present and a number.
    std::optional<std::int64_t> addDate;
    std::string tags;
    std::vector<std::string> description;
};

struct BookmarkReadOptions {
    bool foldersAsCategories = false;
    bool descriptions = true;
    std::string startCategory;
};

class BookmarkReader {
public:
    using Visit = std::function<void(const Bookmark&)>;

    BookmarkReader(BookmarkReadOptions options, Visit visit);

    // The next bytes of the file, in any division.
    void feed(std::string_view bytes);
    // The end of the file: a bookmark still open is handed on.
    void finish();

private:
    enum class State {
        Text,
        TagOpen,         // after "<"
        EndTagOpen,      // after "</"
        TagName,
        BeforeAttribute,
        AttributeName,
        AfterAttributeName,
        BeforeValue,
        QuotedValue,
        UnquotedValue,
        DeclarationOpen, // after "<!"
        DeclarationDash, // after "<!-"
        Comment,
        Bogus,           // "<?...>", "<!DOCTYPE ...>" and the like, to ">"
    };
    // Where the text between tags goes.
    enum class TextTarget { None, Title, Heading, Description };
    // The attributes kept; all others are skipped as they stream past.
    enum class Kept { None, Href, AddDate, Tags };

    void text(char byte);
    void appendText(std::string_view bytes);
    void startTag();
    void endAttribute();
    void tag();
    void startBookmark();
    void endTitle();
    void endHeading();
    void endDescriptionLine();
    // A structural tag: the open bookmark (and its description) is done.
    void closeBookmark();

    BookmarkReadOptions options_;
    Visit visit_;

    State state_ = State::Text;
    TextTarget target_ = TextTarget::None;
    int commentDashes_ = 0;

    // The tag being read.
    std::string tagName_;
    bool endTag_ = false;
    std::string attributeName_;
    char quote_ = 0;
    Kept kept_ = Kept::None;
    std::string href_;
    std::string addDate_;
    std::string tags_;
    bool hasHref_ = false;

    // The bookmark being read: the raw bytes of its parts.
    bool open_ = false;
    Bookmark bookmark_;
    std::string rawTitle_;
    std::string rawLine_;
    std::size_t descriptionBytes_ = 0;

    // Folders: the heading being read, the one waiting for its <DL>, and
    // the names of the folders entered.
    std::string rawHeading_;
    std::optional<std::string> pendingFolder_;
    std::vector<std::string> folders_;
    std::string category_;
};

} // namespace interchange
