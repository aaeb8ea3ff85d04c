#pragma once

// The client side of the game protocol: one object without thread, socket
// or clock that joins a host, keeps the world replica, checks and downloads
// the map, and sends the player's input and requests. Its owner pumps it:
// hands in datagrams, calls step with a millisecond time, sends what
// takeOutgoing gives and handles what takeEvents gives. Everything the host
// sends is outside input and is bounds-checked.

#include "client/client_types.h"
#include "client/mode_client.h"
#include "client/world.h"

#include "qor/nav/nav_map.h"
#include "qor/net/client_connection.h"
#include "qor/net/update_stream.h"
#include "qor/net/xfer_channel.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::map {
class MapFile;
}
namespace qor::things {
class ThingDb;
class ModifierDb;
} // namespace qor::things

namespace qor::client {

class HeadlessClient {
public:
    // Bounds on what a host can make the client hold.
    static constexpr std::size_t kMaxEvents = 1024;
    static constexpr std::size_t kMaxIncomingTransfers = 256;
    static constexpr std::uint32_t kMaxTransferSize = 1048576;
    static constexpr std::uint64_t kMaxTransferBytes = 16u << 20;
    static constexpr std::size_t kMaxStashedPackets = 1024;
    // The lobby's silence the client waits out: 10 s from the join request,
    // and again from each lobby datagram that moves the join on (its cookie
    // ping, a measurement's ping, a password request), so that a join over
    // a slow link, two round trips, still fits; never past kLobbyLimitMs
    // from the join request in all.
    static constexpr std::uint32_t kLobbyWaitMs = 10000;
    static constexpr std::uint32_t kLobbyLimitMs = 60000;
    static constexpr std::uint32_t kLeaveWaitMs = 20000;
    // Before the game (waiting for the host's map or downloading it) no one
    // is asked whether to wait on: a host silent this long is gone, and the
    // join ends saying where it was. The client pings every 2 s, and a host
    // answers each ping, so this is four unanswered pings.
    static constexpr std::uint32_t kMapWaitSilenceMs = 8000;
    static constexpr std::uint32_t kTickMs = 33;

    const qor::things::ModifierDb* modifiers = nullptr; // the modifier table, for weapon checks
    // While set, the checks whether the local player's class may use an item
    // answer yes for every item (a mode's host turns them off).
    bool anyClassItems = false;
    std::uint64_t datagramsReceived = 0;
    bool passwordRequired = false;
    std::uint16_t swapOut = 0, secondaryAfterEquip = 0, quiverToRestore = 0, previousSecondary = 0;
    PlayerProfile profile;
    const qor::things::ThingDb* things = nullptr;
    std::filesystem::path mapsFolder;
    std::filesystem::path downloadFolder;
    std::filesystem::path mapPath;
    std::function<std::optional<std::filesystem::path>()> localMapSource;
    std::function<void()> onMapLoaded;
    MapDownload download;
    qor::net::ClientConnection connection;
    ClientState state = ClientState::Idle;
    qor::net::AliasTable streamSlots{};
    World world;
    std::uint32_t hostFrame = 0;
    std::uint16_t localPlayerId = 0;
    std::string mapName;
    std::int32_t localX = 0, localY = 0;
    bool localPositionKnown = false;
    std::uint32_t positionUpdates = 0, freshUpdates = 0, staleUpdates = 0;
    double substepFraction = 0;
    std::uint32_t substepParts = 0;
    std::map<std::uint8_t, std::uint32_t> droppedByCode;
    std::map<std::uint16_t, std::string> playerNames;
    std::map<std::uint8_t, IncomingTransfer> incoming;
    std::uint16_t nextImportantSeq = 0;
    struct ImportantEntry {
        std::vector<std::uint8_t> bytes;
        std::uint32_t arrival = 0;
    };
    std::map<std::uint16_t, ImportantEntry> importantQueue;
    // The arrival times of the queue's entries, so the earliest is at hand
    // without walking the queue.
    std::multiset<std::uint32_t> importantArrivals;
    // Ordered messages held while an earlier number is missing: a host that
    // leaves a gap can't make the client hold (or walk) more than this.
    static constexpr std::size_t kMaxImportantQueue = 4096;

