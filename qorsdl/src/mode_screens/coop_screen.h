#pragma once

// The co-op campaign's screen. It draws nothing of its own: it turns the
// co-op client's state into the front end's effects (the host's notices as
// system messages, the host's scenes replayed on the local cinematics, the
// chapter-end screen and its "done", the waiting counts, another member's
// talk in the console, the camera on the
// unit a wide-screen scene follows, the party for the live sprites, the
// campaign's character kept as a solo save, the spell bars checked once a
// session) and explains a join refused for the character's class.

#include "qorsdl/src/mode_screens/mode_ui.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::coop {
class CoopClient;
struct CinematicEvent;
} // namespace qor::coop
namespace qor::server {
class HostClient;
}

namespace qorsdl {

struct ModeUiEntry;

// "the Warrior campaign", "the Wizard campaign", "the Conjurer campaign".
std::string describeCoopCampaign(std::uint8_t playerClass);
// The name the campaign's character is kept under beside the player's.
std::filesystem::path keptCoopCharacter(const std::filesystem::path& characterFile);
// A voice the host names is played only when it is a plain name: not
// empty, at most 64 bytes, no "/", "\", ":" or "..".
bool plainVoiceName(std::string_view name);
// One relayed scene command on the cinematics' interface; false for a kind
// this client does not know or a voice that is not a plain name.
bool replayCinematic(qor::server::HostClient& link, const qor::coop::CinematicEvent& event);
// The waiting line, or none for nobody waiting.
std::optional<std::string> waitingText(std::uint8_t waiting, std::uint8_t partySize, bool follower);

class CoopUi : public ModeUi {
public:
    explicit CoopUi(ModeScreenLink& link);

    void bind(qor::modes::ClientMode* mode) override;
    void update(ModeScreenLink& link) override;
    void drawScreen(ModeScreenLink& link, SDL_Renderer* renderer, const HudFrame& frame) override;
    void tick(ModeScreenLink& link) override;
    std::optional<std::string> joinFailure(std::uint8_t code, const qor::lobby::FoundGame* row) override;

    qor::coop::CoopClient* client() const { return client_; }

private:
    bool follower() const;
    void checkSpellBars(ModeScreenLink& link);
    void keepCharacter(ModeScreenLink& link);
    void showTalk(ModeScreenLink& link);

    ModeScreenLink& link_;
    qor::coop::CoopClient* client_ = nullptr;
    bool chapterStarted_ = false;
    bool chapterScreenSeen_ = false;
    std::uint8_t shownWaiting_ = 0, shownPartySize_ = 0;
    bool spellBarsChecked_ = false;
    std::uint32_t partySerial_ = 0;
    std::uint32_t talkSerial_ = 0;
};

void registerModeUi_coop(std::vector<ModeUiEntry>& table);

} // namespace qorsdl
