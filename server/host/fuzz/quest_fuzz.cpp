// Hostile quest maps and characters: bytes place exits, warp gates, boss
// markers, generators with or without templates, ankhs and keys, and give
// players any class, lives, quest state, spells and experience; then the
// quest starts and the bytes left drive exits, deaths, ankhs, leaves and
// stage starts. Nothing may throw or crash; once the quest started no more
// than six take part; no scaled monster ends with no health.

#include "server/host/game_host.h"
#include "server/host/quest_exits.h"
#include "server/host/quest_lives.h"
#include "server/host/quest_stages.h"
#include "server/host/spell_grants.h"

#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/map_writer.h"
#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using namespace qor::server;

struct Fixture {
    qor::things::ThingDb things;
    qor::things::GameData gameData{
        "XPTable = 0 0 100 300 700\nBaseHealth = 50\nQuestHardcoreStage = 3\n"
        "MinionsAlwaysStage = 6\nGeneratorMaxActiveCreaturesHigh = 200\n"
        "SystemHealthCap = 1000\nSystemHealthDiffInit = 1\nSystemHealthDiffCoeff = 50\n"
        "QuestGameStartingExtraLives = 1\nMaxExtraLives = 3\nQuestExitTimerStart = 5\n"
        "GeneratorMaxHealth = 70000\n"};
    qor::testdata::TempFolder folder{"qor-quest-fuzz"};
    std::filesystem::path mapPath;