    // Input.
    std::uint8_t moveDirection = 0, moving = 0, facing = 0;
    bool autopilot = false;
    // The autopilot: its target, the hunted object, the path still to walk
    // and when the player last made progress along it.
    std::int32_t gotoX = 0, gotoY = 0;
    std::optional<std::uint16_t> huntTarget;
    std::uint32_t repathTime = 0;
    std::vector<qor::bot::PathPoint> path;
    std::uint32_t progressTime = 0;
    std::int32_t progressX = 0, progressY = 0;
    bool actionOnce = false, actionHeld = false, jumpOnce = false;
    std::int32_t cursorX = 0, cursorY = 0;
    bool cursorSet = false;
    std::int32_t lastMouseX = 0, lastMouseY = 0;
    bool lastMouseSent = false;

    std::uint8_t leaveSeq = 0;
    std::uint32_t leaveDeadline = 0;
    LeaveReason leaveReason = LeaveReason::None;
    std::uint32_t lastDataTime = 0, stallMarkTime = 0;
    // Why the join ended when the host went silent before the game; empty
    // otherwise.
    std::string hostGoneText;
    // Why the join ended when the map could not be had (not found and not
    // downloadable, or its download refused or failed); empty otherwise.
    std::string mapFailText;
    // The host's own last chat line and the time it came: what a host that
    // then closes the connection said last (a refused character's reason).
    std::string lastHostLine;
    std::uint32_t lastHostLineAt = 0;
    bool dataSeen = false, stalled = false, timestampAsked = false;
    bool stallWatch = true;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> destructibleWallCells;
    struct SecretWall {
        std::uint8_t x = 0, y = 0;
        bool startsOpen = false;
    };
    std::vector<SecretWall> secretWalls;
    std::uint32_t navWallChanges = 0;
    std::vector<MapObject> mapObjects;
    // The walking and sight map of the current map (empty until one is built).
    qor::bot::NavMap navMap;
    std::uint32_t mapsLoaded = 0;
    std::uint32_t nextTickTime = 0;
    std::uint32_t joinSentTime = 0; // when sendJoin was called
    InputRecord inputRecord;
    bool extendedHost = false;
    // The scripted mode's book-is-the-mod switch (its UI messages set it):
    // the book and the trap bar show only what the mode granted.
    bool bookIsTheMod = false;
    MapVoteState mapVote;
    std::uint8_t lastCode = 64, lastMoving = 0;
    std::uint32_t lastInputTime = 0, lastSendTime = 0;
    bool sentSinceTick = false;
    // The map download packet expected when the last prompt acknowledgement
    // went: a host of this system paces a fast download by the
    // acknowledgements, so each pump that took packets answers at once.
    std::uint16_t downloadAckedAt = 0;
    std::uint32_t now = 0;
    std::vector<ClientEvent> events;
    std::function<void(bool outgoing, std::span<const std::uint8_t>)> messageTap;
    std::function<void(std::span<const std::uint8_t>)> onSaveData;
    std::map<std::uint8_t, std::function<void(std::span<const std::uint8_t>)>> modeHandlers;
    std::vector<std::pair<std::string, std::unique_ptr<qor::modes::ClientMode>>> modeClients;
    std::vector<std::uint8_t> characterFile;
    std::unique_ptr<qor::net::XferChannel> xfer;
    bool saveRequested = false;

    HeadlessClient(PlayerProfile profile, const qor::things::ThingDb* things, std::filesystem::path mapsFolder,
                   std::filesystem::path downloadFolder);
    ~HeadlessClient();
    HeadlessClient(const HeadlessClient&) = delete;
    HeadlessClient& operator=(const HeadlessClient&) = delete;

