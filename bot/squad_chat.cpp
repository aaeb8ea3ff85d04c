#include "bot/bot_squad.h"

#include "bot/random_draw.h"

namespace qor::bot {

namespace {

constexpr std::uint32_t kGameFlagWaitForHost = 0x80;
constexpr std::uint32_t kLineDelayMs = 1500;

} // namespace

bool BotSquad::say(const std::string& name, const std::string& text, std::uint32_t) {
    SquadMember* m = findActive(name);
    if (!m || !inGame(*m)) {
        note("not said (" + name + " isn't in the game): " + text);
        return false;
    }
    m->bot->client.sendText(text, 0);
    return true;
}

void BotSquad::onKill(std::uint16_t killer, std::uint16_t victim, std::uint32_t now) {
    if (killer == victim || killer == 0 || !watched_ || options_.tauntChance <= 0)
        return;
    const auto& players = watched_->bot->client.world.players;
    const auto k = players.find(killer), v = players.find(victim);
    if (k == players.end() || v == players.end())
        return;
    SquadMember* speaker = nullptr;
    std::uint8_t kind = 0;
    std::string other;
    if (SquadMember* m = findActive(k->second.name); m && isHumanName(v->second.name)) {
        speaker = m;
        other = v->second.name;
    } else if (SquadMember* dead = findActive(v->second.name); dead && isHumanName(k->second.name)) {
        speaker = dead;
        kind = 1;
        other = k->second.name;
    }
    if (!speaker)
        return;
    if ((speaker->lastTaunt != 0 && now - speaker->lastTaunt < 45000) ||
        (lastSquadTaunt_ != 0 && now - lastSquadTaunt_ < 10000))
        return;
    if (!(drawUnit(generator_) < options_.tauntChance))
        return;
    speaker->lastTaunt = lastSquadTaunt_ = now;
    pending_.push_back({speaker->name, pickLine(kind, history_, cleanText(other), generator_), now + kLineDelayMs});
}

void BotSquad::sayDue(std::uint32_t now) {
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (!timeBefore(now, it->due)) {
            say(it->speaker, it->text, now);
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
}

void BotSquad::chatter(std::uint32_t now) {
    const bool on = watched_ && (watched_->bot->client.world.gameFlags & kGameFlagWaitForHost) &&
                    options_.waitingLines && humansPlaying_ && *humansPlaying_ > 0;
    for (const auto& m : members_) {
        const qor::client::World& world = m->bot->client.world;
        const auto entry = world.players.find(world.localId);
        if (!on || m->leaving || !inGame(*m) || entry == world.players.end() ||
            (entry->second.status & kStatusWatching)) {
            m->nextChatter = 0;
            continue;
        }
        if (m->nextChatter == 0) {
            m->nextChatter = now + 3000 + static_cast<std::uint32_t>(drawBetween(generator_, 0, 7000));
            continue;
        }
        if (!timeBefore(now, m->nextChatter)) {
            say(m->name, pickLine(2, history_, "", generator_), now);
            m->nextChatter = now + 3000 + static_cast<std::uint32_t>(drawBetween(generator_, 0, 7000));
        }
    }
}

} // namespace qor::bot
