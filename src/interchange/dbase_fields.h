#pragma once
// Which fields of one dBase table go into which of another: by name,
// ignoring case. Values of the same kind are copied as they are; where the
// kinds differ they go through text (a value that does not convert leaves
// the field empty). Text that is not UTF-8 is read as Windows-1252.

#include <dbase/field.h>

#include <string>
#include <vector>

namespace dbase {
class Table;
}

namespace interchange {

struct FieldPair {
    int source = 0;
    int target = 0;
    bool asText = false; // kinds or encodings may differ: through text
};

struct FieldMap {
    std::vector<FieldPair> pairs;
    // The source's fields that no target field takes, in file order.
    std::vector<std::string> notTaken;
};

// The target's fields from firstTarget on take the source's fields of the
// same name. A picture field takes only a picture; skip names fields never
// taken nor listed as not taken (the record number and filter mark).
FieldMap mapFields(const dbase::Schema& source, const dbase::Schema& target, int firstTarget,
                   const std::vector<std::string>& skip = {});

// Writes the mapped fields of the source's current record into the
// target's record (which must be editing).
void copyFields(const FieldMap& map, const dbase::Table& source, dbase::Table& target);

// Reads every mapped field of the current record, so damage shows before
// anything is written (throws what the engine throws).
void readFields(const FieldMap& map, const dbase::Table& source);

} // namespace interchange
