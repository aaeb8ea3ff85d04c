#pragma once

// A squad of computer players that join one game server as ordinary
// protocol clients: how many play, who they are, when they join and leave,
// what the server is, the orders of team games, the players they spare,
// their chat, and their status records. No thread, lock or clock of its
// own: its owner steps it from one thread with a millisecond time.

#include "bot/bot.h"
#include "bot/bot_status.h"
#include "bot/chat_lines.h"
#include "bot/datagram_socket.h"
#include "bot/game_search.h"
#include "bot/item_kinds.h"
#include "bot/personas.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qor::things {
class ThingDb;
}

namespace qor::bot {

struct SquadMember {
    std::unique_ptr<Bot> bot;
    std::unique_ptr<DatagramSocket> lobbySocket;
    std::unique_ptr<DatagramSocket> gameSocket;
    std::string name;
    std::uint8_t playerClass = 0;
    std::uint32_t notBefore = 0;
    bool joined = false;
    bool leaving = false;
    std::uint32_t leftAt = 0;
    std::uint32_t inGameSince = 0;
    bool dead = false;
    std::uint32_t deaths = 0;
    bool failureNoted = false;
    const Persona* persona = nullptr;
    std::uint32_t lastTaunt = 0;
    std::uint32_t nextChatter = 0;
    bool extensionSent = false;
    bool extensionAnswered = false;
    std::uint32_t extensionStart = 0;
    std::uint32_t extensionLastSend = 0;
};

struct KillTally {
    std::vector<std::uint32_t> killedByMembers;
    std::vector<std::uint32_t> killedMembers;
};

struct PendingLine {
    std::string speaker;
    std::string text;
    std::uint32_t due = 0;
};

// What the squad reaches the world through; tests swap each.
struct SquadSeams {
    DatagramNetwork* network = nullptr;         // null: UDP
    GameSearchMaker makeSearch;                 // empty: finds nothing
    std::function<std::uint64_t()> packsDigest; // empty: the content packs in use
};

class BotSquad {
    // The tests read some of the state through this.
    friend struct SquadTestAccess;

public:
    // Log and chat texts from the server are cut to this many bytes.
    static constexpr std::size_t kMaxTextBytes = 200;
    // Datagrams read from one socket in one pass; the rest wait.
    static constexpr int kMaxDatagramsPerPass = 512;
    static constexpr std::size_t kMaxGoneMembers = 8;
    // A member told to leave is still run this long, so that its leave ends.
    static constexpr std::uint32_t kLeaveGraceMs = 25000;
    // Bits of a player entry: its status word's watching bit, and the flag
    // bit of its equipped-weapon word (it carries a flag).
    static constexpr std::uint32_t kStatusWatching = 0x1;
    static constexpr std::uint32_t kCarriesFlag = 0x1;

    BotSquad(SquadOptions options, const qor::things::ThingDb& things, const ItemKinds& itemKinds,
             SquadSeams seams = {});
    ~BotSquad();
    BotSquad(const BotSquad&) = delete;
    BotSquad& operator=(const BotSquad&) = delete;

    void setDifficultyRange(std::uint8_t a, std::uint8_t b, std::uint32_t now);
    void setClasses(std::vector<std::uint8_t> classes, std::uint32_t now);
    void runBot(std::uint32_t now);
    std::vector<BotStatus> statuses() const;
    std::vector<std::string> takeLines() { return std::exchange(lines_, {}); }
    void note(std::string line) { lines_.push_back(std::move(line)); }

    // Read by the owner and tests.
    const SquadOptions& options() const { return options_; }
    const std::vector<std::unique_ptr<SquadMember>>& members() const { return members_; }
    bool watching() const { return watching_; }

    // Steps of the squad, open to the owner's tests.
    void assignOrders();
    std::vector<std::uint16_t> spareList(std::uint32_t now);
    void tallyKill(std::uint16_t killer, std::uint16_t victim, std::uint32_t now);
    void onKill(std::uint16_t killer, std::uint16_t victim, std::uint32_t now);
    bool say(const std::string& name, const std::string& text, std::uint32_t now);
    void sayDue(std::uint32_t now);
    void chatter(std::uint32_t now);
    void balanceSeats();
    std::optional<int> countOthers();
    bool mayJoin();
    bool pingServer();
    SquadMember* watched() const { return watched_; }
    // The member whose client the squad reads the game from this pass.
    void refreshWatched();
    SquadMember* addBots(std::uint8_t playerClass, std::uint32_t now);

private:
    bool active(const SquadMember& m) const;
    bool present(const SquadMember& m) const;
    bool ended(const SquadMember& m) const;
    bool inGame(const SquadMember& m) const;
    void tellToLeave(SquadMember& m);
    SquadMember* firstActive() const;
    SquadMember* findActive(std::string_view name) const;
    void noteJoinFailure(SquadMember& m, std::uint32_t now);
    void memberLine(const SquadMember& m, std::string_view text) { note("[" + m.name + std::string(text)); }
    bool loopbackServer() const { return (options_.serverAddress >> 24) == 127; }
    qor::net::Endpoint server() const { return {options_.serverAddress, options_.serverPort}; }

    void joinMember(SquadMember& m);
    void sendJoin(SquadMember& m);
    void sendExtensionBlock(SquadMember& m);
    bool readHandshake(SquadMember& m);
    void runMember(SquadMember& m);
    void handleEvents(SquadMember& m);
    void playOrWatch();
    std::uint64_t packsDigest() const;

    SquadOptions options_;
    SquadSeams seams_;
    DatagramNetwork& network_;
    std::uint8_t serverKind_ = 0;
    std::unique_ptr<DatagramSocket> querySocket_;
    std::uint32_t queryStart_ = 0, queryLastSend_ = 0;
    const qor::things::ThingDb& things_;
    const ItemKinds& itemKinds_;
    std::mt19937 generator_;
    std::vector<std::unique_ptr<SquadMember>> members_;
    std::set<std::string> namesGiven_;
    std::vector<std::string> lines_;
    std::optional<int> learnedLimit_;
    std::map<std::string, std::uint32_t> recentNotes_;
    std::optional<int> humansPlaying_;
    bool watching_ = false;
    std::uint32_t watchSince_ = 0;
    SquadMember* watched_ = nullptr;
    std::vector<std::uint8_t> classes_;
    std::uint32_t lastSeatChange_ = 0;
    int failuresInARow_ = 0;
    std::uint32_t holdUntil_ = 0;
    std::unique_ptr<GameSearch> othersFinder_;
    std::uint32_t lastOthersRefresh_ = 0;
    std::unique_ptr<GameSearch> pingFinder_;
    std::uint32_t pingStart_ = 0, firstAnswerAt_ = 0;
    bool speaksExtension_ = false;
    bool joinAtOnceLearned_ = false;
    LineHistory history_;
    std::deque<PendingLine> pending_;
    std::uint32_t lastSquadTaunt_ = 0;
    std::map<std::uint16_t, KillTally> tallies_;
    std::uint32_t now_ = 0;
    std::vector<std::uint8_t> buffer_;
};

// Whether time a comes before time b, modulo 2^32.
inline bool timeBefore(std::uint32_t a, std::uint32_t b) {
    return static_cast<std::int32_t>(a - b) < 0;
}

// A server's text made safe for a log or chat line: control characters
// become spaces, and it is cut to `limit` bytes, not inside a character.
std::string cleanText(std::string_view text, std::size_t limit = BotSquad::kMaxTextBytes);

// Whether a player name is a person's: not empty and not "[BOT] ...".
bool isHumanName(std::string_view name);

} // namespace qor::bot
