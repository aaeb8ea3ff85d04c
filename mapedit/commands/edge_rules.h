#pragma once

// Which floor laps over which where two floors meet, and with which edge
// set: a priority order of floors, the user's pair overrides and the stock
// defaults. Floors and edge sets are indices into the thing database's
// lists; the stock tables name them.

#include "qor/things/thing_db.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::mapedit {

// Blend: the edge shows the lapping floor; Trim: it cuts the base floor's
// own texture; Never: the pair does not lap.
enum class LapKind : std::uint8_t { Blend = 0, Trim = 1, Never = 2 };

struct LapStyle {
    LapKind kind = LapKind::Blend;
    std::int32_t edge = -1; // -1: none

    bool operator==(const LapStyle&) const = default;
};

// The first floor, or edge set, of exactly that name; -1 for none.
std::int32_t findFloor(const things::ThingDb& things, std::string_view name);
std::int32_t findEdge(const things::ThingDb& things, std::string_view name);

class EdgeRules {
    // The tests read some of the state through this.
    friend struct EdgeRulesTestAccess;

public:
    // The stock rules of the database's floors and edge sets.
    explicit EdgeRules(const things::ThingDb& things);

    // The priority order, lowest first. Elements that are not floors of
    // the database stay in the order without a rank.
    void setOrder(std::vector<std::int32_t> order);
    // Stores (set) or removes the override of the pair.
    void setOverride(std::int32_t lapping, std::int32_t base, LapStyle style, bool set);

    LapStyle lapStyle(std::int32_t lapping, std::int32_t base) const;
    // The style and whether the first floor laps over the second.
    std::pair<LapStyle, bool> laps(std::int32_t lapping, std::int32_t base) const;
    // The floor's place in the order; -1 when it has none.
    std::int32_t rankOf(std::int32_t floor) const;

    // The rules as text: an "order" line when the order is not the stock
    // one, a "pair" line per override.
    std::string write(const things::ThingDb& things) const;
    // Applies a rules text on top of these rules; lines that do not fit and
    // names the database lacks are skipped.
    void read(std::string_view text, const things::ThingDb& things);

    const std::vector<std::int32_t>& order() const { return order_; }
    bool isDefault() const { return isDefault_; }
    const std::map<std::pair<std::int32_t, std::int32_t>, LapStyle>& overrides() const { return overrides_; }
    const std::vector<std::int32_t>& floorEdges() const { return floorEdge_; }

    bool operator==(const EdgeRules&) const = default;

private:
    std::vector<std::int32_t> order_;
    std::vector<std::int32_t> rank_; // one entry per floor of the database
    bool isDefault_ = true;
    std::vector<std::int32_t> defaultOrder_;
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> stockPairs_;
    std::vector<std::int32_t> floorEdge_;
    std::int32_t blendEdge_ = -1;
    std::map<std::pair<std::int32_t, std::int32_t>, LapStyle> overrides_;
};

// The stock tables the rules are built from.
struct StockPair {
    std::string_view lapping, base, edge;
};
struct StockFloorEdge {
    std::string_view floor, edge;
};
const std::vector<std::string_view>& stockFloorOrder();
const std::vector<StockPair>& stockPairTable();
const std::vector<StockFloorEdge>& stockFloorEdgeTable();

} // namespace qor::mapedit
