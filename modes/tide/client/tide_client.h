#pragma once

// The Zavede Zire's part of the protocol client: it takes the Tide's
// messages from the host and keeps what the Tide screens draw (the player's
// stats, the level-up offer, the difficulty question and the run's results),
// and sends the player's pick and difficulty choice. It draws nothing; the
// screen reads its members, compares the version numbers with the ones it
// last drew and calls its two sends, on the thread that pumps the protocol
// client.

#include "client/mode_client.h"
#include "modes/tide/messages/tide_messages.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qor::client {

class HeadlessClient;

// The player's stats as the host last sent them.
struct TideStats {
    std::uint16_t level = 0, xp = 0, xpNeeded = 0, seconds = 0, dawnAt = 0, guardianAt = 0;
    // 0 the night's guardian has not come, 1 it walks, 2 it was slain.
    std::uint8_t guardianState = 0;
    std::uint16_t kills = 0;
    std::uint8_t stage = 1;
    // {weapon, level, wait in host frames, frames left until it fires}.
    std::vector<qor::modes::tide::HudWeapon> weapons;
    // Each passive's level, by its number.
    std::vector<std::uint8_t> passives;
    bool operator==(const TideStats&) const = default;
};

// A level-up offer: its level (low byte) and seconds (high byte) as one
// value, and the picks {kind 0 weapon, 1 passive, 2 heal; number; level}.
struct TideOffer {
    std::uint16_t levelAndSeconds = 0;
    std::vector<qor::modes::tide::Pick> items;

    std::uint8_t offerLevel() const { return static_cast<std::uint8_t>(levelAndSeconds & 0xFF); }
    std::uint8_t offerSeconds() const { return static_cast<std::uint8_t>(levelAndSeconds >> 8); }
    bool operator==(const TideOffer&) const = default;
};

// The run's results as the host last sent them.
struct TideResults {
    bool survived = false;
    // 0 the night's guardian never came, 1 it still stands, 2 it was slain.
    std::uint8_t guardianFate = 0;
    std::uint16_t seconds = 0, elitesSlain = 0;
    std::string guardian;
    std::uint8_t stage = 1;
    // Each runner's name, level, kills and weapons with their levels.
    std::vector<qor::modes::tide::ResultRunner> lines;
    bool operator==(const TideResults&) const = default;
};

class TideClient : public qor::modes::ClientMode {
public:
    // Reads the Tide data first (the screens name weapons and passives from
    // it), then registers the handler of code 0xF5 with the protocol client,
    // replacing any other. The handler outlives this object harmlessly: it
    // holds only a weak reference to alive and does nothing once it is gone.
    explicit TideClient(HeadlessClient& client);
    ~TideClient() override;
    TideClient(const TideClient&) = delete;
    TideClient& operator=(const TideClient&) = delete;

    // The pick at that index of the offer (from 0): sent on the reliable
    // channel with the offer's level, then the offer emptied. An index past
    // the picks does nothing.
    void pick(std::size_t index);
    // A difficulty 0 to 3 is sent on the reliable channel; the question
    // closes whatever the value.
    void askDifficulty(std::uint8_t difficulty);
    // The sample scenes' state: the stats (none clears them), the offer and
    // the results (none clears them), each version raised by one.
    void setTestState(std::optional<TideStats> stats, TideOffer offer, std::optional<TideResults> results);

    // The decoders' records as this client keeps them.
    static TideStats statsOf(const qor::modes::tide::HudState& hud);
    static TideResults resultsOf(qor::modes::tide::Results read);

    HeadlessClient& client;
    std::shared_ptr<const int> alive;
    std::optional<TideStats> stats;
    std::uint32_t statsVersion = 0;
    TideOffer offer;
    std::uint32_t offerVersion = 0;
    std::optional<TideResults> results;
    std::uint8_t difficulty = 0;
    bool askingDifficulty = false;
    std::uint32_t resultsVersion = 0;
    // The last run-state byte (non-zero: a run under way); nothing reads it.
    std::uint8_t runState = 0;
    // The local player is out of the current run: the quest's game-over
    // came for it while the run went on and before its results. Brought up
    // to date by gameOverView.
    bool out = false;

    // What the quest's game-over screen is in a Tide game: the quest's own
    // outside a run, the Tide's notice while the local player is out of the
    // run under way, and nothing while the run's results are held: a run's
    // end is its results alone.
    enum class GameOverView : std::uint8_t { Quest, Out, Hidden };
    GameOverView gameOverView();

private:
    void onMessage(std::span<const std::uint8_t> message);
    // The client world's count of quest game-overs when the run under way
    // began (or this client was made).
    std::uint32_t overBeforeRun_ = 0;
};

} // namespace qor::client
