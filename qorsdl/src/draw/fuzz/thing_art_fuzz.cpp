// ThingArt over types made from the input: each type a name, text lines and
// a DRAW record of a kind from the draw kind table with random bytes. Every
// type is asked for by name and by number, and drawable ones for frames at
// states taken from the input.

#include "qorsdl/src/draw/thing_art.h"

#include "qor/things/thing_db.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kDrawNames[] = {
    "StaticDraw",           "StaticRandomDraw",  "AnimateDraw", "ConditionalAnimateDraw",
    "MonsterGeneratorDraw", "VectorAnimateDraw", "PlayerDraw",  "MonsterDraw",
    "AnimateStateDraw",     "SlaveDraw",         "NoDraw",      "MagicDraw",
    "WeaponDraw",           "DoorDraw",          "GlyphDraw"};

// Pieces of the input between 0xFF bytes.
std::vector<std::string_view> pieces(std::string_view bytes) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at <= bytes.size()) {
        std::size_t end = bytes.find('\xFF', at);
        if (end == std::string_view::npos)
            end = bytes.size();
        out.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto parts = pieces(bytes);
    qor::things::ThingDb db;
    // Each type takes four pieces: name, text lines (split at 0xFE), draw kind, draw bytes.
    for (std::size_t i = 0; i + 4 <= parts.size() && db.types.size() < 64; i += 4) {
        qor::things::ThingType type;
        type.name = std::string(parts[i]);
        std::string_view lines = parts[i + 1];
        for (std::size_t at = 0; at <= lines.size();) {
            std::size_t end = lines.find('\xFE', at);
            if (end == std::string_view::npos)
                end = lines.size();
            type.lines.emplace_back(lines.substr(at, end - at));
            at = end + 1;
        }
        if (!parts[i + 2].empty()) {
            const auto kind = static_cast<std::uint8_t>(parts[i + 2][0]);
            type.draw = qor::things::DrawRecord{std::string(kDrawNames[kind % std::size(kDrawNames)]),
                                                std::vector<std::uint8_t>(parts[i + 3].begin(), parts[i + 3].end())};
        }
        db.types.push_back(std::move(type));
    }
    db.buildIndex();
    qorsdl::ThingArt art(db);
    for (std::size_t n = 0; n <= db.types.size() + 1; ++n) {
        const qorsdl::TypeArt* byNumber = art.byType(static_cast<std::uint16_t>(n));
        const qorsdl::TypeArt* byName = n >= 1 && n <= db.types.size() ? art.byName(db.types[n - 1].name) : nullptr;
        if (byNumber != byName)
            __builtin_trap();
        if (!byNumber)
            continue;
        for (std::size_t k = 0; k < 8; ++k) {
            const std::uint8_t b = size ? data[(n * 8 + k) % size] : 0;
            qorsdl::AnimState s;
            s.facing = b % 12;
            s.state = b;
            s.variant = b * 977u;
            s.phase = static_cast<std::uint16_t>(b * 131u);
            s.now = (b % 5 == 0) ? -3.5 : b * 7.25;
            s.start = b % 3 * 9.0;
            s.animating = b & 1;
            s.flags = static_cast<std::int32_t>(b) << (b % 5 * 2);
            byNumber->frame(s);
            byNumber->fadeAlpha(s);
            byNumber->generatorOverlay(s);
            byNumber->frameFor(s.phase, static_cast<std::uint16_t>(b * 3), static_cast<std::uint16_t>(b * 5),
                               s.animating, s.flags, s.start, s.now);
        }
    }
    return 0;
}
