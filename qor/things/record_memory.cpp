#include "qor/things/record_memory.h"

#include "qor/core/byte_reader.h"

#include <string>

namespace qor::things {

namespace {

// The budget of the read going on in this thread; readers far down the call
// tree reach it without every signature carrying it.
thread_local RecordMemoryBudget* current = nullptr;

} // namespace

RecordMemoryBudget::RecordMemoryBudget(const ByteReader& reader, std::uint64_t limit)
    : reader_(reader), limit_(limit), outer_(current) {
    current = this;
}

RecordMemoryBudget::~RecordMemoryBudget() {
    current = outer_;
}

void chargeRecordMemory(std::uint64_t bytes) {
    RecordMemoryBudget* budget = current;
    if (!budget)
        return;
    if (bytes > budget->limit_ - budget->used_)
        budget->reader_.fail("records need more memory than " + std::to_string(budget->limit_) + " bytes");
    budget->used_ += bytes;
}

void refundRecordMemory(std::uint64_t bytes) {
    RecordMemoryBudget* budget = current;
    if (budget)
        budget->used_ -= std::min(bytes, budget->used_);
}

} // namespace qor::things
