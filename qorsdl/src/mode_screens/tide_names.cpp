#include "qorsdl/src/mode_screens/tide_names.h"

namespace qorsdl {

namespace {

template <class Table>
const typename Table::value_type* rowOr(const Table& table, std::size_t at, bool lastPast) {
    if (table.empty())
        return nullptr;
    if (at < table.size())
        return &table[at];
    return lastPast ? &table.back() : &table.front();
}

} // namespace

std::string_view tideWeaponName(std::uint8_t weapon) {
    const auto* w = rowOr(qor::server::tideData().weapons, weapon, true);
    return w ? std::string_view(w->name) : std::string_view();
}

std::string_view tideWeaponText(std::uint8_t weapon) {
    const auto* w = rowOr(qor::server::tideData().weapons, weapon, true);
    return w ? std::string_view(w->text) : std::string_view();
}

qor::server::TideData::Icon tideWeaponIcon(std::uint8_t weapon) {
    const auto* w = rowOr(qor::server::tideData().weapons, weapon, true);
    return w ? w->icon : qor::server::TideData::Icon{};
}

std::string_view tidePassiveName(std::uint8_t passive) {
    const auto& passives = qor::server::tideData().passives;
    return passive < passives.size() ? std::string_view(passives[passive].name) : std::string_view("?");
}

std::string_view tidePassiveText(std::uint8_t passive) {
    const auto& passives = qor::server::tideData().passives;
    return passive < passives.size() ? std::string_view(passives[passive].text) : std::string_view();
}

std::string_view tideDifficultyName(std::uint8_t difficulty) {
    const auto* d = rowOr(qor::server::tideData().difficulties, difficulty, false);
    return d ? std::string_view(d->name) : std::string_view();
}

std::string_view tideDifficultyAbout(std::uint8_t difficulty) {
    const auto* d = rowOr(qor::server::tideData().difficulties, difficulty, true);
    return d ? std::string_view(d->about) : std::string_view();
}

} // namespace qorsdl
