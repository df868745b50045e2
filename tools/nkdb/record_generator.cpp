/*
 * Generates random field values from a seeded mt19937_64, so equal seeds give equal sequences of
 * records. fill walks a table's fields, numbering RECNO directly and asking valueFor for every
 * other field. valueFor first matches the program's own field names and otherwise falls back to a
 * value shaped by the field type. Titles, addresses and memos draw on one shared word list, and
 * picture makes binary blobs. fill stores the result with setBlob for memo-like fields and
 * setString for the rest.
 */
#include "record_generator.h"

#include <dbase/date.h>

namespace nkdb {

namespace {

// Words with accented letters sit among plain ones, so generated titles and memos contain
// non-ASCII text; address strips those letters out again.
const char* const kWords[] = {
    "alpine", "Bäckerei", "café", "Daten", "echo", "Fjord", "garden", "Hütte", "index", "jazz",
    "kite", "Lärche", "museum", "naïve", "océan", "pixel", "quartz", "réseau", "Straße", "travel",
    "über", "vintage", "weather", "xylophone", "yacht", "Zürich", "Ångström", "Ölmühle", "news",
    "library", "recipes", "science", "archive", "photo", "music", "forum", "shop", "journal",
    "árbol", "Ærø", "ciudad", "château", "Smørrebrød", "Øresund", "sushi", "maps", "radio",
};

const char* const kDomains[] = {"com", "org", "net", "de", "fr", "es", "dk", "io", "edu"};

} // namespace

std::string RecordGenerator::pick(std::initializer_list<const char*> choices)
{
    // between is inclusive at both ends, hence the size minus one as the top index.
    const auto index = static_cast<std::size_t>(between(0, int(choices.size()) - 1));
    return *(choices.begin() + index);
}

std::string RecordGenerator::word()
{
    return kWords[between(0, int(std::size(kWords)) - 1)];
}

std::string RecordGenerator::title()
{
    std::string text;
    // One title in ten starts with a number such as "417 " and one in ten with a punctuation mark;
    // the other eight start directly with a word.
    switch (between(0, 9)) {
    case 0: text = std::to_string(between(1, 999)) + " "; break;   // digits first
    case 1: text = pick({"~", "#", "!", "@", "(", "\"", "_", "[", "{", "+"}); break;
    default: break;
    }
    const int words = between(1, 4);
    for (int i = 0; i < words; ++i) {
        // Words are separated by " - " with a chance of 1 in 7, otherwise by a single space.
        if (i > 0)
            text += between(0, 6) == 0 ? " - " : " ";
        std::string w = word();
        // One word in three is capitalised, but only when it starts with an ASCII lowercase
        // letter; words starting with an accented letter stay as they are.
        if (between(0, 2) == 0 && !w.empty() && w[0] >= 'a' && w[0] <= 'z')
            w[0] = static_cast<char>(w[0] - 'a' + 'A');
        text += w;
    }
    if (between(0, 4) == 0)
        text += " " + std::to_string(between(1, 2030));
    return text;
}

std::string RecordGenerator::address()
{
    std::string host;
    for (char c : word()) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            host += static_cast<char>(c | 0x20);
    }
    return pick({"http://www.", "https://www.", "https://", "ftp://ftp."}) + (host.empty() ? "site" : host)
         + std::to_string(between(1, 9999)) + "." + kDomains[between(0, int(std::size(kDomains)) - 1)]
         + "/" + pick({"", "index.html", "en/", "pages/about", "?q=1&x=2"});
}

std::string RecordGenerator::picture()
{
    // A small image-like blob: a header, then bytes of every value,
    // including NUL and the old end-of-file byte 0x1A.
    std::string bytes = "\x89PNG\r\n\x1a\n";
    const int length = between(40, 600);
    for (int i = 0; i < length; ++i)
        bytes.push_back(static_cast<char>(between(0, 255)));
    return bytes;
}

std::string RecordGenerator::memo()
{
    std::string text;
    const int lines = between(1, 3);
    for (int i = 0; i < lines; ++i) {
        if (i > 0)
            text += "\r\n";
        text += title() + " " + word() + ", " + word() + ".";
    }
    return text;
}

std::string RecordGenerator::valueFor(const dbase::FieldDef& field)
{
    const std::string& name = field.name;
    if (name == "TITLE" || name == "DBNAME")
        return title();
    if (name == "ADDRESS")
        return address();
    if (name == "CATEG1" || name == "CATEG2")
        return pick({"News", "Science", "Travel", "Music", "Shopping", "Reference", "Sport", "Food", ""});
    if (name == "TYPE")
        return pick({"WWW", "FTP", "News", "Gopher", "Telnet"});
    if (name == "EMAIL")
        return word() + "@" + pick({"example.com", "mail.example.org", "exemple.fr"});
    if (name == "PHONE")
        return "+" + std::to_string(between(1, 99)) + " " + std::to_string(between(100, 999)) + " "
             + std::to_string(between(1000000, 9999999));
    if (name == "FMARK")
        return "2";
    switch (field.type) {
    // A quarter of character fields, a fifth of memos and a third of binary fields are left empty.
    case dbase::FieldType::Character: return between(0, 3) == 0 ? std::string() : title();
    case dbase::FieldType::Numeric:
        // Fields with decimals get at most 9999 and others at most 99999; either way the value is
        // an integer string.
        return std::to_string(between(0, field.decimals > 0 ? 9999 : 99999));
    case dbase::FieldType::Date: {
        // Days stop at 28 so that every year and month drawn gives a valid date.
        const dbase::CivilDate date {between(1995, 2026), between(1, 12), between(1, 28)};
        return dbase::dateToDtos(double(dbase::daysFromCivil(date)));
    }
    case dbase::FieldType::Memo: return between(0, 4) == 0 ? std::string() : memo();
    case dbase::FieldType::Binary: return between(0, 2) == 0 ? std::string() : picture();
    case dbase::FieldType::Logical: return between(0, 1) ? "T" : "F";
    case dbase::FieldType::Float: return std::to_string(between(0, 9999));
    }
    return {};
}

void RecordGenerator::fill(dbase::Table& table, double recno)
{
    for (int i = 0; i < table.fieldCount(); ++i) {
        const dbase::FieldDef& field = table.field(i);
        // RECNO takes the caller's number as given and never goes through valueFor.
        if (field.name == "RECNO") {
            table.setNumber(i, recno);
            continue;
        }
        const std::string value = valueFor(field);
        if (field.isMemoLike())
            table.setBlob(i, value);
        else
            table.setString(i, value);
    }
}

} // namespace nkdb
