#pragma once
// Realistic random records for any table: web-site records for the
// program's own layout, plausible values by type for other tables.

#include <dbase/table.h>

#include <cstdint>
#include <random>
#include <string>

namespace nkdb {

class RecordGenerator {
public:
    explicit RecordGenerator(std::uint64_t seed) : random_(seed) {}

    // Fills every field of the table's current (appended) record; numbers
    // the record with recno when it has a RECNO field.
    void fill(dbase::Table& table, double recno);

    std::string title();
    std::string address();
    std::string picture();
    std::string memo();

private:
    std::string word();
    std::string pick(std::initializer_list<const char*> choices);
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    std::string valueFor(const dbase::FieldDef& field);

    std::mt19937_64 random_;
};

} // namespace nkdb
