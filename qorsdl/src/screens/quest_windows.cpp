#include "qorsdl/src/screens/quest_windows.h"

#include "qorsdl/src/gui/window.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <tuple>
#include <utility>

namespace qorsdl {

namespace {

constexpr std::uint32_t kSoundButtonPress = 766;

void setText(gui::Window* root, std::uint32_t id, std::string text) {
    if (root != nullptr)
        if (gui::Window* w = root->find(id))
            w->text = std::move(text);
}

bool visible(const gui::Window* w) {
    return w != nullptr && !w->has(gui::status::kHidden);
}

// A mode's words name the window's buttons as the window labels them:
// "{continue}" and "{quit}" become the two buttons' own texts.
std::string withButtonNames(std::string text, gui::Window* root) {
    const auto label = [root](std::uint32_t id, const char* fallback) {
        gui::Window* button = root != nullptr ? root->find(id) : nullptr;
        return button != nullptr && !button->text.empty() ? button->text : std::string(fallback);
    };
    for (const auto& [field, id, fallback] :
         {std::tuple{std::string_view("{continue}"), QuestWindows::kContinue, "Continue"},
          std::tuple{std::string_view("{quit}"), QuestWindows::kQuit, "Quit"}})
        for (std::size_t at = text.find(field); at != std::string::npos; at = text.find(field, at)) {
            const std::string name = label(id, fallback);
            text.replace(at, field.size(), name);
            at += name.size();
        }
    return text;
}

} // namespace

std::string formatTemplate(std::string_view pattern, const std::vector<std::string>& arguments) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            out.push_back(pattern[i]);
            continue;
        }
        std::size_t k = i + 1;
        while (k < pattern.size() && ((pattern[k] >= '0' && pattern[k] <= '9') || pattern[k] == '-'))
            ++k;
        const char c = k < pattern.size() ? pattern[k] : '\0';
        if (c == 's' || c == 'S' || c == 'd') {
            if (next < arguments.size())
                out += arguments[next];
            ++next;
            i = k;
        } else if (c == '%') {
            out.push_back('%');
            i = k;
        } else {
            // Not a placeholder: the sign stays and what follows is copied.
            out.push_back('%');
        }
    }
    return out;
}

void showCentred(gui::Window& window) {
    window.show(true);
    window.x = 320 - window.width / 2;
    window.y = 240 - window.height / 2;
}

QuestWindows::QuestWindows(const gui::Resources& resources, const std::filesystem::path& windowFolder, Hooks hooks)
    : windows_(resources), hooks_(std::move(hooks)) {
    auto handler = [this](std::function<void()> onPress) {
        return [this, run = std::move(onPress)](gui::Window&, int message, gui::Window&) {
            if (message != gui::kClick)
                return;
            if (windows_.resources.playSound)
                windows_.resources.playSound(kSoundButtonPress);
            deferred_.push_back(run);
        };
    };
    auto load = [&](const char* file, gui::MessageHandler onPress) -> gui::Window* {
        try {
            gui::Window* w = windows_.load(windowFolder / file, onPress);
            w->show(false);
            return w;
        } catch (const std::exception& e) {
            SDL_Log("%s", fmt::format("quest windows: {}: {}", file, e.what()).c_str());
            return nullptr;
        }
    };
    gameOver_ = load("GGOver.wnd", [this](gui::Window&, int message, gui::Window& sender) {
        if (message != gui::kClick)
            return;
        if (windows_.resources.playSound)
            windows_.resources.playSound(kSoundButtonPress);
        if (sender.id == kContinue)
            deferred_.push_back([this] {
                if (hooks_.continueGame)
                    hooks_.continueGame();
                if (gameOver_)
                    gameOver_->show(false);
            });
        else if (sender.id == kQuit)
            deferred_.push_back([this] {
                if (hooks_.quit)
                    hooks_.quit();
                if (gameOver_)
                    gameOver_->show(false);
            });
    });
    notice_ = load("SKey.wnd", handler([this] {
                       if (notice_)
                           notice_->show(false);
                   }));
}

