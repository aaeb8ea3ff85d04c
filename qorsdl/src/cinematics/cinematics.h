#pragma once

// What the game host stages on the local player's screen in a solo game:
// fades to and from black, the black screen, the widescreen bars, and the
// front end's sections of a saved character. Orders arrive as the host's
// calls through the link and as stock messages from the client; effects run
// on a 30 Hz tick counted from the frame clock. Everything outside this
// object is reached through the callbacks record; any member may be empty.
//
// Main thread only, except the link's questions, which the local host asks
// on its own thread while the main thread waits for it: those only read
// flags and call reading callbacks.

#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/gui/resources.h"
#include "qorsdl/src/gui/window_set.h"

#include "qor/player/identity_sections.h"
#include "qor/player/list_sections.h"
#include "qor/player/save_list.h"
#include "server/world/host_client.h"

#include <SDL3/SDL.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::audio {
class MusicPlayer;
}

namespace qorsdl {

class Audio;

class Cinematics {
public:
    // The application's services. "Host only" members are filled only while
    // the program hosts the game.
    struct Callbacks {
        std::function<void(bool)> hideInterface;
        std::function<void(int, std::uint32_t)> setPaused;     // host only
        std::function<void(std::function<void()>)> postToHost; // host only; empty: run at once
        std::function<bool(const std::string&)> loadGame;      // host only
        std::function<void()> leaveGame;
        std::function<std::uint8_t()> completedClasses;
        std::function<void(int)> setCompletedClasses;
        std::function<void(const std::string&, std::function<void()>)> playMovie;
        std::function<void()> detachFromHost; // host only
        std::function<bool()> isDragging;
        std::function<int(std::uint16_t, int)> inventoryRoom;           // host only
        std::function<qor::server::InventoryLayout()> inventoryWeapons; // host only
        std::function<void()> clearInventoryWeapons;                    // host only
        std::function<int(int, int)> mapCellExplored;                   // host only
        std::function<int(std::uint16_t)> objectKnown;                  // host only
        std::function<int()> localPlayerStatus;
        std::function<bool()> savingRefused;
        std::function<void(const std::string&)> saveGame; // host only
        std::function<void()> dropDragged;
        std::function<void()> finishInventoryAction;
        std::function<qor::player::Gui()> makeGui;
        std::function<void()> resetGui;
        std::function<void(const qor::player::Gui&)> applyGui;
        std::function<qor::player::FileInfo()> fileInfo;
        std::function<void(const qor::player::FileInfo&)> applyFileInfo;
        std::function<int(std::uint8_t)> setBriefingShown; // host only
        std::function<void()> gameLoaded;
        std::function<void()> closeSpellBook;
        std::function<std::optional<std::string>(std::uint16_t)> playerName;
        std::function<std::uint16_t()> localPlayerId;
    };

    // Kinds of effect a slot runs.
    enum EffectKind : std::uint8_t {
        kFadeToBlack = 1,
        kFadeFromBlack = 2,
        kBars = 3,
        kBarsRetracting = 4,
        kBlack = 5,
    };
    // Bits of a slot's flags.
    static constexpr int kInUse = 1, kPersistent = 2, kScreenPass = 4;
    static constexpr std::size_t kSlots = 4;
    static constexpr int kFadeTicks = 25;
    static constexpr int kBarGrowTicks = 10, kBarRetractTicks = 30;
    static constexpr int kMaxTicksPerUpdate = 4;
    static constexpr int kDefaultHeight = 768;

    // Pause reasons of the hosted game.
    static constexpr std::uint32_t kPauseBriefing = 4, kPauseLoadMenu = 5, kPauseFadeIn = 6;

    struct ScreenEffect {
        int flags = 0;
        int remaining = 0;
        int value = 0; // 16.16
        int step = 0;  // 16.16
        int latched = 0;
        std::function<void()> onEnd;
        std::uint8_t kind = 0;
    };
    // One record of a pass: kind 1 darkens by `value`, 3 bars of `value`
    // reference pixels, 5 black.
    struct EffectDraw {
        std::uint8_t kind = 0;
        int value = 0;

