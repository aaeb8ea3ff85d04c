// The Tide's names by number, each clamped or replaced when out of range.

#include "modes/tide_data/tide_names.h"

namespace qor::server {

namespace {

const TideData::Weapon& weaponRow(TideWeapon weapon) {
    const auto& rows = tideData().weapons;
    return rows[weapon < rows.size() ? weapon : rows.size() - 1];
}

const TideData::Passive* passiveRow(TidePassive passive) {
    const auto& rows = tideData().passives;
    return passive < rows.size() ? &rows[passive] : nullptr;
}

bool inTable(int difficulty) {
    return difficulty >= 0 && static_cast<std::size_t>(difficulty) < tideData().difficulties.size();
}

} // namespace

std::string_view tideWeaponName(TideWeapon weapon) {
    return weaponRow(weapon).name;
}

std::string_view tideWeaponText(TideWeapon weapon) {
    return weaponRow(weapon).text;
}

const TideData::Icon& tideWeaponIcon(TideWeapon weapon) {
    return weaponRow(weapon).icon;
}

std::string_view tidePassiveName(TidePassive passive) {
    const TideData::Passive* row = passiveRow(passive);
    return row ? std::string_view(row->name) : std::string_view("?");
}

std::string_view tidePassiveText(TidePassive passive) {
    const TideData::Passive* row = passiveRow(passive);
    return row ? std::string_view(row->text) : std::string_view();
}

std::string_view tideDifficultyName(int difficulty) {
    const auto& rows = tideData().difficulties;
    return rows[inTable(difficulty) ? static_cast<std::size_t>(difficulty) : 0].name;
}

std::string_view tideDifficultyAbout(int difficulty) {
    const auto& rows = tideData().difficulties;
    return rows[inTable(difficulty) ? static_cast<std::size_t>(difficulty) : rows.size() - 1].about;
}

std::size_t tidePickupCount() {
    return tideData().pickupTypes.size();
}

} // namespace qor::server
