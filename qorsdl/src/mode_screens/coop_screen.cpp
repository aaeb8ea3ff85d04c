#include "qorsdl/src/mode_screens/coop_screen.h"

#include "qorsdl/src/mode_screens/mode_screen_link.h"
#include "qorsdl/src/mode_screens/mode_ui_table.h"

#include "client/headless_client.h"
#include "modes/coop/client/coop_client.h"
#include "qor/lobby/game_finder.h"
#include "qor/player/kept_character_files.h"
#include "qor/player/player_file.h"
#include "server/world/host_client.h"

#include <SDL3/SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace qorsdl {
namespace {

constexpr std::uint8_t kChapterEndMessage = 0xD6;
// A campaign character is a few kilobytes; anything near this is not one.
constexpr std::size_t kMaxCampaignCharacter = std::size_t{1} << 20;
constexpr std::string_view kCoopSuffix = " (Co-op)";
// The console colour of another member's talk.
constexpr std::uint8_t kTalkColour = 15;

void log(std::string_view text) {
    SDL_Log("%.*s", static_cast<int>(text.size()), text.data());
}

std::string_view className(std::uint8_t playerClass) {
    return playerClass == 0 ? "Warrior" : playerClass == 1 ? "Wizard" : "Conjurer";
}

// A talk's text as shown: a string-table key (bracketed or, as a story's
// key comes, bare) by the table's text; anything else as it is.
std::string talkLine(ModeScreenLink& link, const std::string& text) {
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
        return link.localize(text);
    const std::string key = "[" + text + "]";
    std::string shown = link.localize(key);
    return shown == key ? text : shown;
}

} // namespace

std::string describeCoopCampaign(std::uint8_t playerClass) {
    return fmt::format("the {} campaign", className(playerClass));
}

std::filesystem::path keptCoopCharacter(const std::filesystem::path& characterFile) {
    // Compared as UTF-16 text, as the name is shown.
    std::u16string stem = characterFile.stem().u16string();
    const std::u16string suffix(kCoopSuffix.begin(), kCoopSuffix.end());
    if (stem.size() < suffix.size() || stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) != 0)
        stem += suffix;
    stem += u".plr";
    return characterFile.parent_path() / std::filesystem::path(stem);
}

