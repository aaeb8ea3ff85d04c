// The edge rules' text form, kept in the floor tool state: tab-separated
// "order" and "pair" lines naming floors and edge sets.
#include "mapedit/commands/edge_rules.h"

namespace qor::mapedit {

namespace {

std::string floorName(const things::ThingDb& things, std::int32_t f) {
    return f >= 0 && static_cast<std::size_t>(f) < things.floors.size()
               ? things.floors[static_cast<std::size_t>(f)].name
               : "?";
}

std::string edgeName(const things::ThingDb& things, std::int32_t e) {
    return e >= 0 && static_cast<std::size_t>(e) < things.edges.size() ? things.edges[static_cast<std::size_t>(e)].name
                                                                       : "-";
}

std::string_view kindText(LapKind kind) {
    switch (kind) {
        case LapKind::Blend:
            return "blend";
        case LapKind::Trim:
            return "trim";
        default:
            return "none";
    }
}

std::vector<std::string_view> split(std::string_view line, char separator) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t at = line.find(separator);
        fields.push_back(line.substr(0, at));
        if (at == std::string_view::npos)
            return fields;
        line.remove_prefix(at + 1);
    }
}

} // namespace

std::string EdgeRules::write(const things::ThingDb& things) const {
    std::string out;
    if (!isDefault_) {
        out += "order";
        for (std::int32_t f : order_)
            out += "\t" + floorName(things, f);
        out += "\n";
    }
    for (const auto& [pair, style] : overrides_) {
        out += "pair\t" + floorName(things, pair.first) + "\t" + floorName(things, pair.second) + "\t";
        out += kindText(style.kind);
        out += "\t" + edgeName(things, style.edge) + "\n";
    }
    return out;
}

void EdgeRules::read(std::string_view text, const things::ThingDb& things) {
    for (std::string_view line : split(text, '\n')) {
        const std::vector<std::string_view> fields = split(line, '\t');
        if (fields[0] == "order") {
            std::vector<std::int32_t> order;
            for (std::size_t i = 1; i < fields.size(); ++i)
                if (const std::int32_t f = findFloor(things, fields[i]); f >= 0)
                    order.push_back(f);
            setOrder(std::move(order));
        } else if (fields[0] == "pair" && fields.size() >= 5) {
            const std::int32_t o = findFloor(things, fields[1]), b = findFloor(things, fields[2]);
            if (o < 0 || b < 0)
                continue;
            const LapKind kind = fields[3] == "trim"   ? LapKind::Trim
                                 : fields[3] == "none" ? LapKind::Never
                                                       : LapKind::Blend;
            setOverride(o, b, LapStyle{kind, findEdge(things, fields[4])}, true);
        }
    }
}

} // namespace qor::mapedit
