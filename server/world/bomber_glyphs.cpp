// The glyph a bomber carries: made with the spells of its monster record,
// held and owned by the bomber.

#include "server/world/world.h"

#include "qor/things/thing_db.h"

namespace qor::server {

ServerObject* World::makeGlyphFor(const qor::things::ThingDb& things, ServerObject& bearer,
                                  const std::array<std::uint32_t, 3>& spells, bool allThree) {
    if (!things.find("Glyph"))
        return nullptr;
    std::uint8_t n = 0;
    for (std::uint32_t s : spells)
        n = static_cast<std::uint8_t>(n + (s != 0));
    ServerObject* glyph = createObject(things, "Glyph", bearer.x, bearer.y);
    if (!glyph)
        return nullptr;
    if (glyph->glyphData) {
        const std::size_t copy = allThree ? 3 : n;
        for (std::size_t i = 0; i < copy; ++i)
            glyph->glyphData->spells[i] = spells[i];
        glyph->glyphData->spellCount = n;
        glyph->glyphData->target = {0, 0};
        glyph->glyphData->pointX = bearer.x;
        glyph->glyphData->pointY = bearer.y;
    }
    glyph->holderId = bearer.id;
    glyph->ownerId = bearer.id;
    bearer.inventory.push_back(glyph->id);
    return glyph;
}

ServerObject* World::giveBomberGlyph(const qor::things::ThingDb& things, ServerObject& bearer, bool allThree) {
    if (!bearer.monsterData)
        return nullptr;
    return makeGlyphFor(things, bearer, bearer.monsterData->glyphSpells, allThree);
}

} // namespace qor::server
