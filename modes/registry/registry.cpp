#include "modes/registry/registry.h"

#include "client/mode_client.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace qor::modes {

ModeEntry& ModeEntry::operator=(ModeEntry&& other) noexcept {
    if (this == &other)
        return *this;
    ModeInfo& info = *this;
    info = std::move(static_cast<ModeInfo&>(other));
    makeServer = std::exchange(other.makeServer, nullptr);
    makeClient = std::exchange(other.makeClient, nullptr);
    clientAtStart = std::exchange(other.clientAtStart, true);
    removeGeneratedMaps = std::exchange(other.removeGeneratedMaps, nullptr);
    atQuit = std::exchange(other.atQuit, nullptr);
    openRecords = std::exchange(other.openRecords, nullptr);
    listMaps = std::exchange(other.listMaps, nullptr);
    // A moved-from std::function, string or vector need not be empty: make it so.
    other.id.clear();
    other.name.clear();
    other.description.clear();
    other.options.clear();
    other.opcodes.clear();
    other.ownsMapName = nullptr;
    other.mapPrefix.clear();
    other.switchName.clear();
    return *this;
}

namespace {

char fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool allowedCode(std::uint8_t code) {
    return code == 0xF4 || code == 0xF5 || code == 0xF7;
}

} // namespace

bool sameId(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

Registry::~Registry() {
    retired_.clear();
    entries_.clear();
}

void Registry::add(ModeEntry&& entry) {
    if (entry.id.empty())
        throw std::invalid_argument("a mode needs an id");
    for (std::uint8_t code : entry.opcodes)
        if (!allowedCode(code))
            throw std::invalid_argument("mode \"" + entry.id + "\": opcode " + std::to_string(code) +
                                        " isn't one a mode's messages can use (0xF4, 0xF5, 0xF7)");
    std::lock_guard lock(mutex_);
    for (const auto& live : entries_) {
        if (sameId(live->id, entry.id))
            throw std::invalid_argument("mode \"" + entry.id + "\" is registered already");
        for (std::uint8_t code : entry.opcodes)
            if (std::find(live->opcodes.begin(), live->opcodes.end(), code) != live->opcodes.end())
                throw std::invalid_argument("mode \"" + entry.id + "\": opcode " + std::to_string(code) +
                                            " is mode \"" + live->id + "\"'s");
    }
    auto place = std::find_if(entries_.begin(), entries_.end(), [&](const auto& live) {
        return live->order > entry.order || (live->order == entry.order && live->id > entry.id);
    });
    entries_.insert(place, std::make_unique<ModeEntry>(std::move(entry)));
}

const ModeEntry* Registry::find(std::string_view id) const {
    std::lock_guard lock(mutex_);
    for (const auto& live : entries_)
        if (sameId(live->id, id))
            return live.get();
    return nullptr;
}

std::vector<const ModeEntry*> Registry::list() const {
    std::lock_guard lock(mutex_);
    std::vector<const ModeEntry*> out;
    out.reserve(entries_.size());
    for (const auto& live : entries_)
        out.push_back(live.get());
    return out;
}

bool Registry::remove(std::string_view id) {
    std::lock_guard lock(mutex_);
    auto first = std::stable_partition(entries_.begin(), entries_.end(),
                                       [&](const auto& live) { return !sameId(live->id, id); });
    if (first == entries_.end())
        return false;
    for (auto it = first; it != entries_.end(); ++it)
        retired_.push_back(std::move(*it));
    entries_.erase(first, entries_.end());
    return true;
}

bool Registry::isModeMap(std::string_view mapName) const {
    std::lock_guard lock(mutex_);
    for (const auto& live : entries_)
        if (live->ownsMapName && live->ownsMapName(mapName))
            return true;
    return false;
}

namespace {

// The registry as the protocol client's source of mode client parts.
class RegistryClientSource : public qor::client::ModeClientSource {
public:
    explicit RegistryClientSource(const Registry& table) : table_(table) {}

    std::vector<std::string> madeAtStart() const override {
        std::vector<std::string> ids;
        for (const ModeEntry* entry : table_.list())
            if (entry->makeClient && entry->clientAtStart)
                ids.push_back(entry->id);
        return ids;
    }

    Made make(std::string_view id, qor::client::HeadlessClient& client) const override {
        const ModeEntry* entry = table_.find(id);
        if (!entry || !entry->makeClient)
            return {};
        return {entry->id, entry->makeClient(client)};
    }

private:
    const Registry& table_;
};

} // namespace

Registry& registry() {
    static Registry table;
    // Every protocol client made from now on gets its mode parts from here.
    static const RegistryClientSource source(table);
    static const bool handedOver = (qor::client::setModeClientSource(&source), true);
    (void)handedOver;
    return table;
}

} // namespace qor::modes