    // The pump.
    void sendJoin(std::uint32_t now);
    void onLobbyDatagram(const std::uint8_t* data, std::size_t size);
    void onDatagram(const std::uint8_t* data, std::size_t size, std::uint32_t now);
    void step(std::uint32_t now);
    std::vector<qor::net::OutgoingDatagram> takeOutgoing() { return connection.takeOutgoing(); }
    std::vector<ClientEvent> takeEvents() { return std::exchange(events, {}); }
    void leave();
    void leaveAndEndGame();
    // Leaves a host that has stopped answering at once: nothing is sent and
    // no answer is waited for.
    void giveUp();
    void disconnect(LeaveReason reason, const std::string& text);
    void setStallWatch(bool on);
    std::uint32_t restartStallClock();

    // Events.
    void note(std::uint8_t kind, std::string text, std::uint16_t id = 0, std::string name = {});
    void pushEvent(ClientEvent event);

    // Mode clients.
    qor::modes::ClientMode* findModeClient(std::string_view id) const;
    qor::modes::ClientMode* addModeClient(std::string name, std::unique_ptr<qor::modes::ClientMode>& client);

    // Incoming messages.
    void handlePayload(std::span<const std::uint8_t> payload);
    void dispatch(const std::uint8_t* message, std::size_t length, std::uint32_t& frameStamp);
    void deliverImportant(std::uint32_t& frameStamp);

    // The map.
    void useMap(const std::uint8_t* message, std::size_t length);
    void mapSendStart(const std::uint8_t* message, std::size_t length);
    void mapSendPacket(const std::uint8_t* message, std::size_t length);
    void mapSendAbort(const std::uint8_t* message, std::size_t length);
    void finishDownload();
    void loadMap(const qor::map::MapFile& map);
    static std::vector<MapObject> readMapObjects(const qor::map::MapFile& map, const qor::things::ThingDb& things);

    // Chat, notices, transfers, map vote.
    void onChat(const std::uint8_t* message, std::size_t length);
    void onInform(const std::uint8_t* message, std::size_t length);
    void onTransfer(const std::uint8_t* message, std::size_t length);
    void onMapVote(const std::uint8_t* message, std::size_t length);

    // Sending and input.
    void send(std::vector<std::uint8_t> message);
    void sendReliable(std::vector<std::uint8_t> message);
    // Reliable messages waiting for room in the reliable channel, whose
    // packets in flight its sequence numbers bound: they go in order as
    // acknowledgements free room, so that a long run of them (a large
    // session message in its chunks) goes whole.
    std::deque<std::vector<std::uint8_t>> reliableWaiting;
    std::size_t reliableWaitingBytes = 0;
    static constexpr std::size_t kReliableWaitingCap = std::size_t{64} << 20;
    void feedReliable();
    void setMoveInput(std::uint16_t value);
    void setFacing(std::uint8_t direction) { facing = direction; }
    void setActionHeld(bool held) { actionHeld = held; }
    void pressRespawn() { actionOnce = true; }
    void pressJump() { jumpOnce = true; }
    void setCursor(int x, int y);
    std::optional<std::pair<std::int32_t, std::int32_t>> cursorPosition() const;
    void tick(std::uint32_t now);
    void pumpInput();
    void sendPlayerInput(const std::vector<std::pair<std::uint8_t, std::uint32_t>>& entries);
    void sendMouse(int x, int y);

    // The autopilot.
    void goTo(std::int32_t x, std::int32_t y);
    void hunt(std::optional<std::uint16_t> target);
    void followPath(std::uint32_t now);
    // One hunting step; true when the player attacks this tick.
    bool huntStep(std::uint32_t now);
    static std::vector<qor::bot::NavLink> travelLinks(const std::vector<MapObject>& objects,
                                                      const qor::things::ThingDb& things);
    void updateNavBlocks();