        bool operator==(const EffectDraw&) const = default;
    };

    // The front end's side of the host's calls.
    class Link : public qor::server::HostClient {
    public:
        explicit Link(Cinematics& owner) : owner_(owner) {}

        // The world's own questions (host thread).
        bool saveMustWait() override;
        bool holdsPause() override;
        bool playerMustStay() override;
        // Notifications (main thread).
        void blind() override;
        void unblind() override;
        void fadeToBlack(int frames, bool overInterface, std::function<void()> then) override;
        void setMapDrawn(bool on) override;
        bool dialogShown() override;
        std::pair<bool, bool> wideScreenState() override;
        void wideScreen(bool on) override;
        void playMapIntro(bool immediate) override;
        void endGame(int classIndex) override;
        void musicPush() override;
        void musicPop() override;
        void music(int track, int volume) override;
        void playVoice(std::string_view file, int volume) override;
        void stopAllFades() override;
        // Questions and the save's halves (host thread while the main
        // thread waits, else main thread).
        bool conversationBusy() override;
        bool keepsConversation() override;
        bool refusesConversation(qor::server::ServerObject& speaker, bool defaultAnswer, int kind) override;
        int itemAllowance(std::uint16_t typeId, int amount) override;
        bool knowsObject(std::uint16_t networkCode, const qor::server::World& rules) override;
        bool keepsMapEntry(std::int32_t x, std::int32_t y) override;
        qor::server::InventoryLayout playerGui() override;
        void clearInventoryWeapons() override;
        void beforeSave() override;
        qor::server::ClientSaveResult saveFrontEnd(const std::filesystem::path& playerFile,
                                                   const qor::server::ClientSaveInfo& info) override;
        bool loadFrontEnd(const std::filesystem::path& playerFile,
                          std::optional<std::uint8_t>& creatureCommand) override;
        void gameLoaded() override;

    private:
        void handOver(std::function<void()> then);
        Cinematics& owner_;
    };

    Cinematics(gui::Resources resources, std::filesystem::path gameFolder, Audio* audio, Callbacks callbacks);
    ~Cinematics();
    Cinematics(const Cinematics&) = delete;
    Cinematics& operator=(const Cinematics&) = delete;

    qor::server::HostClient& link() { return *link_; }
    void setSaveFolder(std::filesystem::path folder) { saveFolder_ = std::move(folder); }
    const std::filesystem::path& saveFolder() const { return saveFolder_; }
    // The keys the save headers are read with; the process's table unless set.
    void setSaveKeys(qor::StockKeys keys) { saveKeys_ = std::move(keys); }

    // A stock message the client received.
    void onMessage(const std::uint8_t* bytes, std::size_t size);
    // Handles the queued messages, oldest first (the update's second step;
    // the local host's bridge runs it before its calls too).
    void handleMessages();
    // Once a game frame, before drawing.
    void update(std::uint64_t nowMs, bool worldVisible, int outputHeight, int playerClass);
    void drawWorldEffects(SDL_Renderer* renderer, int width, int height);
    void draw(SDL_Renderer* renderer, int width, int height);
    void drawScreenEffects(SDL_Renderer* renderer, int width, int height);
    bool handleEvent(const SDL_Event& event, int width, int height);
    bool active() const;
    bool blocks(std::string_view action) const;
    std::string text(const std::string& key) const;

    // The screen effects' slots.
    std::optional<std::size_t> freeSlot() const;
    std::optional<std::size_t> findEffect(std::uint8_t kind) const;
    bool endEffects(std::uint8_t kind);
    // A fade that cannot start (no free slot, under 1 tick) completes at once.
    void startFadeToBlack(int ticks, bool overInterface, std::function<void()> onEnd);
    bool startFadeFromBlack(int ticks, bool overInterface, std::function<void()> onEnd);
    void startBlack(bool overInterface);
    bool startBars();
    bool retractBars();
    void stepEffects(bool screenPass);

