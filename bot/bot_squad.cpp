#include "bot/bot_squad.h"

#include "bot/brain_factory.h"
#include "bot/warrior_brain.h"

#include "qor/content/packs_in_use.h"
#include "qor/net/extension_blocks.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <cctype>
#include <exception>

namespace qor::bot {

namespace {

constexpr std::uint32_t kSeatSpacingMs = 3000;

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::uint32_t seedFrom(std::uint32_t seed) {
    if (seed != 0)
        return seed;
    std::random_device device;
    return device();
}

} // namespace

std::string cleanText(std::string_view text, std::size_t limit) {
    std::size_t n = std::min(text.size(), limit);
    // Not inside a character: back off over continuation bytes.
    if (n < text.size()) {
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    std::string out(text.substr(0, n));
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F)
            c = ' ';
    }
    return out;
}

bool isHumanName(std::string_view name) {
    return !name.empty() && !name.starts_with("[BOT] ");
}

BotSquad::BotSquad(SquadOptions options, const qor::things::ThingDb& things, const ItemKinds& itemKinds,
                   SquadSeams seams)
    : options_(std::move(options)),
      seams_(std::move(seams)),
      network_(seams_.network ? *seams_.network : udpNetwork()),
      things_(things),
      itemKinds_(itemKinds),
      generator_(seedFrom(options_.seed)),
      buffer_(65536) {
    if (options_.minDifficulty > options_.maxDifficulty)
        std::swap(options_.minDifficulty, options_.maxDifficulty);
    if (!seams_.makeSearch)
        seams_.makeSearch = findNothing;
}

BotSquad::~BotSquad() = default;

std::uint64_t BotSquad::packsDigest() const {
    return seams_.packsDigest ? seams_.packsDigest() : qor::content::packsInUse().digest;
}

bool BotSquad::ended(const SquadMember& m) const {
    const auto s = m.bot->client.state;
    return s == qor::client::ClientState::Left || s == qor::client::ClientState::Failed;
}

bool BotSquad::inGame(const SquadMember& m) const {
    return m.joined && m.bot->client.state == qor::client::ClientState::InGame;
}

bool BotSquad::active(const SquadMember& m) const {
    return !m.leaving && (!m.joined || !ended(m));
}

bool BotSquad::present(const SquadMember& m) const {
    if (!m.joined)
        return !m.leaving;
    return !ended(m) && (!m.leaving || now_ - m.leftAt <= kLeaveGraceMs);
}

void BotSquad::tellToLeave(SquadMember& m) {
    if (m.leaving)
        return;
    m.leaving = true;
    m.leftAt = now_;
    if (m.joined)
        m.bot->client.leave();
}

SquadMember* BotSquad::firstActive() const {
    for (const auto& m : members_) {
        if (active(*m))
            return m.get();
    }
    return nullptr;
}

SquadMember* BotSquad::findActive(std::string_view name) const {
    for (const auto& m : members_) {
        if (!m->leaving && m->name == name)
            return m.get();
    }
    return nullptr;
}

void BotSquad::setDifficultyRange(std::uint8_t a, std::uint8_t b, std::uint32_t now) {
    now_ = now;
    options_.minDifficulty = std::min(a, b);
    options_.maxDifficulty = std::max(a, b);
    SquadMember* first = firstActive();
    for (const auto& m : members_) {
        if (m.get() == first || m->leaving || (m->joined && ended(*m)) || !m->persona)
            continue;
        if (m->persona->difficulty < options_.minDifficulty || m->persona->difficulty > options_.maxDifficulty)
            tellToLeave(*m);
    }
    lastSeatChange_ = 0;
}

void BotSquad::setClasses(std::vector<std::uint8_t> classes, std::uint32_t now) {
    now_ = now;
    std::map<std::uint8_t, int> counts;
    for (std::uint8_t c : classes)
        ++counts[c];
    SquadMember* first = firstActive();
    if (first && !classes.empty()) {
        if (counts[first->playerClass] > 0) {
            --counts[first->playerClass];
        } else {
            auto most = counts.begin();
            for (auto it = counts.begin(); it != counts.end(); ++it) {
                if (it->second > most->second)
                    most = it;
            }
            --most->second;
        }
    }
    for (const auto& m : members_) {
        if (m.get() == first || m->leaving || (m->joined && ended(*m)))
            continue;
        if (counts[m->playerClass] > 0)
            --counts[m->playerClass];
        else
            tellToLeave(*m);
    }
    classes_ = std::move(classes);
    lastSeatChange_ = 0;
}

