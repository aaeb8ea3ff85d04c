// The cinematics object: construction and teardown, the intake of the
// host's stock messages, the per-frame update with its 30 Hz ticks, input
// routing, the interface's hiding, the key filter and the end of a game.

#include "qorsdl/src/cinematics/cinematics.h"

#include "qorsdl/src/audio.h"
#include "qorsdl/src/movie/movie_files.h"

#include "qor/things/thing_db.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

namespace qorsdl {

namespace {

constexpr std::uint8_t kUseMap = 0x2B;
constexpr std::uint8_t kChapterEnd = 0xD6;
constexpr std::uint8_t kFadeBegin = 0xE4;
constexpr std::uint8_t kGauntlet = 0xF0;
constexpr std::uint8_t kGauntletNoSkip = 28;
constexpr std::uint8_t kGauntletStats = 12;
constexpr std::uint8_t kGauntletStageA = 13;
constexpr std::uint8_t kGauntletStageB = 14;

void logLine(const std::string& line) {
    SDL_Log("%s", line.c_str());
}

// How much of a message the cinematics keep; 0 when they take none of it.
std::size_t keptLength(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0)
        return 0;
    std::size_t needs = 0;
    switch (bytes[0]) {
        case kChapterEnd:
        case kFadeBegin:
            needs = 3;
            break;
        case kGauntlet:
            if (size < 2)
                return 0;
            if (bytes[1] == kGauntletNoSkip)
                needs = 3;
            else if (bytes[1] == kGauntletStageA || bytes[1] == kGauntletStageB)
                needs = 69;
            else if (bytes[1] == kGauntletStats)
                needs = 90;
            break;
        default:
            break;
    }
    return needs != 0 && size >= needs ? needs : 0;
}

// The names of the key actions a hidden interface refuses.
constexpr std::array<std::string_view, 10> kHiddenBlocks = {
    "QuickHealth", "ToggleBook",  "QuickMana", "QuickCurePoison", "ToggleInventory",
    "ToggleMap",   "SwapWeapons", "AutoSave",  "AutoLoad",        "PlaceTrapBomber"};

// Art over no thing database draws nothing.
const qor::things::ThingDb& noThings() {
    static const qor::things::ThingDb none;
    return none;
}

} // namespace

Cinematics::Cinematics(gui::Resources resources, std::filesystem::path gameFolder, Audio* audio, Callbacks callbacks)
    : resources_(resources),
      art_(resources.things ? *resources.things : noThings()),
      gameFolder_(std::move(gameFolder)),
      audio_(audio),
      callbacks_(std::move(callbacks)),
      link_(std::make_unique<Link>(*this)),
      windows_(resources),
      alive_(std::make_shared<int>(0)) {}

Cinematics::~Cinematics() {
    // The host stops calling the link before anything of it goes.
    if (callbacks_.detachFromHost)
        callbacks_.detachFromHost();
    // A briefing cut short by the object's end gives the music back.
    if (briefingActive_ && audio_ != nullptr)
        audio_->musicPlayer().release();
    if (hudState_ != 0 && callbacks_.hideInterface)
        callbacks_.hideInterface(false);
    alive_.reset();
}

void Cinematics::setPaused(int pause, std::uint32_t reason) {
    if (callbacks_.setPaused)
        callbacks_.setPaused(pause, reason);
}

std::string Cinematics::text(const std::string& key) const {
    return resources_.text(key, {});
}

// Messages.

void Cinematics::onMessage(const std::uint8_t* bytes, std::size_t size) {
    if (bytes == nullptr || size == 0)
        return;
    if (bytes[0] == kUseMap) {
        // A map change hides the world at once, before the next frame draws
        // the old one over the new map's arrival.
        mapDrawn_ = false;
        if (!findEffect(kFadeFromBlack))
            startBlack(true);
        return;
    }
    const std::size_t keep = keptLength(bytes, size);
    if (keep != 0)
        messages_.emplace_back(bytes, bytes + keep);
}

void Cinematics::handleMessages() {
    while (!messages_.empty()) {
        std::vector<std::uint8_t> message = std::move(messages_.front());
        messages_.pop_front();
        handle(message);
    }
}

void Cinematics::handle(const std::vector<std::uint8_t>& message) {
    logLine(fmt::format("cinematics: message 0x{:02X} {{{}, {}}}", message[0], message[1], message[2]));
    switch (message[0]) {
        case kFadeBegin:
            if (message[1] == 1) {
                mapDrawn_ = true;
                setPaused(1, kPauseFadeIn);
                startFadeFromBlack(kFadeTicks, message[2] == 1, [this] {
                    if (!findEffect(kFadeToBlack))
                        setPaused(0, kPauseFadeIn);
                });
            } else {
                auto hide = [this] {
                    if (!findEffect(kFadeFromBlack))
                        mapDrawn_ = false;
                };
                if (mapDrawn_)
                    startFadeToBlack(kFadeTicks, message[2] == 1, hide);
                else
                    hide();
            }
            break;
        case kChapterEnd:
            showBriefing(message[1], message[2], 0);
            break;
        case kGauntlet:
            if (message[1] == kGauntletNoSkip)
                noSkip_ = message[2];
            else if (message[1] == kGauntletStats)
                gauntletStats(message);
            else
                gauntletStage(message);
            break;
        default:
            break;
    }
}

