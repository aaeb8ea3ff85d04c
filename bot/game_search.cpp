#include "bot/game_search.h"

namespace qor::bot {

namespace {

class NoSearch : public GameSearch {
public:
    void refresh(std::uint32_t) override {}
    void poll(std::uint32_t) override {}
    const std::vector<FoundGame>& games() const override { return games_; }

private:
    std::vector<FoundGame> games_;
};

} // namespace

std::unique_ptr<GameSearch> findNothing(const std::string&) {
    return std::make_unique<NoSearch>();
}

} // namespace qor::bot
