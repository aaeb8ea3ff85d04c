#include "modes/mapgen/biomes.h"

#include <array>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace qor::mapgen {

namespace {

using modes::LuauData;

std::vector<std::string_view> strings(const LuauData& value) {
    std::vector<std::string_view> out;
    for (const LuauData& item : value.list())
        out.push_back(item.asString());
    return out;
}

template <std::size_t N>
std::uint8_t knownName(const LuauData& value, const std::array<std::string_view, N>& names) {
    const std::string& text = value.asString();
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == text)
            return static_cast<std::uint8_t>(i);
    throw std::runtime_error("mapgen's biomes: " + value.path + " is no known name (" + text + ")");
}

// Reads table.data, every field of every biome in a fixed order, each
// checked for presence and kind; keeps what the program needs.
void readTable(BiomeTable& table) {
    const LuauData& root = table.data;
    for (const LuauData& b : root.field("biomes").list()) {
        Biome biome;
        biome.name = b.field("name").asString();
        biome.title = b.field("title").asString();
        b.field("wallSet").asString();
        b.field("floor").asString();
        strings(b.field("patches"));
        b.field("path").asString();
        b.field("blend").asBool();
        b.field("edgeMask").asString();
        b.field("ambient").asUint32();
        for (const char* name : {"large", "medium", "small", "wall"})
            strings(b.field(name));
        for (const char* name : {"largeEvery", "mediumEvery", "smallEvery", "wallEvery"})
            b.field(name).asInt();
        biome.weight = b.field("weight").asInt();
        biome.climate = static_cast<Climate>(
            knownName(b.field("climate"), std::array<std::string_view, 3>{"Mild", "Freezing", "Scorching"}));
        biome.style = static_cast<RoomStyle>(
            knownName(b.field("style"), std::array<std::string_view, 3>{"Built", "Natural", "Open"}));
        biome.chests = strings(b.field("chests"));
        table.biomes.push_back(std::move(biome));
    }
    table.harmingFloors = strings(root.field("harmingFloors"));
}

} // namespace

void loadBiomes(BiomeTable& table) {
    table.data = modes::readBuiltinData("mapgen", "mapgen/biomes.luau");
    readTable(table);
}

void loadBiomesFrom(BiomeTable& table, std::string_view source) {
    table.data = modes::readLuauData("biomes", source);
    readTable(table);
}

const BiomeTable& biomeTable() {
    // Made once; a failed load leaves nothing and the next call tries again.
    static std::mutex mutex;
    static std::unique_ptr<const BiomeTable> table;
    const std::lock_guard lock(mutex);
    if (!table) {
        auto made = std::make_unique<BiomeTable>();
        loadBiomes(*made);
        table = std::move(made);
    }
    return *table;
}

std::span<const Biome> allBiomes() {
    return biomeTable().biomes;
}

const Biome* findBiome(std::string_view name) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (const Biome& b : biomeTable().biomes) {
        if (b.name.size() != name.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i)
            same = lower(b.name[i]) == lower(name[i]);
        if (same)
            return &b;
    }
    return nullptr;
}

bool isHarmingFloor(std::string_view floor) {
    for (const std::string_view h : biomeTable().harmingFloors)
        if (h == floor)
            return true;
    return false;
}

} // namespace qor::mapgen
