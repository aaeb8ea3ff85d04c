#include "bot/bot_squad.h"
#include "bot/caster_brain.h"

#include "qor/things/thing_db.h"

namespace qor::bot {

namespace {

std::string spellText(const qor::things::ThingDb& things, std::uint32_t id) {
    if (const qor::things::SpellRecord* record = things.spell(id))
        return record->name;
    return std::to_string(id);
}

} // namespace

const char* orderName(std::uint8_t order) {
    static const char* const names[] = {"", "guard", "attack", "follow", "hunt", "escort"};
    return order < 6 ? names[order] : "";
}

std::vector<BotStatus> BotSquad::statuses() const {
    std::vector<BotStatus> out;
    out.reserve(members_.size());
    for (const auto& member : members_) {
        const SquadMember& m = *member;
        BotStatus s;
        s.name = m.name;
        s.playerClass = m.playerClass;
        s.deaths = m.deaths;
        const Bot& bot = *m.bot;
        const qor::client::HeadlessClient& client = bot.client;
        const qor::client::World& world = client.world;
        const auto entryIt = world.players.find(world.localId);
        const qor::client::PlayerInfo* entry = entryIt == world.players.end() ? nullptr : &entryIt->second;
        using State = qor::client::ClientState;
        if (!m.joined) {
            s.state = m.leaving ? "left" : "waiting to join";
        } else {
            switch (client.state) {
                case State::Idle:
                case State::Joining:
                    s.state = "joining";
                    break;
                case State::AwaitingMap:
                    s.state = "waiting for the map";
                    break;
                case State::Downloading:
                    s.state = "downloading the map";
                    break;
                case State::InGame:
                    s.state = m.dead ? "dead" : "playing";
                    if (entry && (entry->status & kStatusWatching))
                        s.state = "watching";
                    if (entry)
                        s.lessons = static_cast<std::uint32_t>(entry->lessons);
                    break;
                case State::Leaving:
                    s.state = "leaving";
                    break;
                case State::Left:
                    s.state = "left";
                    break;
                case State::Failed:
                    s.state = "failed";
                    break;
            }
        }
        s.health = static_cast<std::uint32_t>(world.health) | static_cast<std::uint32_t>(world.maxHealth) << 16;
        const auto* player = dynamic_cast<const PlayerBrain*>(bot.brain.get());
        if (player && player->targetId() != 0) {
            const std::uint16_t id = player->targetId();
            if (auto it = world.players.find(id); it != world.players.end()) {
                s.target = it->second.name;
            } else if (const qor::client::Drawable* d = world.find(id);
                       d && d->type >= 1 && d->type <= things_.types.size()) {
                s.target = things_.types[d->type - 1u].name;
            } else {
                s.target = "?";
            }
        }
        if (const qor::client::Drawable* self = world.find(world.localId)) {
            s.position[0] = static_cast<float>(self->x);
            s.position[1] = static_cast<float>(self->y);
        } else if (client.localPositionKnown) {
            s.position[0] = static_cast<float>(client.localX);
            s.position[1] = static_cast<float>(client.localY);
        }
        if (entry) {
            s.team = entry->team;
            s.carrier = entry->weaponBits & kCarriesFlag;
        }
        s.order = orderName(bot.order);
        if (player) {
            s.goal = player->lastStrikeFrame() != 0 && player->lastStrikeFrame() == player->lastDecisionFrame()
                         ? "break wall"
                         : player->status();
        }
        s.seenFlags = bot.lastFlags;
        if (const auto* caster = dynamic_cast<const CasterBrain*>(player)) {
            static const char* const stances[] = {"attack", "control", "defence"};
            s.stance = stances[caster->currentSet() % 3];
            if (caster->lastSpell() != 0)
                s.spell = spellText(things_, caster->lastSpell());
            for (const auto& [id, count] : caster->castCounts()) {
                if (!s.spells.empty())
                    s.spells += ", ";
                s.spells += spellText(things_, id) + " " + std::to_string(count);
            }
        }
        out.push_back(std::move(s));
    }
    return out;
}

} // namespace qor::bot
