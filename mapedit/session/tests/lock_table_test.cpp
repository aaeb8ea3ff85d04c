#include "mapedit/session/lock_table.h"
#include "qor/core/format_error.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace qor::mapedit;
using Bytes = std::vector<std::uint8_t>;

const ElementKey A = elementKey(ElementKind::Object, 1);
const ElementKey B = elementKey(ElementKind::Wall, 2, 3);
const ElementKey C = elementKey(ElementKind::Tile, 4, 6);

std::string errorOf(const Bytes& b) {
    try {
        decodeLockTable(b.data(), b.size());
    } catch (const qor::FormatError& e) {
        return e.what();
    }
    return "no error";
}

TEST(LockTable, TakeHoldOnlyAndReleaseKeepOthersLocks) {
    LockTable t;
    t.take(5, {B}, 1);
    EXPECT_EQ(t.take(2, {A, B}, 2), ElementKeys{B});
    EXPECT_EQ(t.holder(A), 2u);
    EXPECT_EQ(t.holder(B), 5u);
    EXPECT_EQ(t.holder(C), std::nullopt);

    // Taking again refreshes; holdOnly frees what is left out.
    EXPECT_TRUE(t.take(2, {A}, 9).empty());
    EXPECT_EQ(t.locks.at(A).time, 9u);
    EXPECT_TRUE(t.holdOnly(2, {C}, 10).empty());
    EXPECT_EQ(t.heldBy(2), ElementKeys{C});
    EXPECT_EQ(t.holder(A), std::nullopt);
    EXPECT_EQ(t.holder(B), 5u);

    t.release(2, {B, C});
    EXPECT_EQ(t.holder(B), 5u);
    EXPECT_EQ(t.holder(C), std::nullopt);
    t.releaseAll(7);
    t.releaseAll(5);
    EXPECT_TRUE(t.locks.empty());
}

TEST(LockTable, HeldByOthersNamesTheFirstKeyInOrder) {
    LockTable t;
    t.take(5, {C}, 0);
    t.take(7, {B}, 0);
    t.take(2, {A}, 0);
    const auto held = t.heldByOthers(2, {A, B, C});
    ASSERT_TRUE(held);
    EXPECT_EQ(held->first, B);
    EXPECT_EQ(held->second, 7u);
    EXPECT_EQ(t.heldByOthers(2, {A}), std::nullopt);
}

TEST(LockTable, ExpiryAndTouch) {
    auto table = [] {
        LockTable t;
        t.take(1, {A}, 4999);
        t.take(2, {B}, 5000);
        t.take(3, {C}, 4000);
        return t;
    };
    LockTable early = table();
    EXPECT_TRUE(early.expire(1000, 5000).empty());
    EXPECT_EQ(early.locks.size(), 3u);

    LockTable late = table();
    late.touch(3, 6000);
    EXPECT_EQ(late.expire(10000, 5000), std::set<std::uint32_t>{1});
    EXPECT_EQ(late.holder(B), 2u);
    EXPECT_EQ(late.holder(C), 3u);

    // 64-bit times: a widened 32-bit clock keeps going past its wrap.
    LockTable wide;
    wide.take(4, {A}, 0x100000000ull);
    EXPECT_TRUE(wide.expire(0x100000000ull + 10, 20).empty());
}

TEST(LockTable, BinaryForm) {
    EXPECT_EQ(encodeLockTable({}), (Bytes{'Q', 'X', 'L', 'K', 0, 0, 0, 0}));
    EXPECT_TRUE(decodeLockTable(encodeLockTable({}).data(), 8).locks.empty());

    LockTable one;
    one.take(0x01020304, {B}, 0x1122334455667788ull);
    const Bytes b = encodeLockTable(one);
    EXPECT_EQ(b.size(), 31u);
    EXPECT_EQ(Bytes(b.begin() + 8, b.end()),
              (Bytes{1, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 4, 3, 2, 1, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}));
    EXPECT_EQ(decodeLockTable(b.data(), b.size()), one);

    LockTable many;
    many.take(3, {A, wholeScriptKey(), elementKey(ElementKind::Script, 0, 0, "Spawn")}, 7);
    const Bytes m = encodeLockTable(many);
    EXPECT_EQ(decodeLockTable(m.data(), m.size()), many);

    // A repeated key takes the later entry.
    Bytes twice = {'Q', 'X', 'L', 'K', 2, 0, 0, 0};
    for (std::uint8_t holder : {1, 2}) {
        twice.insert(twice.end(), b.begin() + 8, b.begin() + 19);
        twice.insert(twice.end(), {holder, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    }
    EXPECT_EQ(decodeLockTable(twice.data(), twice.size()).holder(B), 2u);
}

TEST(LockTable, RefusedBytes) {
    LockTable one;
    one.take(1, {B}, 0);
    Bytes good = encodeLockTable(one);
    Bytes extra = good;
    extra.push_back(0);
    Bytes kind8 = good;
    kind8[8] = 8;
    Bytes huge = {'Q', 'X', 'L', 'K', 0xFF, 0xFF, 0xFF, 0xFF};
    const std::pair<Bytes, std::string> cases[] = {
        {Bytes{'Q', 'X', 'L', 'X', 0, 0, 0, 0}, "lock table: not a lock table at offset 4"},
        {kind8, "lock table: unknown element kind at offset 9"},
        {extra, "lock table: 1 unread trailing bytes at offset 31"},
        {huge, "lock table: count 4294967295 runs past the end of the data at offset 8"},
        {Bytes(good.begin(), good.end() - 1), "lock table: count 1 runs past the end of the data at offset 8"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(errorOf(bytes), text);
}

} // namespace
