#include "server/maps/object_sections.h"

#include "qor/map/xfer_registry.h"

#include <gtest/gtest.h>

namespace qor::server {
namespace {

// The host writes each record kind at the newest version the map reader
// decodes; a kind raised in one list and not the other would write records
// that the reader then refuses as newer than it reads, or keeps as raw bytes.
TEST(XferSaveVersion, EveryKindIsWrittenAtTheVersionTheReaderTops) {
    for (const auto& row : qor::map::xferReaders)
        EXPECT_EQ(xferSaveVersion(row.kind), row.version) << row.kind;
}

TEST(XferSaveVersion, AnUnknownKindIsWrittenAtTheFirstVersion) {
    EXPECT_EQ(xferSaveVersion("doorxfer"), 60);
    EXPECT_EQ(xferSaveVersion(""), 60);
}

} // namespace
} // namespace qor::server
