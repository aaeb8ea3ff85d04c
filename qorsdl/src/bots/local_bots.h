#pragma once

// The squad of bots for the game the program hosts, on a thread of its own.
// The front end only posts commands, takes log lines and copies status
// records, each under one short lock; destroying the object joins the
// thread within a pass.

#include "bot/bot_squad.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qorsdl {

class LocalBots {
public:
    using Command = std::function<void(qor::bot::BotSquad&, unsigned now)>;

    // The thing database and item kinds must outlive the object.
    LocalBots(qor::bot::SquadOptions options, const qor::things::ThingDb& things, const qor::bot::ItemKinds& itemKinds,
              qor::bot::SquadSeams seams = {});
    ~LocalBots();
    LocalBots(const LocalBots&) = delete;
    LocalBots& operator=(const LocalBots&) = delete;

    void post(Command command);
    std::vector<std::string> takeLines();
    std::vector<qor::bot::BotStatus> statuses();

    // An identical error line is logged at most this often.
    static constexpr std::uint32_t kRepeatedErrorMs = 10000;

private:
    void run();
    void noteError(std::vector<std::string>& lines, std::string text, std::uint32_t now);

    qor::bot::BotSquad squad_;
    std::mutex mutex_;
    std::vector<Command> commands_;
    std::vector<qor::bot::BotStatus> statuses_;
    std::vector<std::string> lines_;
    std::atomic<bool> stop_{false};
    // Bot thread only: when each error text was last logged.
    std::vector<std::pair<std::string, std::uint32_t>> recentErrors_;
    std::thread thread_;
};

// The bot thread's clock: the steady clock in milliseconds, cut to 32 bits.
std::uint32_t botClock();

// The settings command of the hosting code: the difficulty range when it
// differs from the squad's, then the class list made of the three counts
// (warriors, wizards, conjurers; a negative count gives none).
LocalBots::Command settingsCommand(std::uint8_t minDifficulty, std::uint8_t maxDifficulty, int warriors, int wizards,
                                   int conjurers);

} // namespace qorsdl