void QuestWindows::notePenalty(const GameOverPenalty& penalty) {
    if (penalty.begins)
        penalty_ = {true, {}, {}};
    if (!penalty_.begins)
        return;
    penalty_.lost.insert(penalty_.lost.end(), penalty.lost.begin(), penalty.lost.end());
    penalty_.forgotten.insert(penalty_.forgotten.end(), penalty.forgotten.begin(), penalty.forgotten.end());
}

bool QuestWindows::gameOverShown() const {
    return visible(gameOver_);
}

bool QuestWindows::noticeShown() const {
    return visible(notice_);
}

bool QuestWindows::shown() const {
    return gameOverShown() || noticeShown();
}

void QuestWindows::update(const Record& record, int clientFrame, bool hosted, std::uint64_t nowMs) {
    windows_.update(nowMs);
    std::vector<std::function<void()>> tasks;
    tasks.swap(deferred_);
    for (auto& task : tasks)
        task();
    const gui::Resources& r = windows_.resources;
    if (gameOver_ != nullptr && titleOverride.hidden) {
        overCount_ = record.overCount;
        if (gameOverShown())
            gameOver_->show(false);
    }
    if (gameOver_ != nullptr && record.overCount != overCount_) {
        overCount_ = record.overCount;
        overFrame_ = record.overFrame;
        showCentred(*gameOver_);
        auto line = [&](const char* key, int value) {
            return formatTemplate(r.text(key, {}), {std::to_string(value)});
        };
        setText(gameOver_, kGenerators, line("GGOver.wnd:GeneratorsDestroyed", record.generators));
        setText(gameOver_, kSecrets, line("GGOver.wnd:NumSecretsFound", record.secrets));
        setText(gameOver_, kKills, line("GGOver.wnd:Kills", record.kills));
        for (std::uint32_t id : {kPenalty, kPenaltyLost, kPenaltyForgotten})
            setText(gameOver_, id, {});
        if (titleOverride.present) {
            setText(gameOver_, kTitle, titleOverride.title);
            if (!titleOverride.keepStatistics) {
                setText(gameOver_, kGenerators, {});
                setText(gameOver_, kSecrets, {});
            }
            setText(gameOver_, kMessage, withButtonNames(titleOverride.message, gameOver_));
        } else {
            setText(gameOver_, kTitle, r.text("GGOver.wnd:GameOver", {}));
            setText(gameOver_, kMessage, r.text("GeneralPrint:MiscQuestionQDeath", {}));
        }
    }
    if (gameOverShown()) {
        // The penalty's names come in messages of their own, after the
        // game over: the lines follow them as they arrive.
        setText(gameOver_, kPenalty,
                penalty_.begins ? "Your extra lives are spent: the quest took half your gold and some of your gear."
                                : std::string());
        setText(gameOver_, kPenaltyLost,
                penalty_.lost.empty() ? std::string() : "You lost " + nameList(penalty_.lost, " and ") + ".");
        setText(gameOver_, kPenaltyForgotten,
                penalty_.forgotten.empty() ? std::string()
                                           : "You forgot how to summon " + nameList(penalty_.forgotten, " and ") + ".");
        if (hosted) {
            setText(gameOver_, kCountdown, {});
        } else {
            const int left = std::max(0, overFrame_ + kCountdownFrames - clientFrame) / 30;
            setText(gameOver_, kCountdown,
                    formatTemplate("%s - %d", {r.text("Rules.c:Time", {}), std::to_string(left)}));
        }
    }
    if (notice_ != nullptr) {
        if (record.noticeCount != noticeCount_) {
            noticeCount_ = record.noticeCount;
            if (record.noticeOn)
                showCentred(*notice_);
        }
        if (!record.noticeOn && noticeShown())
            notice_->show(false);
    }
}

void QuestWindows::draw(SDL_Renderer* renderer, int width, int height) {
    if (shown())
        windows_.draw(renderer, width, height);
}

bool QuestWindows::handleEvent(const SDL_Event& event, int width, int height) {
    if (!shown())
        return false;
    return windows_.handleEvent(event, width, height);
}

} // namespace qorsdl