void BotSquad::balanceSeats() {
    std::vector<SquadMember*> act;
    for (const auto& m : members_) {
        if (active(*m))
            act.push_back(m.get());
    }
    const auto a = static_cast<int>(act.size());
    const std::optional<int> others = countOthers();
    const std::optional<int> limit = options_.playerLimit ? options_.playerLimit : learnedLimit_;
    int wanted = limit && others ? std::max(0, *limit - 2 - *others) : std::max(a, 1);
    wanted = std::min(wanted, static_cast<int>(classes_.size()));
    if (lastSeatChange_ != 0 && now_ - lastSeatChange_ < kSeatSpacingMs)
        return;
    if (wanted < a) {
        SquadMember& last = *act.back();
        if (a <= static_cast<int>(classes_.size()) && others)
            memberLine(last, "] leaving to keep 2 places free (" + std::to_string(*others) + " others in)");
        else
            memberLine(last, "] leaving");
        tellToLeave(last);
        lastSeatChange_ = now_;
        return;
    }
    if (wanted > a && (holdUntil_ == 0 || !timeBefore(now_, holdUntil_))) {
        std::map<std::uint8_t, int> counts;
        for (std::uint8_t c : classes_)
            ++counts[c];
        for (const SquadMember* m : act)
            --counts[m->playerClass];
        const bool firstOne = act.empty() && lastSeatChange_ == 0;
        // The decision's time first: a member that cannot be added (no
        // socket) is tried again only after the spacing, not every pass.
        lastSeatChange_ = now_;
        for (std::uint8_t c : classes_) {
            if (counts[c] > 0) {
                SquadMember* added = addBots(c, now_);
                memberLine(*added, firstOne ? "] joining" : "] room for it: joining");
                break;
            }
        }
    }
}

std::optional<int> BotSquad::countOthers() {
    std::set<std::string> names;
    bool anyPresent = false;
    for (const auto& m : members_) {
        if (present(*m)) {
            names.insert(m->name);
            anyPresent = true;
        }
    }
    for (const auto& m : members_) {
        if (m->inGameSince != 0 && now_ - m->inGameSince > 3000 && inGame(*m)) {
            int count = 0;
            for (const auto& [id, info] : m->bot->client.world.players)
                count += names.count(info.name) == 0;
            return count;
        }
    }
    if (anyPresent)
        return std::nullopt;
    if (!othersFinder_)
        othersFinder_ = seams_.makeSearch(qor::net::endpointText(server()));
    if (lastOthersRefresh_ == 0 || now_ - lastOthersRefresh_ > 15000) {
        othersFinder_->refresh(now_);
        lastOthersRefresh_ = now_;
    }
    othersFinder_->poll(now_);
    for (const FoundGame& g : othersFinder_->games()) {
        if (g.answered && g.endpoint == server()) {
            if (g.maxPlayers > 0 && !options_.playerLimit)
                learnedLimit_ = g.maxPlayers;
            return g.playerCount;
        }
    }
    return std::nullopt;
}

SquadMember* BotSquad::addBots(std::uint8_t playerClass, std::uint32_t now) {
    now_ = now;
    auto member = std::make_unique<SquadMember>();
    member->lobbySocket = network_.open(loopbackServer());
    member->gameSocket = network_.open(loopbackServer());

    std::set<std::string> inUse;
    for (const auto& m : members_) {
        if (present(*m))
            inUse.insert(m->name);
    }
    if (watched_) {
        for (const auto& [id, info] : watched_->bot->client.world.players)
            inUse.insert(info.name);
    }
    std::set<std::string> inUseLower;
    for (const std::string& n : inUse)
        inUseLower.insert(lower(n));

    bool named = false;
    for (const auto& m : members_) {
        if (present(*m) || m->playerClass != playerClass || inUseLower.count(lower(m->name)))
            continue;
        if (m->persona &&
            (m->persona->difficulty < options_.minDifficulty || m->persona->difficulty > options_.maxDifficulty))
            continue;
        member->name = m->name;
        member->persona = m->persona;
        named = true;
        break;
    }
    if (!named) {
        member->persona = pickPersona(playerClass, options_.minDifficulty, options_.maxDifficulty, inUse, generator_);
        member->name = member->persona ? personaName(*member->persona) : botName(generator_, namesGiven_);
    }

    qor::client::PlayerProfile profile;
    profile.name = member->name;
    profile.playerClass = playerClass;
    profile.password = options_.password;
    namesGiven_.insert(member->name);
    member->playerClass = playerClass;
    member->notBefore = now;

    const BrainSettings settings =
        settingsForDifficulty(member->persona ? member->persona->difficulty : options_.minDifficulty);
    std::unique_ptr<Brain> brain =
        makeBrain(playerClass, generator_(), member->persona ? member->persona->casterStyle : 0, settings);
    if (!brain)
        brain = std::make_unique<WarriorBrain>(generator_(), settings);
    member->bot = std::make_unique<Bot>(std::move(profile), &things_, &itemKinds_, options_.mapsFolder,
                                        options_.downloadFolder, brain);

    // At most the newest gone members stay, and none under the new name.
    std::size_t gone = 0;
    for (const auto& m : members_)
        gone += !present(*m) && m->name != member->name;
    std::size_t excess = gone > kMaxGoneMembers ? gone - kMaxGoneMembers : 0;
    for (auto it = members_.begin(); it != members_.end();) {
        SquadMember& m = **it;
        const bool drop = !present(m) && (m.name == member->name || (excess > 0 && (--excess, true)));
        if (drop) {
            if (watched_ == &m)
                watched_ = nullptr;
            it = members_.erase(it);
        } else {
            ++it;
        }
    }
    members_.push_back(std::move(member));
    return members_.back().get();
}

