#pragma once
// What a long export or import tells whoever shows its progress. The
// window's progress window and nkdb's silence both implement it.

#include <cstdint>
#include <string>

namespace interchange {

class Progress {
public:
    virtual ~Progress() = default;
    // An export: the records it will write in all.
    virtual void started(std::uint64_t total) { (void)total; }
    // The walk entered a range ("A" to "Z"; "" for the whole view).
    virtual void rangeEntered(const std::string& label) { (void)label; }
    // Records handled so far (written, or read whether stored or not).
    virtual void advanced(std::uint64_t done) { (void)done; }
};

} // namespace interchange
