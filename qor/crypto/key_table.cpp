#include "qor/crypto/key_table.h"

#include <algorithm>
#include <mutex>
#include <string>

namespace qor {

KeyTableMissing::~KeyTableMissing() = default;

namespace {

struct Installed {
    std::mutex mutex;
    bool present = false;
    KeyTable table{};
    std::string note = "no search for it has been made yet";
};

Installed& installed() {
    static Installed state;
    return state;
}

} // namespace

void installKeyTable(std::span<const std::uint8_t, kKeyTableSize> table) {
    Installed& s = installed();
    std::lock_guard lock(s.mutex);
    std::copy(table.begin(), table.end(), s.table.begin());
    s.present = true;
}

void clearKeyTable() {
    Installed& s = installed();
    std::lock_guard lock(s.mutex);
    s.present = false;
    s.table.fill(0);
}

void setKeyTableSearchNote(std::string note) {
    Installed& s = installed();
    std::lock_guard lock(s.mutex);
    s.note = std::move(note);
}

namespace {

void checkKeyIndex(int index) {
    if (index < 0 || index >= kKeyCount)
        throw std::out_of_range("Qor key index out of range: " + std::to_string(index));
}

StockKey keyOf(const KeyTable& table, int index) {
    StockKey key;
    std::copy_n(table.begin() + std::size_t(index) * kKeyStride, kKeyLength, key.begin());
    return key;
}

} // namespace

StockKeys::StockKeys(std::span<const std::uint8_t, kKeyTableSize> table) : table_(KeyTable{}) {
    std::copy(table.begin(), table.end(), table_->begin());
}

StockKey StockKeys::key(int index) const {
    if (!table_)
        return stockKey(index);
    checkKeyIndex(index);
    return keyOf(*table_, index);
}

StockKey stockKey(int index) {
    checkKeyIndex(index);
    Installed& s = installed();
    std::lock_guard lock(s.mutex);
    if (!s.present)
        throw KeyTableMissing("stock key table not found: " + s.note);
    return keyOf(s.table, index);
}

} // namespace qor
