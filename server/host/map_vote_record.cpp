// The map vote's record, its candidates and its messages.

#include "server/host/map_votes.h"

#include "qor/core/files.h"
#include "qor/net/map_vote_message.h"

#include <algorithm>

namespace qor::server {

namespace {

std::uint8_t capped(std::uint32_t n) {
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(n, 255));
}

bool containsName(const std::vector<std::string>& names, std::string_view name) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return qor::namesMatchIgnoringCase(n, name); });
}

} // namespace

void MapVote::start(std::uint8_t voteKind, std::vector<std::string> names, std::uint32_t end) {
    active = true;
    kind = voteKind;
    if (names.size() > kMaxCandidates)
        names.resize(kMaxCandidates);
    candidates = std::move(names);
    endFrame = end;
    votes.clear();
}

void MapVote::reset() {
    active = false;
    votes.clear();
}

bool MapVote::cast(std::uint32_t voter, std::int32_t index) {
    if (!active || index < 0 || static_cast<std::size_t>(index) >= candidates.size())
        return false;
    votes[voter] = index;
    return true;
}

std::optional<std::int32_t> MapVote::voteOf(std::uint32_t voter) const {
    const auto it = votes.find(voter);
    return it == votes.end() ? std::nullopt : std::optional<std::int32_t>(it->second);
}

std::vector<std::uint32_t> MapVote::counts() const {
    std::vector<std::uint32_t> n(candidates.size(), 0);
    for (const auto& [voter, index] : votes)
        if (index >= 0 && static_cast<std::size_t>(index) < n.size())
            ++n[static_cast<std::size_t>(index)];
    return n;
}

std::optional<std::int32_t> MapVote::winner(std::uint32_t voters) const {
    const std::vector<std::uint32_t> n = counts();
    std::optional<std::int32_t> best;
    for (std::size_t i = 0; i < n.size(); ++i)
        if (n[i] > 0 && (!best || n[i] > n[static_cast<std::size_t>(*best)]))
            best = static_cast<std::int32_t>(i);
    if (best && kind == 1 && 2ull * n[static_cast<std::size_t>(*best)] <= voters)
        return std::nullopt;
    return best;
}

std::vector<std::string> pickVoteCandidates(const std::vector<std::string>& voteMaps,
                                            const std::optional<std::string>& cycleNext, std::string_view currentMap,
                                            std::minstd_rand& random) {
    std::vector<std::string> result;
    if (cycleNext && !qor::namesMatchIgnoringCase(*cycleNext, currentMap) && containsName(voteMaps, *cycleNext))
        result.push_back(*cycleNext);
    std::vector<std::string> pool;
    for (const std::string& name : voteMaps)
        if (!qor::namesMatchIgnoringCase(name, currentMap) && !containsName(result, name) && !containsName(pool, name))
            pool.push_back(name);
    for (std::size_t i = pool.size(); i > 1; --i) {
        std::uniform_int_distribution<std::size_t> pick(0, i - 1);
        std::swap(pool[i - 1], pool[pick(random)]);
    }
    for (std::string& name : pool) {
        if (result.size() >= MapVote::kMaxCandidates)
            break;
        result.push_back(std::move(name));
    }
    if (result.empty() && containsName(voteMaps, currentMap))
        result.emplace_back(currentMap);
    return result;
}

std::uint16_t voteSecondsLeft(std::uint32_t endFrame, std::uint32_t now) {
    if (now >= endFrame)
        return 0;
    return static_cast<std::uint16_t>(std::min<std::uint32_t>((endFrame - now + 29) / 30, 0xFFFF));
}

std::vector<std::uint8_t> mapVoteMessage(std::uint8_t kind, std::span<const std::uint8_t> payload) {
    return qor::net::makeMapVoteMessage(kind, payload);
}

std::vector<std::uint8_t> mapVoteOpenMessage(std::uint8_t voteKind, std::uint16_t secondsLeft,
                                             const std::vector<std::string>& candidates) {
    std::vector<std::uint8_t> p{voteKind, static_cast<std::uint8_t>(secondsLeft),
                                static_cast<std::uint8_t>(secondsLeft >> 8), capped(candidates.size())};
    for (std::size_t i = 0; i < std::min<std::size_t>(candidates.size(), 255); ++i) {
        const std::string& name = candidates[i];
        const std::size_t n = std::min<std::size_t>(name.size(), 255);
        p.push_back(static_cast<std::uint8_t>(n));
        p.insert(p.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return mapVoteMessage(0, p);
}

std::vector<std::uint8_t> mapVoteTallyMessage(const std::vector<std::uint32_t>& counts, std::uint32_t voters,
                                              std::optional<std::int32_t> own) {
    std::vector<std::uint8_t> p{capped(counts.size())};
    for (std::size_t i = 0; i < std::min<std::size_t>(counts.size(), 255); ++i)
        p.push_back(capped(counts[i]));
    p.push_back(capped(voters));
    p.push_back(own && *own >= 0 && *own < 255 ? static_cast<std::uint8_t>(*own) : 255);
    return mapVoteMessage(1, p);
}

std::vector<std::uint8_t> mapVoteClosedMessage(std::uint8_t voteKind, std::optional<std::int32_t> winner) {
    const std::uint8_t p[2] = {voteKind, winner && *winner >= 0 && *winner < 255 ? static_cast<std::uint8_t>(*winner)
                                                                                 : static_cast<std::uint8_t>(255)};
    return mapVoteMessage(2, p);
}

std::vector<std::uint8_t> mapVoteAvailabilityMessage(bool available) {
    const std::uint8_t p[1] = {static_cast<std::uint8_t>(available ? 1 : 0)};
    return mapVoteMessage(3, p);
}

} // namespace qor::server