bool plainVoiceName(std::string_view name) {
    return !name.empty() && name.size() <= 64 && name.find_first_of("/\\:") == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

bool replayCinematic(qor::server::HostClient& link, const qor::coop::CinematicEvent& e) {
    const bool on = e.arg != 0;
    switch (e.event) {
        case 1:
            link.blind();
            return true;
        case 2:
            link.unblind();
            return true;
        case 3:
            link.fadeToBlack(e.value, on, nullptr);
            return true;
        case 4:
            link.setMapDrawn(on);
            return true;
        case 5:
            link.wideScreen(on);
            return true;
        case 6:
            link.playMapIntro(on);
            return true;
        case 7:
            link.endGame(e.arg);
            return true;
        case 8:
            // The host's text names a sound file: never a path.
            if (!plainVoiceName(e.text))
                return false;
            link.playVoice(e.text, e.arg);
            return true;
        case 9:
            link.stopAllFades();
            return true;
        default:
            return false;
    }
}

std::optional<std::string> waitingText(std::uint8_t waiting, std::uint8_t partySize, bool follower) {
    if (waiting == 0)
        return std::nullopt;
    return fmt::format("Waiting for {} of {} to finish the chapter screen{}", waiting, partySize,
                       follower ? "." : " (type ?skip to go on)");
}

CoopUi::CoopUi(ModeScreenLink& link) : link_(link) {}

bool CoopUi::follower() const {
    return client_ && client_->stateKnown && !client_->isHost;
}

void CoopUi::bind(qor::modes::ClientMode* mode) {
    client_ = dynamic_cast<qor::coop::CoopClient*>(mode);
    if (!mode)
        link_.setCoopCinematics(false);
    chapterStarted_ = false;
    chapterScreenSeen_ = false;
    shownWaiting_ = 0;
    shownPartySize_ = 0;
    spellBarsChecked_ = false;
    partySerial_ = 0;
    talkSerial_ = 0;
    link_.setCoopFlag(false);
    link_.setCoopFriends({});
}

void CoopUi::update(ModeScreenLink& link) {
    if (!client_) {
        link.setCoopFlag(false);
        return;
    }
    link.setCoopFlag(client_->stateKnown);
    if (client_->creaturesSerial != partySerial_) {
        partySerial_ = client_->creaturesSerial;
        std::vector<std::uint16_t> party = client_->partyCreatures;
        std::sort(party.begin(), party.end());
        link.setCoopFriends(std::move(party));
    }
}

void CoopUi::tick(ModeScreenLink& link) {
    if (!follower() || !client_->wideScreen || !link.networkClient())
        return;
    const std::optional<std::array<float, 2>> at = link.unitPosition(client_->wideSubject);
    if (!at)
        return;
    const ModeCamera camera = link.camera();
    const float dx = (*at)[0] - camera.x, dy = (*at)[1] - camera.y;
    // A unit across the map is not jumped to.
    if (std::sqrt(dx * dx + dy * dy) > 640)
        return;
    const float s = camera.zoom > 0 ? camera.zoom : 1;
    link.moveCamera(std::round((*at)[0] * s) / s, std::round((*at)[1] * s) / s);
}

std::optional<std::string> CoopUi::joinFailure(std::uint8_t code, const qor::lobby::FoundGame* row) {
    if (code != 7 || !row || !row->extension || !row->extension->valid || !(row->extension->hostFeatures & 0x10))
        return std::nullopt;
    // One bit for each class the game refuses: 1 Warrior, 2 Wizard, 4 Conjurer.
    switch (row->statusLow & 7) {
        case 6:
            return fmt::format("This co-op campaign is for {} characters only.", className(0));
        case 5:
            return fmt::format("This co-op campaign is for {} characters only.", className(1));
        case 3:
            return fmt::format("This co-op campaign is for {} characters only.", className(2));
        default:
            return std::string("This co-op campaign doesn't take characters of your class.");
    }
}

void CoopUi::checkSpellBars(ModeScreenLink& link) {
    spellBarsChecked_ = true;
    const std::filesystem::path file = link.characterFile();
    if (!file.empty()) {
        try {
            const qor::player::PlayerFile plr = qor::player::loadPlayerFile(file);
            // A solo game's save carries its game section; a character
            // kept only from joins (GUI, file info and music) has none, and
            // the bars in its GUI section are no solo game's.
            if (const auto* game = plr.find(qor::player::gameDataSection); game && !game->data.empty())
                return;
        } catch (const std::exception&) {
            // A character that cannot be read counts as one without bars.
        }
    }
    link.resetSpellBars();
    log("coop: a character no solo game saved: its spell bars empty, as a new solo character's");
}

void CoopUi::keepCharacter(ModeScreenLink& link) {
    std::vector<std::uint8_t> bytes = std::move(client_->character);
    client_->character.clear();
    client_->characterReady = false;
    const std::filesystem::path file = link.characterFile();
    if (file.empty() || !link.cinematicsLink() || !link.networkClient()) {
        log("coop: no character file to keep the campaign's character beside");
        return;
    }
    // What the host sends is checked before anything is written.
    bool readable = bytes.size() <= kMaxCampaignCharacter;
    if (readable) {
        try {
            readable = !qor::player::parsePlayerFile(bytes.data(), bytes.size()).sections.empty();
        } catch (const std::exception&) {
            readable = false;
        }
    }
    if (!readable) {
        log("coop: the host's campaign character isn't a character file");
        return;
    }
    const std::filesystem::path kept = keptCoopCharacter(file);
    int result = qor::player::characterNotWritten;
    try {
        result = qor::player::writeCharacterFile(link.playersFolder() / "Save", kept, bytes.data(), bytes.size(), true);
    } catch (const std::exception&) {
        result = qor::player::characterNotWritten;
    }
    if (result != qor::player::characterWritten) {
        log(fmt::format("coop: unable to write {}", kept.string()));
        return;
    }
    if (link.keepSoloSave(kept))
        log(fmt::format("coop: kept the campaign's character in {}", kept.string()));
    else
        log(fmt::format("coop: unable to finish {}", kept.string()));
}

void CoopUi::drawScreen(ModeScreenLink& link, SDL_Renderer*, const HudFrame&) {
    if (!client_)
        return;
    const bool follows = follower();
    if (follows && !spellBarsChecked_)
        checkSpellBars(link);
    if (follows && client_->characterReady)
        keepCharacter(link);

    std::vector<qor::coop::Notice> notices = std::move(client_->notices);
    client_->notices.clear();
    for (const qor::coop::Notice& n : notices)
        link.systemMessage(link.localize(n.text));

    if (!link.cinematicsLink())
        return;
    link.setCoopCinematics(follows);
    if (follows) {
        std::vector<qor::coop::CinematicEvent> events = std::move(client_->sceneEvents);
        client_->sceneEvents.clear();
        for (const qor::coop::CinematicEvent& e : events)
            replayCinematic(*link.cinematicsLink(), e);
        if (client_->chapterPending) {
            client_->chapterPending = false;
            const std::uint8_t message[] = {kChapterEndMessage, client_->chapter,
                                            static_cast<std::uint8_t>(client_->chapterFlag ? 1 : 0)};
            link.cinematicsMessage(message);
            chapterStarted_ = true;
            chapterScreenSeen_ = false;
            shownWaiting_ = 0;
            shownPartySize_ = 0;
        }
        if (chapterStarted_) {
            if (link.chapterScreenOpen()) {
                chapterScreenSeen_ = true;
            } else if (chapterScreenSeen_) {
                client_->sendChapterDone();
                chapterStarted_ = false;
            }
        }
    }
    if (client_->waiting != shownWaiting_ || client_->waitedFor != shownPartySize_) {
        shownWaiting_ = client_->waiting;
        shownPartySize_ = client_->waitedFor;
        if (!link.chapterScreenOpen())
            if (auto text = waitingText(shownWaiting_, shownPartySize_, follows))
                link.systemMessage(*text);
    }
    showTalk(link);
}

void CoopUi::showTalk(ModeScreenLink& link) {
    if (client_->talkSerial == talkSerial_)
        return;
    talkSerial_ = client_->talkSerial;
    // The talker sees his own conversation; a talk's end says nothing.
    const std::optional<std::uint16_t> me = link.localPlayerCode();
    if ((me && *me == client_->talker) || !client_->talkActive || client_->talkText.empty())
        return;
    link.consolePrint(talkLine(link, client_->talkText), kTalkColour);
}

void registerModeUi_coop(std::vector<ModeUiEntry>& table) {
    ModeUiEntry entry;
    entry.name = "coop";
    entry.makeUi = [](ModeScreenLink& link) -> std::unique_ptr<ModeUi> { return std::make_unique<CoopUi>(link); };
    ModeUiEntry::Campaign campaign;
    campaign.folder = std::filesystem::path("Save") / "Coop";
    campaign.label = "co-op";
    campaign.describe = describeCoopCampaign;
    entry.campaign = std::move(campaign);
    table.push_back(std::move(entry));
}

} // namespace qorsdl
