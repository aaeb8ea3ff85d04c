#pragma once

// Crates for the editor's large-map benchmarks, where the stock-size map
// has them (rows of 100 from (100, 100)), extent numbers from 1, each with
// the details a placed crate carries.

#include "testdata/stock_size_map.h"

#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"

#include <cstdint>
#include <string>

namespace qor::bench {

// `count` crates with object ids from `firstId`; with `named`, script names
// "Crate0", "Crate1", ... (the names a script's Object argument offers).
inline mapedit::AddObjectsOp crateRows(std::uint32_t count, std::uint32_t firstId, bool named) {
    mapedit::AddObjectsOp add;
    for (std::uint32_t i = 0; i < count; ++i) {
        mapedit::DocObject o;
        o.typeName = "Crate";
        const testdata::CrateSpot at = testdata::stockSizeCrateSpot(i);
        o.header.x = at.x;
        o.header.y = at.y;
        o.header.extent = i + 1;
        o.header.details.emplace();
        o.header.details->onPickup.emplace();
        o.header.details->decay = 0;
        if (named)
            o.header.details->scriptName = "Crate" + std::to_string(i);
        add.objects.push_back({firstId + i, o});
    }
    return add;
}

} // namespace qor::bench
