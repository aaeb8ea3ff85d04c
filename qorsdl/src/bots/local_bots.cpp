#include "qorsdl/src/bots/local_bots.h"

#include <chrono>
#include <exception>

namespace qorsdl {

std::uint32_t botClock() {
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(ns.count() / 1000000);
}

LocalBots::LocalBots(qor::bot::SquadOptions options, const qor::things::ThingDb& things,
                     const qor::bot::ItemKinds& itemKinds, qor::bot::SquadSeams seams)
    : squad_(std::move(options), things, itemKinds, std::move(seams)), thread_([this] { run(); }) {}

LocalBots::~LocalBots() {
    stop_.exchange(true);
    if (thread_.joinable())
        thread_.join();
}

void LocalBots::post(Command command) {
    std::lock_guard lock(mutex_);
    commands_.push_back(std::move(command));
}

std::vector<std::string> LocalBots::takeLines() {
    std::lock_guard lock(mutex_);
    return std::exchange(lines_, {});
}

std::vector<qor::bot::BotStatus> LocalBots::statuses() {
    std::lock_guard lock(mutex_);
    return statuses_;
}

void LocalBots::noteError(std::vector<std::string>& lines, std::string text, std::uint32_t now) {
    std::erase_if(recentErrors_, [&](const auto& e) { return now - e.second >= kRepeatedErrorMs; });
    for (const auto& e : recentErrors_) {
        if (e.first == text)
            return;
    }
    recentErrors_.emplace_back(text, now);
    lines.push_back(std::move(text));
}

void LocalBots::run() {
    while (!stop_.load()) {
        std::vector<Command> commands;
        {
            std::lock_guard lock(mutex_);
            commands.swap(commands_);
        }
        const std::uint32_t now = botClock();
        std::vector<std::string> lines;
        for (Command& command : commands) {
            try {
                command(squad_, now);
            } catch (const std::exception& e) {
                noteError(lines, std::string("error: ") + e.what(), now);
            }
        }
        try {
            squad_.runBot(now);
        } catch (const std::exception& e) {
            noteError(lines, std::string("error: ") + e.what(), now);
        }
        std::vector<qor::bot::BotStatus> snapshot = squad_.statuses();
        for (std::string& l : squad_.takeLines())
            lines.push_back(std::move(l));
        {
            std::lock_guard lock(mutex_);
            statuses_ = std::move(snapshot);
            for (std::string& l : lines)
                lines_.push_back(std::move(l));
        }
        std::this_thread::sleep_for(std::chrono::nanoseconds(5000000));
    }
}

LocalBots::Command settingsCommand(std::uint8_t minDifficulty, std::uint8_t maxDifficulty, int warriors, int wizards,
                                   int conjurers) {
    std::vector<std::uint8_t> classes;
    for (int i = 0; i < warriors; ++i)
        classes.push_back(0);
    for (int i = 0; i < wizards; ++i)
        classes.push_back(1);
    for (int i = 0; i < conjurers; ++i)
        classes.push_back(2);
    return [=](qor::bot::BotSquad& squad, unsigned now) {
        const auto lo = std::min(minDifficulty, maxDifficulty), hi = std::max(minDifficulty, maxDifficulty);
        if (squad.options().minDifficulty != lo || squad.options().maxDifficulty != hi)
            squad.setDifficultyRange(lo, hi, now);
        squad.setClasses(classes, now);
    };
}

} // namespace qorsdl
