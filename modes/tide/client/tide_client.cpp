#include "modes/tide/client/tide_client.h"

#include "client/headless_client.h"
#include "modes/tide_data/tide_data.h"

#include <utility>

namespace qor::client {

namespace tm = qor::modes::tide;

TideClient::TideClient(HeadlessClient& c) : client(c), overBeforeRun_(c.world.questOverCount) {
    (void)qor::server::tideData();
    alive = std::make_shared<const int>(0);
    client.modeHandlers[tm::kCode] = [self = this,
                                      token = std::weak_ptr<const int>(alive)](std::span<const std::uint8_t> message) {
        if (token.expired())
            return;
        self->onMessage(message);
    };
}

TideClient::~TideClient() = default;

TideStats TideClient::statsOf(const tm::HudState& hud) {
    TideStats s;
    s.level = hud.level;
    s.xp = hud.xp;
    s.xpNeeded = hud.need;
    s.seconds = hud.seconds;
    s.dawnAt = hud.dawnSeconds;
    s.guardianAt = hud.guardianSeconds;
    s.guardianState = hud.guardian;
    s.kills = hud.kills;
    s.stage = hud.stage;
    s.weapons = hud.weapons;
    s.passives = hud.passives;
    return s;
}

TideResults TideClient::resultsOf(tm::Results read) {
    TideResults r;
    r.survived = read.won != 0;
    r.guardianFate = read.guardian;
    r.seconds = read.seconds;
    r.elitesSlain = read.elites;
    r.guardian = std::move(read.guardianName);
    r.stage = read.stage;
    r.lines = std::move(read.runners);
    return r;
}

void TideClient::onMessage(std::span<const std::uint8_t> message) {
    const tm::Frame frame = tm::readFrame(message);
    if (!frame.valid)
        return;
    const std::span<const std::uint8_t> payload = frame.payload;
    switch (frame.kind) {
        case static_cast<std::uint8_t>(tm::Kind::RunState):
            // The host tells it on joining and at each start and end of a run.
            if (payload.empty())
                return;
            askingDifficulty = false;
            if (payload[0] != 0 && runState == 0)
                overBeforeRun_ = client.world.questOverCount;
            runState = payload[0];
            if (runState == 0) {
                stats.reset();
                offer = TideOffer{};
                ++offerVersion;
            } else if (results) {
                results.reset();
                ++resultsVersion;
            }
            break;
        case static_cast<std::uint8_t>(tm::Kind::HudState): {
            const tm::HudState hud = tm::readHudState(payload);
            if (!hud.valid)
                return;
            stats = statsOf(hud);
            ++statsVersion;
            break;
        }
        case static_cast<std::uint8_t>(tm::Kind::Offer): {
            tm::Offer read = tm::readOffer(payload);
            if (!read.valid)
                return;
            offer.levelAndSeconds = static_cast<std::uint16_t>(read.level | (read.seconds << 8));
            offer.items = std::move(read.picks);
            ++offerVersion;
            break;
        }
        case static_cast<std::uint8_t>(tm::Kind::Results): {
            tm::Results read = tm::readResults(payload);
            if (!read.valid)
                return;
            results = resultsOf(std::move(read));
            ++resultsVersion;
            break;
        }
        case static_cast<std::uint8_t>(tm::Kind::DifficultyAsk):
            if (payload.empty())
                return;
            if (payload[0] <= 3) {
                difficulty = payload[0];
                askingDifficulty = true;
            } else {
                askingDifficulty = false;
            }
            break;
        default:
            // The kinds only a client sends, and kinds this client does not know.
            break;
    }
}

TideClient::GameOverView TideClient::gameOverView() {
    out = runState != 0 && !results && client.world.questOverCount != overBeforeRun_;
    if (results)
        return GameOverView::Hidden;
    return out ? GameOverView::Out : GameOverView::Quest;
}

void TideClient::pick(std::size_t index) {
    if (index >= offer.items.size())
        return;
    client.sendReliable(tm::makePick(static_cast<std::uint8_t>(index), offer.offerLevel()));
    offer = TideOffer{};
    ++offerVersion;
}

void TideClient::askDifficulty(std::uint8_t value) {
    if (value <= 3)
        client.sendReliable(tm::makeDifficultyChoice(value));
    askingDifficulty = false;
}

void TideClient::setTestState(std::optional<TideStats> s, TideOffer o, std::optional<TideResults> r) {
    stats = std::move(s);
    offer = std::move(o);
    results = std::move(r);
    ++statsVersion;
    ++offerVersion;
    ++resultsVersion;
}

} // namespace qor::client
