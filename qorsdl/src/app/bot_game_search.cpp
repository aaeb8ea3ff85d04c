#include "qorsdl/src/app/bot_game_search.h"

#include "qor/lobby/game_finder.h"

namespace qorsdl {

namespace {

class FinderSearch : public qor::bot::GameSearch {
public:
    explicit FinderSearch(qor::lobby::GameFinder::Options options) : finder_(std::move(options)) {}
    void refresh(std::uint32_t now) override {
        finder_.refresh(now, nullptr);
        copy();
    }
    void poll(std::uint32_t now) override {
        finder_.poll(now);
        finder_.takeMessages();
        copy();
    }
    const std::vector<qor::bot::FoundGame>& games() const override { return games_; }

private:
    void copy() {
        games_.clear();
        for (const qor::lobby::FoundGame& g : finder_.games())
            games_.push_back({g.endpoint, g.answered, static_cast<int>(g.players), static_cast<int>(g.maxPlayers),
                              g.extension.has_value()});
    }
    qor::lobby::GameFinder finder_;
    std::vector<qor::bot::FoundGame> games_;
};

} // namespace

std::unique_ptr<qor::bot::GameSearch> finderSearch(const std::string& server) {
    qor::lobby::GameFinder::Options options;
    options.useLobby = false;
    options.useLan = false;
    options.servers = {server};
    return std::make_unique<FinderSearch>(std::move(options));
}

} // namespace qorsdl
