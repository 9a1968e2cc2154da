#pragma once
// Code 128 symbols with the shortest mix of code sets A, B and C.
#include <QByteArray>
#include <optional>
#include <vector>

namespace qw {

struct Code128Symbol {
    // Symbol values in order: start, data and set changes, check; the stop pattern follows them.
    std::vector<int> values;
    // Bar and space widths in modules, the first a bar, ending with the stop pattern's closing bar.
    std::vector<int> elements() const;
    int moduleCount() const;
};

// None when a byte cannot be encoded (only 0..127 can: extended bytes would need FNC4, which
// label scanners do not read reliably).
std::optional<Code128Symbol> encodeCode128(const QByteArray& bytes);

}  // namespace qw