    void fadeToBlack(int ticks, bool overInterface, std::function<void()> onEnd);
    void blind();
    void playMapIntro(bool immediate);
    void stopAllFades();
    void resetScreen();
    void setHud(bool hidden);
    void endGame(int classIndex);
    // Briefings, the stage screens and the credits. `number` 0 to 10 a
    // chapter, 254 a quest screen (flags: bit 0 the statistics, bit 2 the
    // splash, neither the stage screen), 255 the credits; `mode` 1 a chapter
    // begins, 0 it was lost.
    void showBriefing(int number, int mode, int flags);
    void fadeOutOfBriefing();
    // The voice of the credits, for the class that finished the game.
    std::string creditsVoice() const;

    // The modal yes/no dialog (buttons: the mask of dialog_button bits, and
    // kCloseAfterAnswer).
    enum DialogParent : int { kDialogOfGame = 0, kDialogOfLoadMenu = 1 };
    static constexpr unsigned kCloseAfterAnswer = 0x20;
    void dialog(DialogParent parent, const std::string& title, const std::string& message, unsigned buttons,
                std::function<void()> yes, std::function<void()> no);
    // The same where a missing or broken window file must not end the
    // program (a host's message asks for the dialog): logged, nothing
    // opened; false then.
    bool tryDialog(DialogParent parent, const std::string& title, const std::string& message, unsigned buttons,
                   std::function<void()> yes, std::function<void()> no);
    void closeDialog();

    // The solo game's load and save menu.
    void openLoadMenu();
    bool closeLoadMenu();
    int selectedSave() const;
    bool loadNeedsNoQuestion() const;
    void autoLoadFromMenu();
    void autoLoadKey();
    void loadAutosave();
    // A lost chapter's briefing whose load menu was not offered yet: a
    // briefing the game brings up over a death waits for no voice and no
    // minimum time. True while one is up.
    bool lossChoiceDue() const;
    // Offers that menu now, as a key on the briefing would: the voice stops
    // and the menu opens (one that cannot open fades back to the game).
    // False, changing nothing, when no such choice is due.
    bool offerLossChoice();

    // The GUI, FileInfo and Music sections of a character file. Flags: 0x2000
    // a character kept from a network game (0x1000 a quest one).
    bool writePlayerSections(const std::filesystem::path& file, const qor::server::ClientSaveInfo& details,
                             std::uint16_t flags);
    bool readPlayerSections(const std::filesystem::path& file, std::optional<std::uint8_t>& guiSet);

    // Read-only views for the frame, the link's view source and tests.
    bool mapDrawn() const { return mapDrawn_; }
    void setMapDrawn(bool on) { mapDrawn_ = on; }
    bool hudHidden() const { return hudHidden_; }
    bool inBriefingSequence() const { return inBriefingSequence_; }
    bool briefingActive() const { return briefingActive_; }
    bool loadMenuOpen() const { return loadMenu_ != nullptr; }
    bool dialogOpen() const { return dialogWindow_ != nullptr; }
    gui::Window* loadMenuWindow() { return loadMenu_; }
    gui::Window* dialogWindow() { return dialogWindow_; }
    const std::vector<qor::player::SaveEntry>& saves() const { return saves_; }
    bool barsShown() const;
    int referenceHeight() const { return referenceHeight_; }
    std::uint64_t tickCount() const { return tickCount_; }
    std::uint8_t noSkip() const { return noSkip_; }
    const std::array<ScreenEffect, kSlots>& effects() const { return effects_; }
    const std::vector<EffectDraw>& worldEffectList() const { return worldEffectList_; }
    const std::vector<EffectDraw>& screenEffectList() const { return screenEffectList_; }
    std::size_t queuedMessages() const { return messages_.size(); }
    const Callbacks& callbacks() const { return callbacks_; }

    // Set by the co-op mode screens: a chapter-loss briefing then fades out
    // instead of opening the load menu.
    bool noLoadMenuOnLoss = false;

