#pragma once
// Exceptions raised by the table engine. Callers catch the most specific
// type they can act on and report the rest in their own words.

#include <stdexcept>
#include <string>

namespace dbase {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The table (or a file it needs) does not exist.
class FileMissing : public Error {
public:
    using Error::Error;
};

// Another handle (in this process or another) holds the table in a way that
// forbids the request: an exclusive open, or any open when exclusive use is
// needed.
class TableInUse : public Error {
public:
    using Error::Error;
};

// Another handle holds the lock of the record.
class RecordLocked : public Error {
public:
    using Error::Error;
};

// Going to a record (by bookmark) that is deleted or beyond the table.
class RecordDeleted : public Error {
public:
    using Error::Error;
};

// A table, memo or index file whose contents cannot be right; the message
// says what is damaged.
class DamagedFile : public Error {
public:
    using Error::Error;
};

// The disk (or quota) is full; nothing was committed by the failed write.
class DiskFull : public Error {
public:
    using Error::Error;
};

// An expression that does not parse, names no field or has the wrong type.
class ExpressionError : public Error {
public:
    using Error::Error;
};

// A request that does not fit the table's state or layout: posting without
// editing, a field position out of range, a 48th index tag.
class UsageError : public Error {
public:
    using Error::Error;
};

// Any other failure of the operating system, with its errno text.
class IoError : public Error {
public:
    using Error::Error;
};

} // namespace dbase
