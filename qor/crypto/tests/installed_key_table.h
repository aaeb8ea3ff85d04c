#pragma once

// What the tests ask of the process's installed key table, found through the
// keys it gives: whether there is one, its bytes, the note of its search.

#include "qor/crypto/key_table.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace qor::test {

inline bool keyTableInstalled() {
    try {
        (void)stockKey(0);
        return true;
    } catch (const KeyTableMissing&) {
        return false;
    }
}

// The table put together again from its 31 overlapping keys, which cover it.
inline std::optional<KeyTable> installedKeyTable() {
    if (!keyTableInstalled())
        return std::nullopt;
    KeyTable table{};
    for (int i = 0; i < kKeyCount; ++i) {
        const StockKey key = stockKey(i);
        std::copy(key.begin(), key.end(), table.begin() + static_cast<std::ptrdiff_t>(i) * kKeyStride);
    }
    return table;
}

// The search note as the missing-table error repeats it; the table, if any,
// is put back.
inline std::string keyTableSearchNote() {
    const std::optional<KeyTable> saved = installedKeyTable();
    clearKeyTable();
    std::string note;
    try {
        (void)stockKey(0);
    } catch (const KeyTableMissing& e) {
        constexpr std::string_view kLead = "stock key table not found: ";
        note = e.what();
        if (note.starts_with(kLead))
            note.erase(0, kLead.size());
    }
    if (saved)
        installKeyTable(*saved);
    return note;
}

} // namespace qor::test
