#pragma once

// The protocol client's copy of what the host has told it: the objects in
// view, the players and teams, the local player's numbers, inventory and
// creatures, walls, settings, and bounded queues of things that happened.
// Changed only by the client's message handling; read by everything else.

#include "qor/net/fx_message.h"
#include "qor/net/update_stream.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace qor::things {
class ThingDb;
}

namespace qor::client {

struct Drawable {
    std::uint16_t id = 0;
    std::uint16_t type = 0;
    std::int32_t x = 0, y = 0, z = 0;
    std::uint8_t animByte = 0;
    std::uint8_t facing = 0; // a cell of a 3x3 grid, never 4
    std::uint8_t animState = 0;
    std::uint8_t frame = 0;
    bool frameKnown = false;
    std::uint32_t lastUpdateFrame = 0;
    std::int32_t prevX = 0, prevY = 0;
    std::uint32_t prevFrame = 0;
    std::uint32_t lastMoveFrame = 0;
    bool enabled = true;
    std::uint32_t enchantments = 0;
    std::uint32_t xStatus = 0;
    std::uint16_t health = 0;
    bool healthKnown = false;
    std::uint16_t maxHealth = 0;
    bool maxHealthKnown = false;
    std::uint8_t poison = 0;
    std::array<std::uint8_t, 3> lightColour{};
    bool lightColourKnown = false;
    float lightIntensity = 0;
    bool lightIntensityKnown = false;
    std::uint8_t stateByte = 0;
    bool stateByteKnown = false;
    std::uint32_t armourBits = 0, weaponBits = 0;
    std::uint32_t modifier = 0;
    bool modifierKnown = false;
    std::uint8_t interest = 0;
    bool ownCreature = false;
    std::int32_t startX = 0, startY = 0;
    float velocityX = 0, velocityY = 0;
    float damping = 0;
    std::uint32_t predictionFrame = 0;
    bool predicted = false;
    // The prediction's running state: the speed and the distance covered
    // after `predictedSteps` frames, so that each new frame adds one step.
    float predictedVX = 0, predictedVY = 0;
    float predictedSumX = 0, predictedSumY = 0;
    std::uint32_t predictedSteps = 0;
    std::uint32_t firstSeenFrame = 0;
    std::uint32_t fadeUntil = 0;
    std::uint8_t shadowSeen = 0, shadowSeen2 = 0;
    bool shadowed = false;
};

struct PendingAttributes {
    std::uint16_t id = 0;
    std::optional<std::uint32_t> xStatus;
    std::optional<std::uint32_t> enchantments;
    std::optional<std::uint32_t> modifier;
    std::optional<bool> enabled;
};

using OutfitPiece = std::array<std::uint8_t, 4>;

struct PlayerInfo {
    std::uint16_t id = 0;
    std::string name;
    std::uint8_t playerClass = 0;
    bool female = false;
    std::array<std::uint8_t, 15> look{};
    std::array<std::uint8_t, 5> clothes{};
    std::int32_t lessons = 0;
    std::int32_t deaths = 0;
    std::uint32_t armourBits = 0, weaponBits = 0;
    std::map<std::uint32_t, OutfitPiece> armour, weapons;
    std::uint32_t status = 0;
    std::uint16_t latency = 0;
    std::uint32_t team = 0;
    std::uint32_t movedToTeam = 0;
    bool dead = false;
    std::uint16_t treasure = 0;
    std::string account;
    std::uint8_t memberHealth = 0;
    std::uint8_t lives = 0;
    std::uint8_t questByte1 = 0, questByte2 = 0;
};

struct TeamInfo {
    std::uint32_t id = 0;
    std::string name;
    std::uint8_t colour = 0;
    std::int32_t score = 0;
    std::set<std::uint16_t> members;
};

struct NpcLook {
    std::array<std::uint8_t, 18> colours{};
    std::uint32_t poison = 0;
    std::uint32_t weaponBits = 0, armourBits = 0;
    std::map<std::uint32_t, std::uint32_t> weapons, armour;
};

struct InventoryItem {
    std::uint16_t id = 0;
    std::uint16_t type = 0;
    std::array<std::uint8_t, 4> modifiers{};
    bool equipped = false;
    std::uint16_t durability = 0;
    bool durabilityKnown = false;
    std::uint16_t maxDurability = 0;
    bool maxDurabilityKnown = false;
    std::uint8_t charges = 0;
    bool chargesKnown = false;
    std::uint8_t maxCharges = 0;
    bool maxChargesKnown = false;
    std::uint32_t order = 0;
};

struct CreatureSlot {
    std::uint16_t id = 0;
    std::uint16_t type = 0;
    std::uint8_t size = 0; // 1 small, 2 medium, 4 large
    std::int32_t row = 0, column = 0;
    bool used = false;
};

struct MonitoredCreature {
    std::uint16_t health = 0;
    std::uint16_t maxHealth = 0;
    std::uint8_t poison = 0;
};

struct TaggedState {
    std::uint8_t frame = 0;
    bool frameKnown = false;
    bool enabled = false;
    bool enabledKnown = false;
    std::uint32_t xStatus = 0;
    bool xStatusKnown = false;
    float lightIntensity = 0;
    bool lightIntensityKnown = false;
    std::array<std::uint8_t, 3> lightColour{};
    bool lightColourKnown = false;
    std::uint8_t marker = 0;
    bool markerKnown = false;
    // An obelisk's charge as its light shows it: 0 to 80 for the host's 0 to 50.
    std::uint16_t obeliskCharge = 0;
    bool obeliskChargeKnown = false;
};

struct WallMagic {
    std::uint16_t value = 0;
    std::uint8_t kind = 0;
};

struct JournalEntry {
    std::string name;
    std::uint16_t kind = 0;
};

struct FlagStatus {
    std::uint8_t state = 0;
    std::uint8_t extra = 0;
    std::uint16_t holder = 0;
};

struct TextBubble {
    std::string text;
    std::uint32_t a = 0, b = 0;
    std::uint32_t expires = 0;
    bool boxed = false;
    std::uint32_t order = 0;
};

// A thing's loss of health the host reported (MSG_REPORT_HEALTH_DELTA: the
// thing's id and a signed 16-bit change), at the frame it came.
struct HealthDelta {
    std::uint16_t id = 0;
    std::int32_t delta = 0;
    std::uint32_t frame = 0;
};

struct TradeOffer {
    std::uint16_t key = 0; // the item's id
    std::uint16_t second = 0;
    std::uint32_t third = 0;
    std::uint32_t zero = 0;
    std::uint32_t fourth = 0;
};

struct ShopEntry {
    std::uint16_t key = 0; // the item's id
    std::uint16_t second = 0;
    std::array<std::uint8_t, 8> data{};
    std::uint32_t last = 0;
};

struct TradeState {
    std::uint8_t mode = 0; // 0 closed, 1 shop, 2 trade with a player
    std::string partnerName;
    std::uint16_t shopId = 0;
    std::string shopText;
    std::vector<ShopEntry> shopItems;
    std::vector<TradeOffer> offersA, offersB;
    std::uint8_t acceptState = 0;
    std::array<std::uint32_t, 3> goldValues{};
    std::uint16_t notEnoughGold = 0;
    std::uint16_t sellItem = 0;
    std::uint32_t sellPrice = 0;
    bool sellPriceKnown = false;
    std::uint16_t repairItem = 0;
    std::uint32_t repairCost = 0;
    bool repairCostKnown = false;
    std::uint32_t notEnoughGoldCount = 0, sellPriceCount = 0, repairCostCount = 0;
};

struct DialogState {
    bool open = false;
    std::string textKey;
    std::string textB;
    std::uint32_t value = 0;
    std::string textC;
    std::uint8_t kind = 0;
    std::uint32_t openCount = 0;
};

struct FxEvent {
    std::uint32_t frame = 0;
    qor::net::FxMessage fx;
};

struct WorldEvent {
    enum Kind : std::uint8_t { Audio = 0, PlayerAudio, Sound, Music, MusicPush, MusicPop, SpellStart };
    std::uint32_t frame = 0;
    std::uint8_t kind = 0;
    std::uint16_t value = 0;
    std::uint8_t level = 0;
    std::uint8_t extra = 0;
};

struct AwardEvent {
    enum Kind : std::uint8_t {
        SpellAwarded = 0,
        GuideAwarded,
        AbilityAwarded,
        SpellRevoked,
        GuideRevoked,
        AbilityDisabled
    };
    std::uint32_t frame = 0;
    std::uint8_t kind = 0;
    std::uint8_t id = 0;
    std::uint8_t flagA = 0, flagB = 0;
};

class World {
public:
    // Bounds of what a host can make the replica hold.
    static constexpr std::size_t kMaxPending = 512;
    static constexpr std::size_t kMaxNpcs = 64;
    static constexpr std::size_t kMaxFx = 512;
    static constexpr std::size_t kMaxEvents = 256;
    static constexpr std::size_t kMaxAwards = 64;
    static constexpr std::size_t kMaxJournal = 1024;
    static constexpr std::size_t kMaxTeams = 256;
    static constexpr std::size_t kMaxOffersPerSide = 256;
    static constexpr std::size_t kMaxShopEntries = 1024;
    static constexpr std::uint32_t kMaxPredictionFrames = 9000;
    static constexpr std::int32_t kPredictionLow = 1, kPredictionHigh = 5887;

