#include "bot/bot_squad.h"

#include "qor/net/extension_blocks.h"
#include "qor/things/thing_db.h"

#include <exception>
#include <span>

namespace qor::bot {

namespace {

bool isServerBlock(const std::uint8_t* bytes, std::size_t size) {
    return qor::net::readServerExtension(std::span<const std::uint8_t>(bytes, size)).valid;
}

} // namespace

void BotSquad::runBot(std::uint32_t now) {
    now_ = now;
    refreshWatched();

    for (std::size_t i = 0; i < members_.size(); ++i) {
        SquadMember& m = *members_[i];
        if (!m.joined && !m.leaving && !timeBefore(now, m.notBefore) && mayJoin())
            joinMember(m);
        if (m.joined && !ended(m) && (!m.leaving || now - m.leftAt <= kLeaveGraceMs))
            runMember(m);
        if (m.joined)
            noteJoinFailure(m, now);
    }

    assignOrders();
    const std::vector<std::uint16_t> spare = spareList(now);
    for (const auto& m : members_)
        m->bot->spareIds = spare;
    chatter(now);

    humansPlaying_.reset();
    for (const auto& m : members_) {
        if (m->inGameSince != 0 && now - m->inGameSince > 5000 && inGame(*m)) {
            int count = 0;
            for (const auto& [id, info] : m->bot->client.world.players)
                count += isHumanName(info.name) && !(info.status & kStatusWatching);
            humansPlaying_ = count;
            break;
        }
    }
    playOrWatch();
    balanceSeats();
    sayDue(now);
}

void BotSquad::refreshWatched() {
    SquadMember* found = nullptr;
    for (const auto& m : members_) {
        if (inGame(*m)) {
            found = m.get();
            break;
        }
    }
    if (found && found->bot->client.world.settingsByte > 0)
        learnedLimit_ = found->bot->client.world.settingsByte;
    SquadMember* first = firstActive();
    watched_ = first && inGame(*first) ? first : found;
}

void BotSquad::playOrWatch() {
    if (!humansPlaying_)
        return;
    const bool wish = options_.watchWhenAlone && *humansPlaying_ == 0;
    if (wish == watching_) {
        watchSince_ = 0;
        return;
    }
    if (watchSince_ == 0) {
        watchSince_ = now_;
        return;
    }
    if (now_ - watchSince_ <= 5000)
        return;
    watching_ = wish;
    watchSince_ = 0;
    note(watching_ ? "nobody else playing: the bots watch" : "someone's playing: the bots play");
    for (const auto& m : members_)
        m->bot->halted = watching_;
}

void BotSquad::sendJoin(SquadMember& m) {
    m.bot->client.sendJoin(now_);
    m.joined = true;
}

void BotSquad::sendExtensionBlock(SquadMember& m) {
    const std::vector<std::uint8_t> block = qor::net::writeClientExtension(now_, 0, packsDigest(), 7, {});
    m.gameSocket->sendTo(server(), block.data(), block.size());
}

bool BotSquad::readHandshake(SquadMember& m) {
    for (int i = 0; i < kMaxDatagramsPerPass; ++i) {
        const auto got = m.gameSocket->receiveFrom(buffer_.data(), buffer_.size());
        if (!got)
            break;
        if (got->first == server() && isServerBlock(buffer_.data(), got->second))
            m.extensionAnswered = true;
    }
    return m.extensionAnswered;
}

void BotSquad::joinMember(SquadMember& m) {
    if (packsDigest() == 0) {
        memberLine(m, "] joining");
        sendJoin(m);
        return;
    }
    auto atOnce = [&] {
        sendExtensionBlock(m);
        sendExtensionBlock(m);
        memberLine(m, "] joining");
        sendJoin(m);
    };
    if (options_.joinAtOnce || joinAtOnceLearned_) {
        atOnce();
        return;
    }
    if (!speaksExtension_) {
        if (!pingServer())
            return;
        if (joinAtOnceLearned_) {
            atOnce();
            return;
        }
    }
    try {
        if (m.extensionAnswered) {
            memberLine(m, "] joining");
            sendJoin(m);
            return;
        }
        if (!m.extensionSent) {
            memberLine(m, "] joining");
            m.extensionSent = true;
            m.extensionStart = m.extensionLastSend = now_;
            sendExtensionBlock(m);
            if (readHandshake(m))
                sendJoin(m);
            return;
        }
        if (now_ - m.extensionStart < 3000) {
            if (now_ - m.extensionLastSend >= 250) {
                sendExtensionBlock(m);
                m.extensionLastSend = now_;
            }
            if (readHandshake(m))
                sendJoin(m);
            return;
        }
        joinAtOnceLearned_ = true;
        sendJoin(m);
    } catch (const std::exception& e) {
        memberLine(m, std::string("] network error: ") + e.what());
    }
}

void BotSquad::runMember(SquadMember& m) {
    qor::client::HeadlessClient& client = m.bot->client;
    try {
        for (int i = 0; i < kMaxDatagramsPerPass; ++i) {
            const auto got = m.lobbySocket->receiveFrom(buffer_.data(), buffer_.size());
            if (!got)
                break;
            if (got->first == server())
                client.onLobbyDatagram(buffer_.data(), got->second);
        }
        for (int i = 0; i < kMaxDatagramsPerPass; ++i) {
            const auto got = m.gameSocket->receiveFrom(buffer_.data(), buffer_.size());
            if (!got)
                break;
            if (got->first != server() || (m.extensionSent && isServerBlock(buffer_.data(), got->second)))
                continue;
            client.onDatagram(buffer_.data(), got->second, now_);
        }
        m.bot->step(now_);
        for (const qor::net::OutgoingDatagram& d : client.takeOutgoing())
            (d.socket == 1 ? *m.lobbySocket : *m.gameSocket).sendTo(server(), d.bytes.data(), d.bytes.size());
    } catch (const std::exception& e) {
        memberLine(m, std::string("] network error: ") + cleanText(e.what()));
    }
    handleEvents(m);
    if (client.state == qor::client::ClientState::InGame) {
        const qor::client::World& world = client.world;
        bool dead = false;
        if (auto it = world.players.find(world.localId); it != world.players.end())
            dead = it->second.dead;
        if (!dead) {
            if (const qor::client::Drawable* self = world.find(world.localId))
                dead = self->animState == 1 || self->animState == 2;
        }
        if (dead && !m.dead)
            ++m.deaths;
        m.dead = dead;
    }
}

void BotSquad::handleEvents(SquadMember& m) {
    for (const qor::client::ClientEvent& e : m.bot->client.takeEvents()) {
        switch (e.kind) {
            case qor::client::ClientEvent::InGame:
                memberLine(m, "] in game on " + cleanText(e.text));
                m.inGameSince = now_;
                failuresInARow_ = 0;
                m.bot->halted = watching_;
                break;
            case qor::client::ClientEvent::Notice: {
                for (auto it = recentNotes_.begin(); it != recentNotes_.end();)
                    it = now_ - it->second > 3000 ? recentNotes_.erase(it) : std::next(it);
                const std::string text = cleanText(e.text);
                if (recentNotes_.emplace(text, now_).second)
                    note(text);
                break;
            }
            case qor::client::ClientEvent::Disconnected:
                memberLine(m, "] disconnected: " + cleanText(e.text));
                break;
            case qor::client::ClientEvent::Kill:
                if (&m != watched_)
                    break;
                onKill(e.killer, e.id, now_);
                tallyKill(e.killer, e.id, now_);
                if (e.killer != 0 && e.killer == e.id) {
                    const std::uint32_t n = e.damageKind;
                    const std::string source = e.damageType == 1 && n >= 1 && n <= things_.types.size()
                                                   ? things_.types[n - 1].name
                                                   : "damage type " + std::to_string(n);
                    note("  (by " + cleanText(source) + ", kind " + std::to_string(e.damageType) + ")");
                }
                break;
            default:
                break;
        }
    }
}

} // namespace qor::bot
