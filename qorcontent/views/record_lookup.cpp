#include "qorcontent/views/record_lookup.h"

#include <string>
#include <utility>

namespace videotools::gui {

using content::RecordKind;

std::optional<RecordKind> recordKindOfPrefix(std::string_view prefix) {
    static const std::pair<std::string_view, RecordKind> kinds[] = {
        {"thing", RecordKind::Type},       {"spell", RecordKind::Spell},      {"ability", RecordKind::Ability},
        {"sound", RecordKind::SoundEvent}, {"floor", RecordKind::Floor},      {"edge", RecordKind::Edge},
        {"wall", RecordKind::Wall},        {"image", RecordKind::NamedImage}, {"weapon", RecordKind::Weapon},
        {"armor", RecordKind::Armour},     {"armour", RecordKind::Armour},    {"modifier", RecordKind::Modifier},
        {"tuning", RecordKind::Tuning},    {"monster", RecordKind::Monster},  {"soundset", RecordKind::SoundSet},
        {"string", RecordKind::String},    {"sample", RecordKind::Audio},     {"file", RecordKind::File},
    };
    std::string lowered(prefix);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (const auto& [name, kind] : kinds)
        if (lowered == name)
            return kind;
    return std::nullopt;
}

std::optional<content::RecordRef> findRecordByText(const content::RecordIndex& index, std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos)
        if (const auto kind = recordKindOfPrefix(text.substr(0, colon)))
            return index.find(*kind, text.substr(colon + 1));
    const auto hits = index.search(text, 1);
    if (hits.empty())
        return std::nullopt;
    return hits.front();
}

} // namespace videotools::gui