    const qor::things::ThingDb* things = nullptr;
    std::optional<std::uint8_t> outfitColourOffset;
    std::unordered_map<std::uint16_t, PendingAttributes> pending;
    std::array<std::uint8_t, 3> defaultWeaponColours{255, 255, 255};
    TradeState trade;
    DialogState dialog;
    std::map<std::uint16_t, Drawable> drawables;
    bool keepShadowed = false;
    std::vector<std::uint16_t> fading;
    std::uint32_t lastSweepFrame = 0;
    std::set<std::uint16_t> friends;
    std::map<std::uint16_t, PlayerInfo> players;
    std::map<std::uint16_t, NpcLook> npcs;
    std::map<std::uint32_t, TeamInfo> teams;
    std::uint16_t localId = 0;
    std::uint16_t health = 0, maxHealth = 0;
    std::uint16_t mana = 0, maxMana = 0;
    std::uint8_t stamina = 0;
    std::uint32_t staminaFrame = 0;
    bool staminaKnown = false;
    std::uint16_t carryCapacity = 0;
    std::uint16_t speed = 0;
    std::uint16_t strength = 0;
    std::uint8_t level = 0;
    std::uint32_t experience = 0;
    std::uint32_t gold = 0;
    std::uint8_t lives = 0;
    std::uint16_t highestQuestStage = 0;
    std::uint32_t armourValue = 0;
    std::uint8_t itemEnchantment = 0;
    std::uint32_t playerStatus = 0;
    std::array<float, 4> statMultipliers{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<std::uint8_t, 6> abilityLevel{};
    std::array<std::uint8_t, 6> abilityReady{};
    std::array<std::uint32_t, 6> abilityUnavailableSince{};
    std::map<std::uint16_t, std::uint8_t> infoBook;
    // Spells the game allows, bit id of byte id / 8 (low bit first); all zero
    // while every spell is allowed.
    std::array<std::uint8_t, 20> allowedSpells{};
    // A game mode gives Warriors the casters' spell bar.
    bool castersBarForWarriors = false;
    // Every class shows the mana line and the widest class maxima.
    bool allClassMaxima = false;
    // Keys picked up are shared by the whole party.
    bool sharedKey = false;
    std::uint8_t activeAbilities = 0;
    std::map<std::uint8_t, std::uint8_t> spellLevels;
    std::set<std::uint8_t> guideEntries;
    std::uint16_t secondaryWeapon = 0;
    std::uint16_t lastQuiver = 0;
    std::array<CreatureSlot, 4> creatures{};
    std::array<std::int32_t, 4> creatureGrid{-1, -1, -1, -1};
    std::uint8_t creatureCommand = 0;
    std::map<std::uint16_t, MonitoredCreature> monitored;
    bool inventoryLoaded = false;
    std::map<std::uint16_t, InventoryItem> inventory;
    std::uint32_t pickupCount = 0;
    std::string mapName;
    std::uint32_t mapCrc = 0;
    std::uint32_t gameFlags = 0;
    std::uint8_t settingsByte = 0;
    std::uint16_t eliminationLimit = 0;
    std::uint8_t timeLimit = 0;
    std::array<std::uint8_t, 16> settingsBlockA{};
    std::uint32_t settingsWordA = 0;
    std::uint8_t rate = 0;
    std::array<std::array<std::uint8_t, 58>, 2> guiSettings{};
    std::string serverName;
    // Keyed low byte first, then high byte.
    std::map<std::pair<std::uint8_t, std::uint8_t>, WallMagic> wallMagic;
    bool gameOver = false;
    std::uint32_t gameOverCount = 0;
    std::uint8_t winnerKind = 0;
    std::uint16_t winnerId = 0;
    bool winnerFlag = false;
    std::vector<JournalEntry> journal;
    bool timerRunning = false;
    std::uint32_t timerValue = 0; // milliseconds left when the host last said
    std::uint32_t timerFrame = 0; // the host frame it said it at
    // The newest host frame any message or update carried.
    std::uint32_t newestFrame = 0;
    // Milliseconds left on a running timer now: the host tells it when it
    // starts or changes, and it runs down between its reports.
    std::uint32_t timerLeft() const;
    std::map<std::uint8_t, FlagStatus> flagStatus;
    std::array<std::uint8_t, 2> ctfState{};
    std::array<std::uint8_t, 16> flagState{};
    std::uint8_t ballState = 0;
    std::uint16_t ballHolder = 0;
    std::set<std::uint16_t> destroyedWalls, openWalls, closedWalls;
    std::uint32_t wallChanges = 0;
    std::map<std::uint16_t, std::uint8_t> doorAngles;
    // The map's fixed objects the host said are gone (MSG_DESTROY_OBJECT of
    // a map number), by their extent; goneChanges counts each addition.
    std::set<std::uint32_t> goneStatics;
    std::uint32_t goneChanges = 0;
    std::map<std::uint16_t, TaggedState> tagged;
    std::string winnerText;
    bool warpGuiShown = false;
    std::uint32_t warpGuiCount = 0;
    std::array<std::uint16_t, 3> questOver{};
    std::uint32_t questOverFrame = 0;
    std::uint32_t questOverCount = 0;
    std::array<std::int32_t, 2> viewPosition{};
    bool viewKnown = false;
    std::deque<FxEvent> fxEvents;
    std::deque<WorldEvent> events;
    std::deque<AwardEvent> awards;
    std::uint32_t mapStartFrame = 0;
    std::uint32_t currentFrame = 0;
    bool settingsChanged = false;
    bool settingsSeen = false;
    bool guiSettingsSeen = false;
    std::uint64_t settingsWordB = 0;
    std::uint32_t soundRandom = 0x516F72;
    std::map<std::uint16_t, TextBubble> bubbles;
    std::vector<HealthDelta> healthDeltas;
    std::uint32_t bubbleCount = 0;

    // Sees a line the first time a host pushes one of the lists past its
    // bound; the protocol client turns it into a log event.
    std::function<void(const std::string&)> log;

    explicit World(const qor::things::ThingDb* things = nullptr);

    const Drawable* find(std::uint16_t id) const;
    Drawable* findMutable(std::uint16_t id);
    std::optional<std::uint32_t> classFlags(std::uint16_t type) const;
    std::optional<std::uint32_t> classFlagsOf(std::uint16_t id, std::uint16_t fallbackType) const;

    // Every message from the host, code byte first, with the host frame.
    void apply(const std::uint8_t* message, std::size_t length, std::uint32_t frame);
    void applyUpdate(const qor::net::UpdateStream& stream, std::uint32_t frame, bool stale);
    void advancePredictions(std::uint32_t frame);
    void dropPredicted(const std::function<bool(const Drawable&)>& test);

    Drawable& placeDrawable(std::uint16_t id, std::uint16_t type, std::int32_t x, std::int32_t y, std::uint32_t frame);
    void removeDrawable(std::uint16_t id, bool keepLocal);
    void hideInShadows(std::uint16_t id, std::uint32_t frame);
    void sweepFading(std::uint32_t frame);
    void forgetOlderThan(std::uint32_t stamp);
    PendingAttributes& pendingFor(std::uint16_t id);
    bool isOneShotRemoval(const Drawable& d) const;

    void setSpellLevel(std::uint8_t spell, std::uint8_t level);
    void layOutCreatures();
    void dressDefaultOutfit(PlayerInfo& player, std::uint8_t flags);
    std::uint8_t creatureSize(std::uint16_t type) const;

    void pushEvent(WorldEvent event);
    void pushAward(AwardEvent award);
    void pushFx(const std::uint8_t* message, std::size_t length, std::uint32_t frame);
    void pushSound(std::uint16_t sound, std::uint8_t volume = 100);

private:
    void applyObjectReport(const std::uint8_t* m, std::size_t n, std::uint32_t frame);
    void applyAttribute(const std::uint8_t* m, std::size_t n, std::uint32_t frame);
    void applyEquipment(const std::uint8_t* m, std::size_t n);
    void applyCreature(const std::uint8_t* m, std::size_t n);
    void applySettings(const std::uint8_t* m, std::size_t n);
    void applyTeam(const std::uint8_t* m, std::size_t n);
    void applyQuest(const std::uint8_t* m, std::size_t n, std::uint32_t frame);
    void applyTrade(const std::uint8_t* m, std::size_t n);
    void applyDialog(const std::uint8_t* m, std::size_t n);
    void applyText(const std::uint8_t* m, std::size_t n, std::uint32_t frame);
    void applyJournal(const std::uint8_t* m, std::size_t n);
    void noteGameOver(const std::uint8_t* m, std::size_t n);
    void informSound(const std::uint8_t* m, std::size_t n);
    void sentryRaySound(std::int32_t x, std::int32_t y);
    void resetMap(const std::uint8_t* m, std::size_t n, std::uint32_t frame);
    void noteLimit(unsigned which, const char* text);
    bool stepPrediction(Drawable& d, std::uint32_t frame);

    unsigned limitsLogged_ = 0;
};

// The type's name, or "#" and its number when the database has none.
std::string thingTypeName(const World& world, std::uint16_t type);

// The character animation for an animation state and worn kinds; `pick`
// draws a number between its two bounds.
std::uint8_t pickAnimationFrame(std::uint8_t kind, std::uint32_t weapons, std::uint32_t armour, bool hold,
                                std::uint8_t& remembered, const std::function<std::uint8_t(int lo, int hi)>& pick);

// Equipment kind bits used by the outfit rules.
namespace armour_kind {
inline constexpr std::uint32_t StreetSneakers = 0x1, StreetPants = 0x4, MedievalPants = 0x8, StreetShirt = 0x400,
                               MedievalShirt = 0x800, WizardRobe = 0x4000, WoodenShield = 0x1000000,
                               SteelShield = 0x2000000;
}
namespace weapon_kind {
inline constexpr std::uint32_t Flag = 0x1, Quiver = 0x2, Bow = 0x4, Sword = 0x100, Longsword = 0x200,
                               GreatSword = 0x400, StaffWooden = 0x8000, SulphorousFlareWand = 0x10000;
}

} // namespace qor::client
