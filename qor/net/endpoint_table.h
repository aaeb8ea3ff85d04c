#pragma once

#include "qor/net/endpoint.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <unordered_map>
#include <vector>

namespace qor::net {

struct EndpointHash {
    std::size_t operator()(const Endpoint& e) const noexcept {
        return std::hash<std::uint64_t>{}((static_cast<std::uint64_t>(e.address) << 16) | e.port);
    }
};

// What the host remembers of endpoints that are not peers yet, kept so that
// no operation costs more as the table fills: look-ups by hash, expiry from
// the oldest end of a time-ordered list, and a bound in all and per address
// (the oldest entry makes room). Anyone can send from any address, so the
// bounds, not the senders, decide how much is kept.
template <class Value>
class EndpointTable {
public:
    struct Entry {
        Endpoint endpoint;
        Value value{};
        std::int32_t time = 0;
    };

    EndpointTable(std::size_t maxEntries, std::size_t maxPerAddress)
        : maxEntries_(maxEntries == 0 ? 1 : maxEntries), maxPerAddress_(maxPerAddress == 0 ? 1 : maxPerAddress) {}

    std::size_t size() const { return index_.size(); }
    bool empty() const { return index_.empty(); }

    Entry* find(const Endpoint& endpoint) {
        auto it = index_.find(endpoint);
        return it == index_.end() ? nullptr : &*it->second;
    }
    const Entry* find(const Endpoint& endpoint) const {
        auto it = index_.find(endpoint);
        return it == index_.end() ? nullptr : &*it->second;
    }

    // The endpoint's entry with a new value, stamped now and made the newest.
    Entry& put(const Endpoint& endpoint, Value value, std::int32_t now) {
        auto found = index_.find(endpoint);
        if (found != index_.end()) {
            found->second->value = std::move(value);
            found->second->time = now;
            order_.splice(order_.end(), order_, found->second);
            return order_.back();
        }
        std::vector<Position>& ofAddress = byAddress_[endpoint.address];
        if (ofAddress.size() >= maxPerAddress_) {
            Position oldest = ofAddress.front();
            for (Position p : ofAddress)
                if (olderThan(p, oldest))
                    oldest = p;
            erase(oldest->endpoint);
        }
        if (index_.size() >= maxEntries_)
            erase(order_.front().endpoint);
        order_.push_back(Entry{endpoint, std::move(value), now});
        const Position at = std::prev(order_.end());
        index_.emplace(endpoint, at);
        byAddress_[endpoint.address].push_back(at);
        return *at;
    }

    void erase(const Endpoint& endpoint) {
        auto found = index_.find(endpoint);
        if (found == index_.end())
            return;
        const Position at = found->second;
        auto address = byAddress_.find(endpoint.address);
        if (address != byAddress_.end()) {
            std::erase(address->second, at);
            if (address->second.empty())
                byAddress_.erase(address);
        }
        index_.erase(found);
        order_.erase(at);
    }

    // Drops the entries more than maxAge old, from the oldest end: the cost is
    // the number dropped.
    void expire(std::int32_t now, std::int32_t maxAge) {
        while (!order_.empty() && age(now, order_.front().time) > maxAge)
            erase(order_.front().endpoint);
    }

    // Every entry of the address, any port; at most maxPerAddress of them.
    template <class Visit>
    void forEachOfAddress(std::uint32_t address, Visit visit) const {
        auto found = byAddress_.find(address);
        if (found == byAddress_.end())
            return;
        for (Position p : found->second)
            visit(static_cast<const Entry&>(*p));
    }

    std::size_t countOfAddress(std::uint32_t address) const {
        auto found = byAddress_.find(address);
        return found == byAddress_.end() ? 0 : found->second.size();
    }

    // The entry put longest ago, or none.
    const Entry* oldest() const { return order_.empty() ? nullptr : &order_.front(); }

    // Every entry, oldest first; the visit may change values but not add or
    // erase entries.
    template <class Visit>
    void forEach(Visit visit) {
        for (Entry& entry : order_)
            visit(entry);
    }

    // Entries oldest first until the visit returns true.
    template <class Visit>
    void forEachUntil(Visit visit) const {
        for (const Entry& entry : order_)
            if (visit(entry))
                return;
    }

    static std::int32_t age(std::int32_t now, std::int32_t since) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(since));
    }

private:
    using Position = typename std::list<Entry>::iterator;

    static bool olderThan(Position a, Position b) { return age(b->time, a->time) > 0; }

    std::size_t maxEntries_;
    std::size_t maxPerAddress_;
    std::list<Entry> order_; // oldest first
    std::unordered_map<Endpoint, Position, EndpointHash> index_;
    std::unordered_map<std::uint32_t, std::vector<Position>> byAddress_;
};

} // namespace qor::net