    Fixture() {
        qor::testdata::ThingDbBuilder b;
        b.addTypeOfClass("NewPlayer", "PLAYER", {"EXTENT = CIRCLE 10", "COLLIDE = PlayerCollide"});
        b.addTypeOfClass("PlayerFemale", "PLAYER", {"EXTENT = CIRCLE 10"});
        b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
        b.addTypeOfClass("Ghoul", "MONSTER", {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 8"});
        b.addTypeOfClass("Dodariz", "MONSTER", {"HEALTH = 65000", "EXTENT = CIRCLE 8"});
        b.addTypeOfClass("Necromancer", "MONSTER", {"HEALTH = 200", "EXTENT = CIRCLE 8"});
        b.addTypeOfClass("ZombieGenerator", "MONSTERGENERATOR", {"HEALTH = 300", "EXTENT = CIRCLE 10"});
        b.addType("DodarizMarker", {"FLAGS = NO_COLLIDE"});
        b.addType("NecromancerMarker", {"FLAGS = NO_COLLIDE"});
        b.addTypeOfClass("QuestExit", "EXIT", {"SUBCLASS = QUEST_EXIT", "EXTENT = CIRCLE 10"});
        b.addTypeOfClass("WarpGate", "EXIT", {"SUBCLASS = QUEST_WARP_EXIT", "EXTENT = CIRCLE 10"});
        b.addTypeOfClass("Ankh", "OBSTACLE", {"EXTENT = CIRCLE 6"});
        b.addTypeOfClass("SilverKey", "KEY", {"EXTENT = CIRCLE 4"});
        b.addTypeOfClass("Ruby", "TREASURE", {"EXTENT = CIRCLE 4"});
        b.addTypeOfClass("Sword", "WEAPON", {"SUBCLASS = SWORD", "EXTENT = CIRCLE 4"});
        b.addFloor("Plain");
        for (std::uint32_t spell : {9u, 19u, 27u, 34u, 41u})
            b.addSpell(spell);
        things = b.parsed();
        qor::testdata::MapBuilder m;
        for (std::uint8_t x = 0; x < 20; ++x)
            for (std::uint8_t y = 0; y < 20; ++y)
                m.addFloor(x, y, 0);
        m.addObject("PlayerStart", 1, 200, 200).version = 60;
        std::filesystem::create_directories(folder / "quest");
        mapPath = folder / "quest" / "quest.map";
        qor::map::writeMapFile(mapPath, m.build(), things, qor::testdata::testKeyTable());
    }
};

struct Reader {
    const std::uint8_t* data;
    std::size_t size, at = 0;
    bool more() const { return at < size; }
    std::uint8_t u8() { return at < size ? data[at++] : 0; }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(u8()) << (8 * i);
        return v;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    GameHost::Options o;
    o.gameName = "fuzz";
    o.maxPlayers = 16;
    o.seed = 1;
    o.gameFlags = 0x1000;
    o.keys = qor::StockKeys(qor::testdata::testKeyTable());
    o.gameData = &fixture.gameData;
    GameHost host(fixture.things, fixture.mapPath, std::move(o));
    World& w = host.world();
    w.flags = (w.flags & ~world_flag::ModeMask) | world_flag::Quest;
    QuestMapList maps;
    for (const char* n : {"a.map", "b.map", "c.map"})
        maps.entries.push_back({n, static_cast<std::int32_t>(maps.entries.size()), 0, 0});
    w.questRun.maps = maps;
    Reader r{data, size};

    static constexpr const char* kTypes[] = {"QuestExit",       "WarpGate", "DodarizMarker", "NecromancerMarker",
                                             "ZombieGenerator", "Ankh",     "SilverKey",     "Ghoul"};
    auto zombie = std::make_shared<ServerObject>();
    zombie->typeAtom = handlerAtom("Ghoul");
    std::vector<ServerObject*> players, exits, ankhs;
    const std::uint8_t objects = r.u8() % 24;
    for (std::uint8_t i = 0; i < objects; ++i) {
        const char* type = kTypes[r.u8() % 8];
        ServerObject* obj = w.createObject(fixture.things, type, 100.0f + r.u8() * 3, 100.0f + r.u8() * 3);
        if (!obj)
            continue;
        w.mapPlacedIds.push_back(obj->id);
        if (obj->hasClass(object_class::MONSTERGENERATOR)) {
            GeneratorData& d = obj->generatorData.make();
            const std::uint8_t mask = r.u8();
            for (std::size_t v = 0; v < 3; ++v)
                if (mask >> v & 1)
                    d.templates[v].push_back({zombie, {}});
            d.limitSlots = {r.u8(), r.u8(), r.u8()};
        }
        if (obj->hasClass(object_class::EXIT))
            exits.push_back(obj);
        if (std::strcmp(type, "Ankh") == 0)
            ankhs.push_back(obj);
    }
    const std::uint8_t count = r.u8() % 10;
    for (std::uint8_t i = 0; i < count; ++i) {
        ServerObject* p = w.createObject(fixture.things, "NewPlayer", 200, 200);
        if (!p)
            continue;
        PlayerData& pd = p->playerData.make();
        pd.slot = r.u8();
        pd.characterClass = r.u8();
        pd.extraLives = static_cast<std::int32_t>(r.u32());
        pd.questState = r.u32();
        pd.joinBlocked = r.u8() & 1;
        const std::uint32_t xp = r.u32();
        std::memcpy(&p->experience, &xp, sizeof xp);
        for (std::size_t s = 0; s < 8; ++s)
            pd.spellLevels[r.u8() % pd.spellLevels.size()] = r.u8();
        pd.highestStage = r.u32();
        ++w.playerListRevision;
        players.push_back(p);
    }

    Fight f = host.simulation().fight(w.frame);
    const bool started = (r.u8() & 1) != 0;
    if (started)
        startQuestGame(f);
    setQuestStage(w, r.u8() % 24);
    startQuestStage(f, "a.map");
    while (r.more()) {
        f.frame += r.u8();
        const std::uint8_t op = r.u8();
        ServerObject* p = players.empty() ? nullptr : players[r.u8() % players.size()];
        switch (op % 8) {
            case 0:
                if (p && !exits.empty())
                    playerEntersExit(f, *exits[r.u8() % exits.size()], *p);
                break;
            case 1:
                if (p)
                    questPlayerDied(f, *p);
                break;
            case 2:
                if (p && !ankhs.empty())
                    pickUpAnkh(f, *ankhs[r.u8() % ankhs.size()], p);
                break;
            case 3:
                if (p)
                    questPlayerLeaving(f, *p);
                break;
            case 4:
                if (p)
                    grantSpell(w, &fixture.things, *p, static_cast<std::int32_t>(r.u32()), true, true, r.u8());
                break;
            case 5:
                if (p)
                    setPlayerClass(f, *p, r.u8());
                break;
            case 6:
                questFrame(f);
                questDifficultyTick(f);
                break;
            default:
                w.nextMapName.reset();
                startQuestStage(f, "b.map");
                announceQuestStage(f);
                break;
        }
        // Once the quest has started, nobody's quest state is anything but 0
        // or 1, and no more than six take part.
        if (started) {
            if (questPlayerCount(w) > 6)
                std::abort();
            for (ServerObject* q : players)
                if (q->playerData->questState > 1)
                    std::abort();
        }
    }
    // A scaled monster never ends with no health.
    for (auto& [id, obj] : w.objects)
        if (obj.hasClass(object_class::MONSTER) && obj.monsterData && !obj.deleted && obj.maxHealth == 0)
            std::abort();
    return 0;
}
