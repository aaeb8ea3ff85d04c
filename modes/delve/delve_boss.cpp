// A Vadov guardian level's champion: a bot that joins over the loopback
// address, is made the guardian when its unit shows up (on a team of its
// own, at the boss spot, with gear, powers and raised health), and is sent
// away when it falls, leaves or never comes; then the level's guardian
// creature takes its place.
// Where no champion can be made (no port for it, or its sockets would not
// open) the creature guardian is placed at once, so the gates open when it
// falls.
#include "bot/brain_factory.h"
#include "bot/warrior_brain.h"
#include "modes/delve/boss_bot.h"
#include "modes/delve/bot_boss.h"
#include "modes/delve/delve_director.h"
#include "modes/delve/delve_words.h"
#include "modes/delve_data/delve_data.h"
#include "modes/script/data_text.h"
#include "qor/core/program_log.h"
#include "server/host/game_host.h"
#include "server/host/observers.h"
#include "server/host/spell_grants.h"
#include "server/host/teams.h"
#include "server/items/inventory.h"
#include "server/world/world.h"

#include "qor/things/thing_db.h"

#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>

namespace qor::server {

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001u;
constexpr std::uint32_t kObserving = 0x1;
constexpr std::uint8_t kReportAbilityAward = 0xCD;
constexpr std::uint8_t kWarriorAbilityLevel = 5;
// The team word that marks the champion's team (the host never sets it).
constexpr std::uint32_t kChampionTeamMark = 1;

// The team moves of a frame draw from a source seeded by that frame.
std::minstd_rand frameRandom(std::uint32_t frame) {
    const std::uint32_t seed = frame % 2147483647u;
    return std::minstd_rand(seed == 0 ? 1 : seed);
}

std::uint32_t steadyMs() {
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

void tellAll(World& world, const std::string& line) {
    world.textToAll(widenText(line.substr(0, 250)), 0);
}

} // namespace

void DelveDirector::placeGuardian(World& world, std::uint32_t frame) {
    if (level_.boss.empty() || spots_.centre.empty() || !things_)
        return;
    const float x = spots_.centre.front().x, y = spots_.centre.front().y;
    if (ServerObject* g = world.createObject(*things_, level_.boss, x, y))
        world.placeObject(*g, frame, x, y);
}

void DelveDirector::setUpBotBoss(GameHost& host) {
    World& world = host.world();
    const std::uint32_t frame = world.frame;
    botBossSerial_ = levelSerial_;
    dismissBotBoss();
    if (hostPort_ == 0 || !things_) {
        placeGuardian(world, frame);
        return;
    }
    auto boss = std::make_unique<BotBoss>();
    try {
        // Only this machine may speak to the host's own bot.
        std::function<qor::net::UdpSocket(std::uint16_t, bool)> open = &qor::net::UdpSocket::open;
        if (options_.openSocket)
            open = options_.openSocket;
        boss->lobbySocket = open(0, true);
        boss->gameSocket = open(0, true);
    } catch (const std::exception& e) {
        // The level's serial is taken: the creature guards instead, so the
        // gates still open.
        qor::programLog(std::string("delve: no champion (") + e.what() + "): the creature guards");
        placeGuardian(world, frame);
        return;
    }
    boss->playerClass = *level_.botBoss;
    // Names in the game and on the access list (a party member away) are
    // taken.
    std::vector<std::string> taken;
    for (const auto& [peer, player] : host.clients)
        taken.push_back(player.name);
    for (const std::string& name : host.accessSettings().allowList)
        taken.push_back(name);
    std::string serial;
    double seed = 0;
    rules_->invoke(
        rules_->championDraw, 3,
        [&](lua_State* L) {
            lua_pushnumber(L, runSeed_);
            lua_pushnumber(L, levelSerial_);
            lua_createtable(L, 0, static_cast<int>(taken.size()));
            for (const std::string& name : taken) {
                lua_pushlstring(L, name.data(), name.size());
                lua_pushboolean(L, 1);
                lua_settable(L, -3);
            }
            return 3;
        },
        [&](lua_State* L) {
            if (lua_type(L, -3) == LUA_TSTRING)
                boss->name = lua_tostring(L, -3);
            if (lua_type(L, -2) == LUA_TSTRING)
                serial = lua_tostring(L, -2);
            seed = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0;
        });
    if (boss->name.empty()) {
        placeGuardian(world, frame);
        return;
    }
    boss->setupFrame = frame;
    if (!botItemKinds_) {
        botItemKinds_ = std::make_unique<qor::bot::ItemKinds>();
        qor::bot::makeItemKinds(*botItemKinds_, *things_, host.options.modifiers, host.options.gameData);
    }
    qor::client::PlayerProfile profile;
    profile.name = boss->name;
    profile.serial = serial.empty() ? "0000000000000000000000" : serial;
    profile.playerClass = boss->playerClass;
    // A level is a quest map, and a quest game takes quest characters only.
    profile.quest = (world.flags & world_flag::Quest) != 0;
    double c[5] = {};
    rules_->call(rules_->champion, {static_cast<double>(act_.number), static_cast<double>(difficulty_), 0, 0}, c);
    const qor::bot::BrainSettings settings = c[4] != 0 ? qor::bot::hardSettings() : qor::bot::mediumSettings();
    const auto brainSeed = static_cast<std::uint32_t>(static_cast<std::uint64_t>(checkedInt32(seed)));
    std::unique_ptr<qor::bot::Brain> brain = qor::bot::makeBrain(boss->playerClass, brainSeed, 0, settings);
    if (!brain)
        brain = std::make_unique<qor::bot::WarriorBrain>(brainSeed, settings);
    boss->bot =
        makeBossBot(profile, things_, botItemKinds_.get(), options_.mapsFolder, options_.mapsFolder, std::move(brain));
    AccessSettings access = host.accessSettings();
    access.allowList.push_back(boss->name);
    host.setAccessSettings(access);
    boss->allowed = true;
    boss->bot->client.sendJoin(steadyMs());
    botBoss_ = std::move(boss);
}

void DelveDirector::makeChampion(GameHost& host, ServerObject& unit) {
    World& world = host.world();
    const std::uint32_t frame = world.frame;
    const DelveData& data = delveData();
    botBoss_->champion = true;
    guardianId_ = unit.id;
    if (unit.playerData->stateFlags & kObserving) {
        Fight fight = host.simulation().fight(frame);
        backIntoPlay(fight, unit);
    }
    // A team of its own; with all sixteen taken it fights teamless.
    if (Team* team = addTeam(world, 0)) {
        team->word = kChampionTeamMark;
        const std::u16string name = widenText(data.championTeam);
        team->setName(name.size(), name.data(), 0);
        queueBroadcast(world, teamMessage(world, *team));
        std::minstd_rand random = frameRandom(frame);
        joinTeam(world, team->id, unit, true, false, random, frame);
        botBoss_->team = team->id;
    }
    const float x = spots_.centre.front().x, y = spots_.centre.front().y;
    world.teleportObject(unit, frame, x, y);
    const auto& classes = data.championClasses;
    const std::size_t which = std::min<std::size_t>(botBoss_->playerClass, 2);
    const DelveData::ChampionClass* entry = which < classes.size() ? &classes[which] : nullptr;
    if (entry) {
        const Items items = Items::of(world);
        for (const std::string& gear : entry->gear) {
            if (!things_->find(gear))
                continue;
            ServerObject* item = items.giveNewItem(unit, gear, 0, true);
            if (!item || (item->flags & object_flag::EQUIPPED))
                continue;
            if (item->hasClass(object_class::WEAPON))
                items.equipWeapon(unit, *item, true, false);
            else if (item->hasClass(object_class::ARMOR))
                items.equipArmor(unit, *item, true, false);
        }
    }
    double c[5] = {};
    rules_->call(rules_->champion, {static_cast<double>(act_.number), static_cast<double>(difficulty_), 0, 0}, c);
    PlayerData& p = *unit.playerData;
    if (botBoss_->playerClass == 0) {
        for (std::uint8_t ability = 1; ability <= 5; ++ability) {
            (p.allClasses ? p.allClassAbilities[ability] : p.spellLevels[ability]) = kWarriorAbilityLevel;
            world.queueMessage({kReportAbilityAward, ability, kWarriorAbilityLevel}, 1, unit.id);
        }
    } else if (entry) {
        const auto level = static_cast<std::uint8_t>(std::clamp(checkedInt32(c[2]), 0, 5));
        for (const std::int32_t spell : entry->spells)
            if (spell != data.championLateSpell || c[3] != 0)
                grantSpell(world, things_, unit, spell, false, false, level);
    }
    rules_->call(rules_->champion,
                 {static_cast<double>(act_.number), static_cast<double>(difficulty_),
                  static_cast<double>(unit.maxHealth), static_cast<double>(p.maxMana)},
                 c);
    unit.health = unit.maxHealth = clampedHealth(std::trunc(c[0]));
    unit.resendMask = -1;
    p.reportedHealth = -1;
    if (p.maxMana != 0) {
        p.mana = p.maxMana = clampedHealth(std::trunc(c[1]));
        p.reportedMana = -1;
    }
    const std::string word = entry ? entry->word : std::string();
    tellAll(world, qor::modes::fillText(data.championIs, {{"name", botBoss_->name}, {"word", word}}));
}

void DelveDirector::moveOffChampionTeam(GameHost& host, const ServerObject& champion) {
    World& world = host.world();
    const std::uint8_t own = botBoss_->team;
    if (own == 0)
        return;
    Team* other = nullptr;
    for (std::uint8_t id = 1; id <= 16 && !other; ++id)
        if (id != own)
            other = findTeam(world, id);
    if (!other)
        return;
    std::minstd_rand random = frameRandom(world.frame);
    for (const auto& [peer, player] : host.clients) {
        ServerObject* o = world.objectById(player.objectId);
        if (o && o != &champion && o->playerData && o->team == own)
            switchTeam(world, *o, *other, false, random, world.frame);
    }
}

void DelveDirector::runBotBoss(GameHost& host) {
    if (!level_.botBoss || spots_.centre.empty())
        return;
    bossHost_ = &host;
    World& world = host.world();
    const std::uint32_t frame = world.frame;
    if (botBossSerial_ != levelSerial_) {
        bool someone = false;
        for (const auto& [peer, player] : host.clients)
            someone = someone || (player.inGame && !isBotBoss(player.name));
        if (someone)
            setUpBotBoss(host);
        return;
    }
    if (!botBoss_ || botBoss_->dismissed)
        return;
    ServerObject* unit = nullptr;
    for (const auto& [peer, player] : host.clients)
        if (player.inGame && player.name == botBoss_->name)
            unit = world.objectById(player.objectId);
    const DelveData& data = delveData();
    if (unit && unit->playerData) {
        if (!botBoss_->champion) {
            makeChampion(host, *unit);
            return;
        }
        moveOffChampionTeam(host, *unit);
        if ((unit->health == 0 || (unit->flags & object_flag::DEAD)) && botBoss_->downFrame == 0) {
            botBoss_->downFrame = frame;
            if (unit->playerData->gameOverFrame == 0)
                unit->playerData->gameOverFrame = frame;
        }
        if (botBoss_->downFrame != 0 && frame - botBoss_->downFrame > data.every.championFallen)
            dismissBotBoss();
        return;
    }
    if (botBoss_->champion) {
        dismissBotBoss();
    } else if (!guardianFell_ && frame - botBoss_->setupFrame > data.every.championWait) {
        dismissBotBoss();
        placeGuardian(world, frame);
        std::string spaced;
        for (std::size_t i = 0; i < level_.boss.size(); ++i) {
            const char ch = level_.boss[i];
            if (i > 0 && ch >= 'A' && ch <= 'Z' && level_.boss[i - 1] >= 'a' && level_.boss[i - 1] <= 'z')
                spaced.push_back(' ');
            spaced.push_back(ch);
        }
        tellAll(world, qor::modes::fillText(data.championLate, {{"creature", spaced}}));
    }
}

void DelveDirector::dismissBotBoss() {
    if (!botBoss_ || botBoss_->dismissed)
        return;
    botBoss_->dismissed = true;
    botBoss_->dismissedAt = steadyMs();
    botBoss_->bot->client.leave();
    if (bossHost_ && botBoss_->allowed) {
        // Only the entry this put there goes: a party member of that name
        // stays allowed.
        AccessSettings access = bossHost_->accessSettings();
        const auto it = std::find(access.allowList.rbegin(), access.allowList.rend(), botBoss_->name);
        if (it != access.allowList.rend())
            access.allowList.erase(std::next(it).base());
        bossHost_->setAccessSettings(access);
        botBoss_->allowed = false;
    }
    if (bossHost_ && botBoss_->team != 0)
        if (Team* team = findTeam(bossHost_->world(), botBoss_->team); team && team->word == kChampionTeamMark)
            removeTeam(bossHost_->world(), *team, true);
    botBoss_->team = 0;
}

void DelveDirector::pumpBotBoss() {
    if (!botBoss_)
        return;
    BotBoss& b = *botBoss_;
    qor::client::HeadlessClient& client = b.bot->client;
    const std::uint32_t now = steadyMs();
    const qor::net::Endpoint server{kLoopback, hostPort_};
    std::array<std::uint8_t, 2048> buffer{};
    try {
        while (const auto got = b.lobbySocket.receiveFrom(buffer.data(), buffer.size()))
            if (got->first == server)
                client.onLobbyDatagram(buffer.data(), got->second);
        while (const auto got = b.gameSocket.receiveFrom(buffer.data(), buffer.size()))
            if (got->first == server)
                client.onDatagram(buffer.data(), got->second, now);
        b.bot->step(now);
        for (const qor::net::OutgoingDatagram& d : client.takeOutgoing())
            (d.socket == 1 ? b.lobbySocket : b.gameSocket).sendTo(server, d.bytes.data(), d.bytes.size());
    } catch (const std::exception&) {
        // The exchange ends for this frame.
    }
    (void)client.takeEvents();
    const bool gone =
        client.state == qor::client::ClientState::Left || client.state == qor::client::ClientState::Failed;
    if (b.dismissed && (gone || now - b.dismissedAt >= 5001))
        botBoss_.reset();
}

bool DelveDirector::isBotBoss(std::string_view name) const {
    return botBoss_ && name == botBoss_->name;
}

} // namespace qor::server
