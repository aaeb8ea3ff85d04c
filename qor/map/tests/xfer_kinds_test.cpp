// The kinds list drives the variant, the reader rows and the writers: every
// line of it lands on the same position in all three.

#include "qor/map/xfer_registry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace qor::map {
namespace {

static_assert(std::variant_size_v<XferRecord> == xferKindCount + 1);
static_assert(std::is_same_v<std::variant_alternative_t<rawBytesAlternative, XferRecord>, xfer::RawBytes>);

struct KindLine {
    std::size_t alternative;
    std::string_view name;
    std::uint16_t version;
};

constexpr KindLine kindLines[] = {
#define QOR_XFER_KIND(Type, name, version) {xferAlternativeOf<xfer::Type>(), name, version},
#include "qor/map/xfer_kinds.def"
#undef QOR_XFER_KIND
};

// A default record of alternative i.
XferRecord freshRecord(std::size_t i) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        XferRecord r;
        ((I == i ? (void)r.emplace<I>() : (void)0), ...);
        return r;
    }
    (std::make_index_sequence<xferKindCount>{});
}

TEST(XferKinds, EachLineIsTheSameRowOfVariantReaderAndWriter) {
    ASSERT_EQ(std::size(kindLines), xferKindCount);
    std::set<std::string_view> names;
    for (std::size_t i = 0; i < xferKindCount; ++i) {
        const KindLine& line = kindLines[i];
        SCOPED_TRACE(std::string(line.name));
        EXPECT_EQ(line.alternative, i);
        const XferRecord fresh = freshRecord(i);
        EXPECT_TRUE(names.insert(line.name).second) << "listed twice";
        EXPECT_EQ(xferReaders[i].kind, line.name);
        EXPECT_EQ(xferReaders[i].version, line.version);
        EXPECT_EQ(&xferReaderFor(line.name), &xferReaders[i]);

        // What the writer puts for this alternative, the reader of this
        // name reads back as the same alternative, at every version read.
        for (std::uint16_t v = firstDecodedXferVersion; v <= line.version; ++v) {
            const auto bytes = writeXfer(fresh, v, {}, 0);
            const XferRecord back = readXfer(line.name, v, bytes.data(), bytes.size(), {}, 0);
            ASSERT_EQ(back.index(), i) << "version " << v;
            EXPECT_TRUE(back == fresh) << "version " << v;
        }
    }
}

} // namespace
} // namespace qor::map
