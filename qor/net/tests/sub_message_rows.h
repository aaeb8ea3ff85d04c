#pragma once

// Every row of the sub-message table, found through its one look-up.

#include "qor/net/message_table.h"

#include <vector>

namespace qor::net::test {

inline std::vector<const SubMessageInfo*> subMessageRows() {
    std::vector<const SubMessageInfo*> rows;
    for (int code = 0; code < 256; ++code)
        for (int sub = 0; sub < 256; ++sub)
            if (const SubMessageInfo* row =
                    subMessageInfo(static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(sub)))
                rows.push_back(row);
    return rows;
}

} // namespace qor::net::test
