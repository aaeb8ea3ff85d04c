#pragma once

// What the world asks the local front end: whether it is busy in a way that
// must hold a save, the pause or the player, and what map scripts do to the
// host player's screen, voice and music. A dedicated host has none; the base
// answers "not busy", finishes fades at once and ignores the rest.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::server {

class ServerObject;
class World;

// The host player's inventory window as his front end orders it: the items'
// network ids in window order, the secondary weapon's and the last quiver's
// (0 none). Empty when the front end keeps no order of its own.
struct InventoryLayout {
    std::vector<std::uint16_t> order;
    std::uint16_t secondaryWeapon = 0;
    std::uint16_t lastQuiver = 0;

    bool operator==(const InventoryLayout&) const = default;
};

// What the front end is given to write its own part of a saved game.
struct ClientSaveInfo {
    std::uint8_t chapter = 0;
    std::uint8_t level = 0;
    std::uint8_t creatureCommand = 0;
    std::string mapName; // without extension
};

// The front end's answer after writing its part of a saved game.
struct ClientSaveResult {
    bool success = false;
    bool handled = false;
};

class HostClient {
public:
    virtual ~HostClient() = default;
    // A save must wait (a dialog or a transition is on screen).
    virtual bool saveMustWait() { return false; }
    // The front end holds the pause (a menu is open).
    virtual bool holdsPause() { return false; }
    // The player must not leave the map or be released yet.
    virtual bool playerMustStay() { return false; }

    // The host player's screen.
    virtual void blind() {}
    virtual void unblind() {}
    // Fades to black over `frames`; `then` runs once the fade has finished,
    // on whatever thread finishes it (the base has no fade: at once).
    virtual void fadeToBlack(int /*frames*/, bool /*overHud*/, std::function<void()> then) {
        if (then)
            then();
    }
    virtual void setMapDrawn(bool) {}
    // A dialog is on the host player's screen: wide screen then leaves the
    // world's units as they are.
    virtual bool dialogShown() { return false; }
    // First: the wide-screen bars are still moving.
    virtual std::pair<bool, bool> wideScreenState() { return {false, false}; }
    virtual void wideScreen(bool) {}
    virtual void playMapIntro(bool) {}
    virtual void endGame(int) {}
    virtual void stopAllFades() {}
    // The host player's music stack and voice.
    virtual void musicPush() {}
    virtual void musicPop() {}
    virtual void music(int, int) {}
    virtual void playVoice(std::string_view /*speechFile*/, int /*volume*/) {}
    // Solo games: the front end is busy with a conversation of its own
    // (true refuses a new one); a conversation whose time ran out goes on
    // (true) or ends; a conversation with `speaker` is refused (true).
    virtual bool conversationBusy() { return false; }
    virtual bool keepsConversation() { return false; }
    virtual bool refusesConversation(ServerObject& /*speaker*/, bool /*defaultAnswer*/, int /*kind*/) { return false; }
    // How many items of a type the host player may pick up in one frame;
    // the caller compares its count against the answer.
    static constexpr int kNoItemLimit = 2147483647;
    virtual int itemAllowance(std::uint16_t /*typeId*/, int /*amount*/) { return kNoItemLimit; }
    // Whether the front end already knows the object of a record's network
    // code (bit 15 set) from its own map.
    virtual bool knowsObject(std::uint16_t /*networkCode*/, const World& /*rules*/) { return false; }
    // Whether the host player's front end has seen the wall at cell (x, y);
    // a saved map marks such walls seen on the minimap.
    virtual bool keepsMapEntry(std::int32_t /*x*/, std::int32_t /*y*/) { return false; }

    // Saved games and character files.
    // The host player's inventory window order (empty: keep the carried order).
    virtual InventoryLayout playerGui() { return {}; }
    // A character file was applied to the host player: his weapon slots go.
    virtual void clearInventoryWeapons() {}
    // A saved game is about to be written.
    virtual void beforeSave() {}
    // Appends the front end's part to the character file just written; the
    // base writes nothing and leaves it to the host (not handled).
    virtual ClientSaveResult saveFrontEnd(const std::filesystem::path& /*playerFile*/, const ClientSaveInfo&) {
        return {};
    }
    // Reads the front end's part of a loaded character file; may hand back
    // the player's creature command. False fails the load.
    virtual bool loadFrontEnd(const std::filesystem::path& /*playerFile*/,
                              std::optional<std::uint8_t>& /*creatureCommand*/) {
        return true;
    }
    // A saved game has been loaded and the front end has read its part.
    virtual void gameLoaded() {}
};

} // namespace qor::server
