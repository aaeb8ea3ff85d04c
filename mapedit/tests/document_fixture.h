#pragma once

// The thing database and helpers the document tests share.

#include "mapedit/document/map_document.h"
#include "qor/core/format_error.h"
#include "qor/map/map_file.h"
#include "qor/things/thing_db.h"
#include "testdata/fixture_game.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qor::mapedit::testing {

// The fixture game's thing database, built once.
inline const things::ThingDb& fixtureThings() {
    static const things::ThingDb db = testdata::fixtureThingDb();
    return db;
}

inline map::MapFile parse(const std::vector<std::uint8_t>& bytes) {
    return map::MapFile(bytes.data(), bytes.size());
}

// The text of the FormatError `run` throws; fails the test when it throws none.
inline std::string formatErrorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const FormatError& e) {
        return e.what();
    }
    ADD_FAILURE() << "no FormatError";
    return {};
}

} // namespace qor::mapedit::testing