    // What a briefing shows and where it stands, for the frame and tests.
    struct Briefing {
        bool skippable = false;
        bool textVisible = false;
        int number = 0;
        int mode = 0;
        std::string background;
        std::string text;
        std::string voiceFile;
        float textY = 0;
        int textEndY = 0;
        int textHeight = 0;
        bool voicePending = false;
        bool voiceStarted = true;
        bool fadedIn = false;
        bool dismissed = false;
        bool loadMenuOffered = false;
        std::uint64_t start = 0;
        int screenKind = 0; // 0 text, 1 statistics, 2 stage screen, 4 quest splash
        int musicTrack = -1;
    };
    struct StagePlayer {
        bool present = false;
        std::string name;
        std::uint16_t id = 0;
        std::uint16_t kills = 0, generators = 0, secretsFound = 0, secretsForTotals = 0;
        std::uint32_t score = 0;
    };
    struct Stage {
        std::string background = "WarriorChapterBegin8";
        std::string text;
        int number = 0;
        bool chime = false;
        std::array<StagePlayer, 6> players{};
        int secretsTotal = 0;
        int gauntletStage = 0;
        int labelWidth = 0;
        std::array<bool, 3> blinkOn{true, true, true};
        bool blinkVisible = false;
    };
    const Briefing& briefing() const { return briefing_; }
    const Stage& stage() const { return stage_; }

private:
    void handle(const std::vector<std::uint8_t>& message);
    void startBriefing(int number, int mode, int flags, std::uint8_t shownAs);
    void briefingTick();
    bool skipBriefing();
    void briefingOver();
    void stopVoice();
    void quietBriefing();
    void gauntletStats(const std::vector<std::uint8_t>& message);
    void gauntletStage(const std::vector<std::uint8_t>& message);
    void drawBriefing(SDL_Renderer* renderer, int width, int height);
    void playSound(std::uint32_t id) const;
    // Opening the menu can fail on a missing window file: logged, nothing
    // opened; false then.
    bool tryOpenLoadMenu();
    void answerDialog(bool yes);
    bool onLoadMenu(gui::Window& pressed);
    void fillSaveList();
    void loadSelected();
    void showLoadError();
    void tick(bool worldVisible);
    void setPaused(int pause, std::uint32_t reason);

    gui::Resources resources_;
    ThingArt art_;
    std::filesystem::path gameFolder_;
    std::filesystem::path saveFolder_;
    Audio* audio_ = nullptr;
    Callbacks callbacks_;
    std::unique_ptr<Link> link_;
    std::array<ScreenEffect, kSlots> effects_{};
    std::vector<EffectDraw> worldEffectList_, screenEffectList_;
    bool mapDrawn_ = true;
    bool hudHidden_ = false;
    int referenceHeight_ = kDefaultHeight;
    int playerClass_ = 0;
    std::uint64_t now_ = 0;
    std::uint64_t lastTick_ = 0;
    std::deque<std::vector<std::uint8_t>> messages_;
    int hudState_ = 0;
    std::uint64_t tickCount_ = 0;
    std::uint8_t noSkip_ = 0;
    bool inBriefingSequence_ = false;
    std::array<std::uint8_t, 256> lossSeen_{};
    int voiceClass_ = -1;
    gui::WindowSet windows_;
    gui::Window* loadMenu_ = nullptr;
    gui::Window* dialogWindow_ = nullptr;
    bool briefingActive_ = false;
    Briefing briefing_;
    Stage stage_;
    DialogParent dialogParent_ = kDialogOfGame;
    unsigned dialogButtons_ = 0;
    std::uint64_t dialogSerial_ = 0;
    std::function<void()> onYes_, onNo_;
    std::vector<qor::player::SaveEntry> saves_;
    std::string pendingSaveName_;
    qor::StockKeys saveKeys_;
    std::vector<std::function<void()>> deferred_;
    std::shared_ptr<int> alive_;
};

// The Music record of a save: present, with the music player's track and its
// stack of saved tracks (none without a player).
qor::player::Music musicRecord(const qor::audio::MusicPlayer* player);
// Puts a saved Music record back into the music player: at most six stack
// entries, the track with its position (never below 0), the stack's count.
void restoreMusic(qor::audio::MusicPlayer& player, const qor::player::Music& music);

} // namespace qorsdl
