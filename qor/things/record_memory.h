#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qor {
class ByteReader;
}

namespace qor::things {

// The heap that the records of one "thing.bin" take while ThingDb reads it,
// charged before each allocation is made, so that a file of many tiny records
// (an empty name costs one byte in the file and a string in memory) is
// refused before it can take many times its size. Readers used on their own
// charge nothing.
class RecordMemoryBudget {
public:
    // Charges from this thread go against `limit` bytes until destruction;
    // failures are reported through `reader` (at its position).
    RecordMemoryBudget(const ByteReader& reader, std::uint64_t limit);
    ~RecordMemoryBudget();
    RecordMemoryBudget(const RecordMemoryBudget&) = delete;
    RecordMemoryBudget& operator=(const RecordMemoryBudget&) = delete;

    std::uint64_t used() const { return used_; }

private:
    friend void chargeRecordMemory(std::uint64_t bytes);
    friend void refundRecordMemory(std::uint64_t bytes);

    const ByteReader& reader_;
    std::uint64_t limit_;
    std::uint64_t used_ = 0;
    RecordMemoryBudget* outer_;
};

// Against this thread's budget, if any: FormatError "records need more memory
// than <limit> bytes" when it runs out.
void chargeRecordMemory(std::uint64_t bytes);
void refundRecordMemory(std::uint64_t bytes);

// What the allocator takes for a block of n bytes (with its header).
constexpr std::uint64_t heapBlockBytes(std::uint64_t n) {
    return n == 0 ? 0 : std::max<std::uint64_t>(32, (n + 8 + 15) / 16 * 16);
}

// The heap of a string of n bytes: none while it fits in the string itself.
constexpr std::uint64_t stringHeapBytes(std::uint64_t n) {
    return n <= 15 ? 0 : heapBlockBytes(n + 1);
}

// Before a push_back: when the vector must grow, its new buffer is charged
// while the old one is still held (their peak), then the old one refunded.
template <typename T>
void chargeGrowth(const std::vector<T>& v) {
    if (v.size() < v.capacity())
        return;
    const std::uint64_t next = v.capacity() == 0 ? 1 : 2 * v.capacity();
    chargeRecordMemory(heapBlockBytes(next * sizeof(T)));
    refundRecordMemory(heapBlockBytes(v.capacity() * sizeof(T)));
}

// Reserves room for `more` elements past the size, charged the same way.
template <typename T>
void reserveCharged(std::vector<T>& v, std::uint64_t more) {
    const std::uint64_t wanted = v.size() + more;
    if (wanted <= v.capacity())
        return;
    chargeRecordMemory(heapBlockBytes(wanted * sizeof(T)));
    refundRecordMemory(heapBlockBytes(v.capacity() * sizeof(T)));
    v.reserve(wanted);
}

} // namespace qor::things
