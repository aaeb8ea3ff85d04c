#include "qorcontent/gamefiles/field_rows.h"

#include "qor/audio/sound_names.h"
#include "qor/strings/text_conversion.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <filesystem>
#include <utility>

namespace videotools::content {

using qor::things::MonsterRecord;

void FieldRowWriter::add(std::string label, std::string value, std::string note) {
    FieldRow row;
    row.label = std::move(label);
    row.value = std::move(value);
    row.note = std::move(note);
    rows_.push_back(std::move(row));
}

void FieldRowWriter::addSound(std::string label, std::string soundName) {
    add(std::move(label), std::move(soundName));
    rows_.back().kind = FieldRow::Sound;
}

void FieldRowWriter::addFiles(const std::vector<std::string>& names) {
    add("Files", joinText(names, ", "));
    FieldRow& row = rows_.back();
    row.kind = FieldRow::Files;
    row.files.reserve(names.size());
    for (const std::string& name : names)
        row.files.push_back(std::filesystem::path(name).stem().string());
}

void FieldRowWriter::addIfSet(std::string label, std::optional<std::int16_t> value) {
    if (value)
        add(std::move(label), std::to_string(*value));
}

void FieldRowWriter::addIfSet(std::string label, std::optional<std::uint8_t> value) {
    if (value)
        add(std::move(label), std::to_string(unsigned{*value}));
}

std::string joinText(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (const std::string& item : items) {
        if (!out.empty())
            out += separator;
        out += item;
    }
    return out;
}

std::string floatText(float value) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::string joinNumbers(const std::vector<float>& values) {
    std::string out;
    for (float v : values) {
        if (!out.empty())
            out += ", ";
        out += floatText(v);
    }
    return out;
}

std::string soundText(std::int32_t id) {
    if (id == 0)
        return "none";
    const auto number = static_cast<std::uint32_t>(id);
    const std::string_view name = qor::audio::soundName(number);
    if (!name.empty())
        return std::string(name);
    return fmt::format("#{}", number);
}

std::string imageText(const qor::things::ImageRef& image) {
    if (image.index >= 0)
        return fmt::format("#{}", image.index);
    if (!image.name.empty())
        return image.name;
    return "none";
}

std::string stringText(const qor::strings::StringTable* table, std::string_view key) {
    if (!table)
        return std::string(key);
    if (key.empty())
        return {};
    if (const auto text = table->text(key))
        return qor::strings::toUtf8(*text);
    return std::string(key);
}

void SoloArenaRows::addSides(std::string label, std::string solo, std::string arena) {
    FieldRow row;
    row.label = std::move(label);
    row.value = solo == arena ? std::move(solo) : fmt::format("solo {}   arena {}", solo, arena);
    rows_.push_back(std::move(row));
}

void SoloArenaRows::addInt(std::string label, std::int32_t MonsterRecord::*field) {
    addText(std::move(label), [field](const MonsterRecord& r) { return std::to_string(r.*field); });
}

void SoloArenaRows::addFloat(std::string label, float MonsterRecord::*field) {
    addText(std::move(label), [field](const MonsterRecord& r) { return floatText(r.*field); });
}

void monsterRows(std::vector<FieldRow>& rows, const MonsterRecord* solo, const MonsterRecord* arena) {
    SoloArenaRows out(solo, arena, rows);
    const auto handler = [](std::string MonsterRecord::*field) {
        return [field](const MonsterRecord& r) { return r.*field; };
    };
    out.addInt("EXPERIENCE", &MonsterRecord::experience);
    out.addInt("HEALTH", &MonsterRecord::health);
    out.addInt("QUESTHEALTH", &MonsterRecord::questHealth);
    out.addInt("SPEED", &MonsterRecord::speed);
    out.addFloat("RUN_MULTIPLIER", &MonsterRecord::runMultiplier);
    out.addFloat("RETREAT_RATIO", &MonsterRecord::retreatRatio);
    out.addFloat("RESUME_RATIO", &MonsterRecord::resumeRatio);
    out.addFloat("FLEE_RANGE", &MonsterRecord::fleeRange);
    out.addText("STATUS", [](const MonsterRecord& r) { return fmt::format("0x{:X}", unsigned{r.status}); });
    out.addInt("MELEE_ATTACK_FRAME", &MonsterRecord::meleeAttackFrame);
    out.addFloat("MELEE_ATTACK_RANGE", &MonsterRecord::meleeAttackRange);
    out.addInt("MELEE_ATTACK_DAMAGE", &MonsterRecord::meleeAttackDamage);
    out.addFloat("MELEE_ATTACK_IMPACT", &MonsterRecord::meleeAttackImpact);
    out.addInt("MELEE_ATTACK_DAMAGE_TYPE", &MonsterRecord::meleeAttackDamageType);
    out.addInt("MELEE_ATTACK_MIN_DELAY", &MonsterRecord::meleeAttackMinDelay);
    out.addInt("MELEE_ATTACK_MAX_DELAY", &MonsterRecord::meleeAttackMaxDelay);
    out.addInt("MELEE_ATTACK_POISON_CHANCE", &MonsterRecord::meleeAttackPoisonChance);
    out.addInt("MELEE_ATTACK_POISON_STRENGTH", &MonsterRecord::meleeAttackPoisonStrength);
    out.addInt("MELEE_ATTACK_POISON_MAX", &MonsterRecord::meleeAttackPoisonMax);
    // The table keeps "NULL" as an empty missile name; the form shows it.
    out.addText("MISSILE_NAME",
                [](const MonsterRecord& r) { return r.missileName.empty() ? std::string("NULL") : r.missileName; });
    out.addFloat("MISSILE_ATTACK_RANGE", &MonsterRecord::missileAttackRange);
    out.addInt("MISSILE_ATTACK_FRAME", &MonsterRecord::missileAttackFrame);
    out.addInt("MISSILE_ATTACK_MIN_DELAY", &MonsterRecord::missileAttackMinDelay);
    out.addInt("MISSILE_ATTACK_MAX_DELAY", &MonsterRecord::missileAttackMaxDelay);
    out.addInt("MOVE_SOUND_FRAME_A", &MonsterRecord::moveSoundFrameA);
    out.addInt("MOVE_SOUND_FRAME_B", &MonsterRecord::moveSoundFrameB);
    out.addText("MELEE_STRIKE_FUNCTION", handler(&MonsterRecord::meleeStrikeFunction));
    out.addText("DIE_FUNCTION", handler(&MonsterRecord::dieFunction));
    out.addText("DEAD_FUNCTION", handler(&MonsterRecord::deadFunction));
}

} // namespace videotools::content
