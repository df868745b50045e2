#pragma once
// Writes records as a bookmark file browsers read: a head declaring the
// file's kind and its character set (UTF-8), one link line per record with
// its description below it, and the end. Lines end in CR LF; every value is
// written with "&", "<", ">" and '"' escaped.

#include <string>

namespace dbase {
class Table;
}

namespace interchange {

inline constexpr const char* BookmarkHead = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
                                            "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n"
                                            "<HTML>\r\n"
                                            "<DL>";
inline constexpr const char* BookmarkEnd = "</DL>\r\n</HTML>\r\n";

class BookmarkWriter {
public:
    explicit BookmarkWriter(bool descriptions) : descriptions_(descriptions) {}

    // "<DT><A HREF="address" ADD_DATE="..." TAGS="...">title</A><br>" and,
    // with descriptions, "<DD>" and each line of the description followed
    // by CR LF "<BR>" CR LF. ADD_DATE (the date's local midnight) and TAGS
    // (the keywords) only when they are not empty.
    void write(const dbase::Table& record, std::string& out) const;

private:
    bool descriptions_;
};

} // namespace interchange
