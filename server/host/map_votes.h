#pragma once

// Map votes: the vote record, its candidates and the MSG_ZIRIVO_MAPVOTE
// messages (the host's side; the network client builds the last two).

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qor::server {

struct MapVote {
    static constexpr std::size_t kMaxCandidates = 4;

    bool active = false;
    std::uint8_t kind = 0; // 0 at the end of a match, 1 called
    std::vector<std::string> candidates;
    std::uint32_t endFrame = 0;
    std::map<std::uint32_t, std::int32_t> votes; // by voter's peer id

    void start(std::uint8_t voteKind, std::vector<std::string> names, std::uint32_t end);
    void reset();
    bool cast(std::uint32_t voter, std::int32_t index);
    void remove(std::uint32_t voter) { votes.erase(voter); }
    std::optional<std::int32_t> voteOf(std::uint32_t voter) const;
    std::vector<std::uint32_t> counts() const;
    // The best candidate with a vote (the lower index on a tie); a called
    // vote needs more than half of the voters.
    std::optional<std::int32_t> winner(std::uint32_t voters) const;
};

// Up to four names: the cycle's next map first when it is a vote map other
// than the current one, then the others in random order; the current map
// alone when it is the only vote map.
std::vector<std::string> pickVoteCandidates(const std::vector<std::string>& voteMaps,
                                            const std::optional<std::string>& cycleNext, std::string_view currentMap,
                                            std::minstd_rand& random);

// Whole seconds left of a vote, rounded up; 0 at or after its end.
std::uint16_t voteSecondsLeft(std::uint32_t endFrame, std::uint32_t now);

std::vector<std::uint8_t> mapVoteMessage(std::uint8_t kind, std::span<const std::uint8_t> payload);
std::vector<std::uint8_t> mapVoteOpenMessage(std::uint8_t voteKind, std::uint16_t secondsLeft,
                                             const std::vector<std::string>& candidates);
std::vector<std::uint8_t> mapVoteTallyMessage(const std::vector<std::uint32_t>& counts, std::uint32_t voters,
                                              std::optional<std::int32_t> own);
std::vector<std::uint8_t> mapVoteClosedMessage(std::uint8_t voteKind, std::optional<std::int32_t> winner);
std::vector<std::uint8_t> mapVoteAvailabilityMessage(bool available);

} // namespace qor::server
