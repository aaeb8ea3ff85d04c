#include "mapedit/commands/edge_rules.h"

#include <algorithm>

namespace qor::mapedit {

namespace {

template <typename Records>
std::int32_t findNamed(const Records& records, std::string_view name) {
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].name == name)
            return static_cast<std::int32_t>(i);
    return -1;
}

} // namespace

std::int32_t findFloor(const things::ThingDb& things, std::string_view name) {
    return findNamed(things.floors, name);
}

std::int32_t findEdge(const things::ThingDb& things, std::string_view name) {
    return findNamed(things.edges, name);
}

EdgeRules::EdgeRules(const things::ThingDb& things) {
    for (std::string_view name : stockFloorOrder()) {
        const std::int32_t f = findFloor(things, name);
        if (f >= 0 && std::find(defaultOrder_.begin(), defaultOrder_.end(), f) == defaultOrder_.end())
            defaultOrder_.push_back(f);
    }
    for (const StockPair& row : stockPairTable()) {
        const std::int32_t a = findFloor(things, row.lapping), b = findFloor(things, row.base);
        const std::int32_t e = findEdge(things, row.edge);
        if (a >= 0 && b >= 0 && e >= 0)
            stockPairs_[{a, b}] = e;
    }
    floorEdge_.assign(things.floors.size(), -1);
    for (const StockFloorEdge& row : stockFloorEdgeTable()) {
        const std::int32_t f = findFloor(things, row.floor), e = findEdge(things, row.edge);
        if (f >= 0 && e >= 0)
            floorEdge_[static_cast<std::size_t>(f)] = e;
    }
    blendEdge_ = findEdge(things, "BlendEdge");
    if (blendEdge_ < 0 && !things.edges.empty())
        blendEdge_ = 0;
    setOrder(defaultOrder_);
}

void EdgeRules::setOrder(std::vector<std::int32_t> order) {
    order_ = std::move(order);
    isDefault_ = order_ == defaultOrder_;
    // One rank per floor: an element that names no floor stays listed but
    // ranks nothing (sizing by the largest element would let one number
    // allocate without bound).
    rank_.assign(floorEdge_.size(), -1);
    for (std::size_t i = 0; i < order_.size(); ++i) {
        const std::int32_t f = order_[i];
        if (f >= 0 && static_cast<std::size_t>(f) < rank_.size())
            rank_[static_cast<std::size_t>(f)] = static_cast<std::int32_t>(i);
    }
}

void EdgeRules::setOverride(std::int32_t lapping, std::int32_t base, LapStyle style, bool set) {
    if (set)
        overrides_[{lapping, base}] = style;
    else
        overrides_.erase({lapping, base});
}

std::int32_t EdgeRules::rankOf(std::int32_t floor) const {
    return floor >= 0 && static_cast<std::size_t>(floor) < rank_.size() ? rank_[static_cast<std::size_t>(floor)] : -1;
}

LapStyle EdgeRules::lapStyle(std::int32_t lapping, std::int32_t base) const {
    if (const auto it = overrides_.find({lapping, base}); it != overrides_.end()) {
        LapStyle s = it->second;
        if (s.kind != LapKind::Never && s.edge < 0)
            s.edge = blendEdge_;
        return s;
    }
    if (const auto it = stockPairs_.find({lapping, base}); it != stockPairs_.end())
        return {LapKind::Blend, it->second};
    if (const auto it = stockPairs_.find({base, lapping}); it != stockPairs_.end())
        return {LapKind::Blend, it->second};
    if (lapping >= 0 && static_cast<std::size_t>(lapping) < floorEdge_.size() &&
        floorEdge_[static_cast<std::size_t>(lapping)] >= 0)
        return {LapKind::Blend, floorEdge_[static_cast<std::size_t>(lapping)]};
    return {LapKind::Blend, blendEdge_};
}

std::pair<LapStyle, bool> EdgeRules::laps(std::int32_t lapping, std::int32_t base) const {
    if (const auto it = overrides_.find({lapping, base}); it != overrides_.end()) {
        if (it->second.kind == LapKind::Never)
            return {it->second, false};
        return {lapStyle(lapping, base), true};
    }
    if (rankOf(base) < rankOf(lapping)) {
        const LapStyle s = lapStyle(lapping, base);
        if (s.edge >= 0)
            return {s, true};
    }
    return {LapStyle{}, false};
}

} // namespace qor::mapedit