bool BotSquad::mayJoin() {
    if (!options_.askServer || serverKind_ == 2)
        return true;
    if (serverKind_ == 3)
        return false;
    try {
        if (serverKind_ == 0) {
            querySocket_ = network_.open(loopbackServer());
            serverKind_ = 1;
            queryStart_ = now_;
            const std::vector<std::uint8_t> block = qor::net::writeClientExtension(now_, 0, 0, 0, {});
            querySocket_->sendTo(server(), block.data(), block.size());
            queryLastSend_ = now_;
        }
        for (int i = 0; i < kMaxDatagramsPerPass; ++i) {
            const auto got = querySocket_->receiveFrom(buffer_.data(), buffer_.size());
            if (!got)
                break;
            if (got->first != server())
                continue;
            const qor::net::ServerExtensionReply reply =
                qor::net::readServerExtension(std::span<const std::uint8_t>(buffer_.data(), got->second));
            if (reply.valid) {
                serverKind_ = (reply.hostFeatures & 0x20) ? 3 : 2;
                break;
            }
        }
        if (serverKind_ == 1) {
            if (now_ - queryLastSend_ >= 500) {
                const std::vector<std::uint8_t> block = qor::net::writeClientExtension(now_, 0, 0, 0, {});
                querySocket_->sendTo(server(), block.data(), block.size());
                queryLastSend_ = now_;
            }
            if (now_ - queryStart_ < 1500)
                return false;
            // A server that does not answer takes bots.
            serverKind_ = 2;
            querySocket_.reset();
            return true;
        }
    } catch (const std::exception& e) {
        note(std::string("network error asking the server what it is: ") + e.what());
        serverKind_ = 2;
        querySocket_.reset();
        return true;
    }
    querySocket_.reset();
    if (serverKind_ == 3)
        note("a QoR Core-only game: no bots join it (they'd be held out and put out as stock players)");
    return serverKind_ == 2;
}

bool BotSquad::pingServer() {
    if (!pingFinder_) {
        pingFinder_ = seams_.makeSearch(qor::net::endpointText(server()));
        pingFinder_->refresh(now_);
        pingStart_ = now_;
    }
    pingFinder_->poll(now_);
    for (const FoundGame& g : pingFinder_->games()) {
        if (g.endpoint != server())
            continue;
        if (g.speaksExtension) {
            speaksExtension_ = true;
        } else if (g.answered) {
            if (firstAnswerAt_ == 0) {
                firstAnswerAt_ = now_;
            } else if (now_ - firstAnswerAt_ >= 50 && !joinAtOnceLearned_) {
                joinAtOnceLearned_ = true;
                note("the server answers as a stock one: the bots join at once");
            }
        }
    }
    if (!speaksExtension_ && !joinAtOnceLearned_) {
        if (now_ - pingStart_ < 3000)
            return false;
        joinAtOnceLearned_ = true;
        note("the server didn't answer a ping: the bots join at once");
    }
    pingFinder_.reset();
    return true;
}

void BotSquad::noteJoinFailure(SquadMember& m, std::uint32_t now) {
    if (m.leaving || m.inGameSince != 0 || m.failureNoted || m.bot->client.state != qor::client::ClientState::Failed)
        return;
    m.failureNoted = true;
    ++failuresInARow_;
    const bool first = failuresInARow_ == 1;
    holdUntil_ = now + (first ? 30000u : 300000u);
    memberLine(m, std::string("] couldn't join: trying again in ") + (first ? "30 s" : "5 min"));
}

} // namespace qor::bot
