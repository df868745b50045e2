/*
 * Turns one record into a bookmark link line, with optional date and keyword attributes, then an
 * optional description block; the lines sit between BookmarkHead and BookmarkEnd.
 */
#include "interchange/bookmark_writer.h"

#include "interchange/html_text.h"
#include "interchange/site_record.h"

#include <dbase/table.h>

namespace interchange {

void BookmarkWriter::write(const dbase::Table& record, std::string& out) const
{
    out += "<DT><A HREF=\"";
    appendEscapedHtml(out, record.asString(site::Address));
    out += '"';
    // ADD_DATE is written only when secondsOfLocalDay gives a value, so a record without a usable
    // date gets no attribute.
    if (const auto seconds = secondsOfLocalDay(record.asDate(site::Date))) {
        out += " ADD_DATE=\"";
        out += std::to_string(*seconds);
        out += '"';
    }
    if (const std::string keywords = record.asString(site::Keywords); !keywords.empty()) {
        out += " TAGS=\"";
        appendEscapedHtml(out, keywords);
        out += '"';
    }
    out += '>';
    appendEscapedHtml(out, record.asString(site::Title));
    out += "</A><br>\r\n";
    if (!descriptions_)
        return;
    // An empty description writes no "<DD>", even with descriptions on.
    const std::vector<std::string> lines = record.memoLines(site::Description);
    if (lines.empty())
        return;
    out += "<DD>";
    for (const std::string& line : lines) {
        appendEscapedHtml(out, line);
        out += "\r\n<BR>\r\n";
    }
}

} // namespace interchange