// The frame.

void Cinematics::update(std::uint64_t nowMs, bool worldVisible, int outputHeight, int playerClass) {
    now_ = nowMs;
    referenceHeight_ = outputHeight > 0 ? outputHeight : kDefaultHeight;
    playerClass_ = std::clamp(playerClass, 0, 2);
    handleMessages();
    windows_.update(nowMs);
    std::vector<std::function<void()>> tasks;
    tasks.swap(deferred_);
    for (auto& task : tasks)
        if (task)
            task();
    const std::uint64_t t = nowMs * 30 / 1000;
    if (lastTick_ != 0 && t >= lastTick_) {
        const std::uint64_t ticks = std::min<std::uint64_t>(t - lastTick_, kMaxTicksPerUpdate);
        for (std::uint64_t i = 0; i < ticks; ++i)
            tick(worldVisible);
    }
    lastTick_ = t;
}

void Cinematics::tick(bool worldVisible) {
    if (worldVisible && mapDrawn_)
        stepEffects(false);
    else
        worldEffectList_.clear();
    ++tickCount_;
    briefingTick();
    stepEffects(true);
}

void Cinematics::draw(SDL_Renderer* renderer, int width, int height) {
    if (!active() || renderer == nullptr)
        return;
    if (briefingActive_)
        drawBriefing(renderer, width, height);
    if (loadMenu_ != nullptr || dialogWindow_ != nullptr)
        windows_.draw(renderer, width, height);
}

bool Cinematics::active() const {
    return inBriefingSequence_ || loadMenu_ != nullptr || dialogWindow_ != nullptr;
}

bool Cinematics::handleEvent(const SDL_Event& event, int width, int height) {
    if (event.type == SDL_EVENT_QUIT)
        return false;
    if (loadMenu_ != nullptr || dialogWindow_ != nullptr) {
        // Return answers an open question as its accepting button does, as
        // the menus' questions take it.
        if (dialogWindow_ != nullptr && event.type == SDL_EVENT_KEY_DOWN && !event.key.repeat &&
            (event.key.key == SDLK_RETURN || event.key.key == SDLK_KP_ENTER)) {
            deferred_.push_back([this] { answerDialog(true); });
            return true;
        }
        windows_.handleEvent(event, width, height);
        return true;
    }
    if (!briefingActive_)
        return false;
    // Any fresh key or button press may end the briefing; the screen holds
    // the player's input while it is up, and lets the window's events by.
    if ((event.type == SDL_EVENT_KEY_DOWN && !event.key.repeat) || event.type == SDL_EVENT_MOUSE_BUTTON_DOWN)
        skipBriefing();
    switch (event.type) {
        case SDL_EVENT_KEY_DOWN:
        case SDL_EVENT_KEY_UP:
        case SDL_EVENT_TEXT_INPUT:
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
        case SDL_EVENT_MOUSE_BUTTON_UP:
        case SDL_EVENT_MOUSE_MOTION:
        case SDL_EVENT_MOUSE_WHEEL:
            return true;
        default:
            return false;
    }
}

bool Cinematics::blocks(std::string_view action) const {
    if (action == "ToggleQuitMenu")
        return hudHidden_ || findEffect(kFadeFromBlack) || findEffect(kFadeToBlack) || !mapDrawn_;
    if (!hudHidden_)
        return false;
    if (action.starts_with("InvokeSlot"))
        return true;
    return std::find(kHiddenBlocks.begin(), kHiddenBlocks.end(), action) != kHiddenBlocks.end();
}

// The interface and the end of a game.

void Cinematics::setHud(bool hidden) {
    hudHidden_ = hidden;
    if (callbacks_.hideInterface)
        deferred_.push_back([this, hidden] { callbacks_.hideInterface(hidden); });
    hudState_ = hidden ? 1 : 0;
}

void Cinematics::endGame(int classIndex) {
    voiceClass_ = classIndex;
    if (callbacks_.completedClasses && callbacks_.setCompletedClasses && classIndex >= 0 && classIndex < 8)
        callbacks_.setCompletedClasses(callbacks_.completedClasses() | (1 << classIndex));
    endEffects(kFadeFromBlack);
    endEffects(kFadeToBlack);
    mapDrawn_ = false;
    setPaused(-1, 0);
    setHud(false);
    for (ScreenEffect& e : effects_)
        e = ScreenEffect{};
    worldEffectList_.clear();
    screenEffectList_.clear();
    deferred_.push_back([this, classIndex, alive = std::weak_ptr<int>(alive_)] {
        const std::string movie = classMovieName(classIndex);
        if (!movie.empty() && callbacks_.playMovie) {
            callbacks_.playMovie(movie, [this, alive] {
                if (alive.lock())
                    showBriefing(255, 1, 0);
            });
        } else {
            showBriefing(255, 1, 0);
        }
    });
}

} // namespace qorsdl