    // The secondary weapon.
    std::optional<std::uint32_t> typeClassFlags(std::uint16_t type) const;
    std::uint32_t weaponKind(std::uint16_t type) const;
    bool canWield(std::uint16_t type) const;
    std::optional<std::uint16_t> findEquippedWeapon(bool quiver) const;
    void setSecondaryWeapon(std::uint16_t id);
    bool swapWeapons();
    void onItemReport(const std::uint8_t* message, std::size_t length);

    // Requests.
    void tryGet(std::uint16_t id) { sendIdMessage(0x73, id); }
    void tryUse(std::uint16_t id) { sendIdMessage(0x74, id); }
    void tryEquip(std::uint16_t id) { sendIdMessage(0x75, id); }
    void tryDequip(std::uint16_t id) { sendIdMessage(0x76, id); }
    void tryCollide(std::uint16_t id) { sendIdMessage(0x7B, id); }
    void tryDrop(std::uint16_t id, std::uint16_t x, std::uint16_t y);
    void tryCreatureCommand(std::uint16_t creature, std::uint8_t command);
    void trySpell(const std::uint32_t* spells, std::size_t count, std::uint8_t flag);
    void tryAbility(std::uint8_t ability);
    void openShop(std::uint16_t shopkeeper) { sendTrade(0x15, shopkeeper); }
    void exitShop() { sendTrade(0x12); }
    void buyItem(std::uint16_t id) { sendTrade(0x16, id); }
    void buyStack(std::uint16_t id, std::uint8_t count) { sendTrade(0x17, id, count); }
    void sellItem(std::uint16_t id) { sendTrade(0x18, id); }
    void sellStack(std::uint16_t id, std::uint8_t count) { sendTrade(0x19, id, count); }
    void repairItem(std::uint16_t id) { sendTrade(0x1A, id); }
    void askSellPrice(std::uint16_t id) { sendTrade(0x1C, id); }
    void askRepairCost(std::uint16_t id) { sendTrade(0x1E, id); }
    void acceptTrade() { sendTrade(0x11); }
    void cancelTrade() { sendTrade(0x0E); }
    void withdrawTradeItem(std::uint16_t id) { sendTrade(0x10, id); }
    void startDialog(std::uint16_t character);
    void answerDialog(std::uint8_t answer);
    void sendInfoBookData(std::uint16_t id, std::uint8_t value);
    void sendSocial(std::uint8_t gesture);
    void requestRespawn();
    void sendServerCommand();
    void joinTeam(std::uint32_t team);
    void voteMap(int choice);
    void requestMapVote();
    // The map vote's two chat commands, read from a line the player said:
    // "?mapvote" (any case) calls a vote and, while a vote is open, a
    // single digit votes for that candidate. The host reads these commands
    // only from stock clients, so this client sends them as vote messages.
    void mapVoteChatCommand(std::string_view line);
    void saveAndLeave();
    void sendText(std::string_view text, std::uint8_t flags);
    bool sendCharacter();
    qor::modes::ClientMode* modeClient(std::string_view name);
    std::string playerName(std::uint16_t id) const;
    static std::string fixedText(const std::uint8_t* field, std::size_t width);
    std::optional<std::uint32_t> leaveElapsed() const;

private:
    void sendIdMessage(std::uint8_t code, std::uint16_t id);
    void sendTrade(std::uint8_t sub);
    void sendTrade(std::uint8_t sub, std::uint16_t id);
    void sendTrade(std::uint8_t sub, std::uint16_t id, std::uint8_t count);
    void clearStallWatch();
    void noteDropped(std::uint8_t code, std::size_t restSize, std::size_t consumed, const std::uint8_t* rest,
                     const char* why);
    void failDownload(const std::string& text);
    // Ends the join of a host silent for `since` ms before the game.
    void hostGone(std::uint32_t since);
    // The navigation steps of a map load: the map's walls, objects, floor
    // and travel links for the autopilot and bots.
    void buildNavigation(const qor::map::MapFile& map);

    bool dispatching_ = false;
    std::map<std::uint8_t, std::uint32_t> failedByCode_;
};

} // namespace qor::client
