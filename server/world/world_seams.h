#pragma once

// The calls the world core makes into parts of the host that other pieces of
// work fill in (rules, items, contacts, update handlers, players, sounds,
// spells, walls, map loading). Each default does nothing or gives the
// caller's "absent" answer, so the core runs on its own; a later piece
// overrides its own calls, and tests install recording seams.

#include "server/world/fight.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qor::map {
class MapFile;
}

namespace qor::server {

class ServerObject;
struct ScriptHandlerSlot;
class World;
class Simulation;
struct ContactEvent;
struct PlayerAnimationTable;
class ScriptHost;

// Old object id to new object id, the result of a map change.
using IdMap = std::unordered_map<std::uint32_t, std::uint32_t>;
struct MeleeBlow;
struct DurationSpell;
struct SpellCost;

struct WallHit {
    std::int32_t cellX = -1, cellY = -1;
};

class WorldSeams {
public:
    virtual ~WorldSeams() = default;

    // Map loading: builds the new world from the map (the default loads an
    // empty world of that name).
    virtual void enterMap(Simulation& sim, const qor::map::MapFile& map, std::string_view mapName);
    // The end of every world frame, and the motion of the sub-steps between.
    virtual void endFrame(Simulation& sim);
    virtual void subStep(Simulation& sim, std::uint32_t phase, std::uint32_t stepsPerFrame);

    // Rules of the game host.
    virtual void resetRound(Fight&) {}
    virtual void checkGameEnd(Fight&) {}
    virtual void camperAlarm(World& world, std::uint32_t& camperCheckFrame);
    virtual void eliminationChecks(Fight&) {}
    virtual void assignNearestTeams(Fight&) {}
    virtual void questFrame(Fight&) {}
    virtual void observerFrame(Fight&, ServerObject&) {}
    virtual void suddenDeathDrain(Fight&, ServerObject&) {}
    virtual void modeRulesFrame(Fight&) {}
    virtual void respawnFrame(Fight&) {}
    virtual void questRescale(Fight&) {}
    virtual void leaveTeam(World&, ServerObject&) {}
    virtual void backIntoPlay(Fight&, ServerObject&) {}

    // Items.
    virtual void itemModifierEffects(Fight& fight, ServerObject& unit);
    virtual void dropAll(Fight& ctx, ServerObject& carrier);
    virtual void giveStartingOutfit(Fight& ctx, ServerObject& player);
    virtual void cancelTrade(World& world, ServerObject& player);
    virtual void equipAll(World& world, ServerObject& creature);
    // The slot number (1-16) of the active team with that number, 0 none.
    virtual std::uint8_t activeTeamSlot(World&, std::uint8_t /*team*/) { return 0; }
    // Items leaving and used: a creature gives up a carried item; the flag
    // and crown games' drops; the use handlers of wands, books and the rest.
    virtual void creatureReleasesItem(World& world, ServerObject& creature, ServerObject& item);
    virtual void flagDropped(Fight&, ServerObject& /*unit*/, ServerObject& /*flag*/) {}
    virtual void dropCrown(Fight&, ServerObject& /*unit*/, ServerObject& /*crown*/, float /*x*/, float /*y*/) {}
    virtual void useOther(Fight&, ServerObject& /*unit*/, ServerObject& /*item*/) {}
    // Pickups other rules serve: spell and ability books (whether taken),
    // the crown game's crown, and what follows an Oblivion staff's pickup.
    // The defaults are the book and Oblivion rules (books_signs.cpp).
    virtual bool pickUpSpellBook(Fight& ctx, ServerObject& unit, ServerObject& book, bool report);
    virtual bool pickUpCrown(Fight&, ServerObject& /*unit*/, ServerObject& /*crown*/) { return false; }
    virtual void pickUpOblivion(Fight& ctx, ServerObject& unit, ServerObject& staff);
    // Quest loot: the rule list drops its entry naming a removed marker or potion.
    virtual void removeRuleEntry(World&, std::uint32_t /*objectId*/) {}
    // A bomber placed by a map without a glyph gets one carrying its spells.
    virtual void giveBomberGlyph(World& world, ServerObject& bomber);

    // The objects pass.
    virtual void updatePlayer(Fight& ctx, ServerObject& unit, const PlayerAnimationTable& table);
    virtual void doorFrame(Fight& ctx, ServerObject& door);
    virtual void aiUpdate(Fight&, ServerObject&);
    virtual void runUpdateHandler(Fight&, ServerObject&);
    // The height step (elevators.cpp).
    virtual void verticalStep(Fight& ctx, ServerObject& object);
    virtual void settleOrRequest(World& world, ServerObject& object);
    // The missile pass; the default is World::missilePass (missile_step.cpp).
    virtual void projectileFrame(Fight& ctx);
    // Missiles: a kind's own flight hook before the move (whether the kind
    // has one; a missile without one ages by the pass's rule;
    // missile_flight.cpp), the touched object's own collide handler
    // (run_contacts.cpp), the spell a projectile carries cast on its target
    // (the default is castSpell), and a harpoon that hooked a target.
    virtual bool missileUpdate(Fight& ctx, ServerObject& missile);
    virtual void collide(Fight& ctx, ServerObject& object, ServerObject* other);
    virtual void castFromMissile(Fight& ctx, ServerObject& missile, ServerObject& caster, ServerObject& target);
    virtual void harpoonHooked(Fight&, ServerObject& /*owner*/, ServerObject& /*target*/) {}
    virtual void contactStep(Fight& ctx, std::vector<ContactEvent>& events);
    virtual void runContacts(Fight& ctx, std::vector<ContactEvent>& contacts);
    // The per-object frame: poison, enchantments, poison damage.
    virtual void statusEffects(Fight&, ServerObject&);
    virtual bool takesContacts(const ServerObject& object);
    virtual void queueContact(World& world, ServerObject& object);
    virtual void updateSecretWalls(World& world);
    // The chants of the frame, then the lasting spells' pass (spell_frame.cpp).
    virtual void spellsFrame(Fight& ctx);
    // The per-frame pass over the world's lasting spells.
    virtual void lastingPass(Fight& fight);
    virtual void abilitiesFrame(Fight& fight);
    // The end-of-frame removal; the default is World::sweepDeletedObjects.
    virtual void removeDeleted(World& world, std::minstd_rand& rng, const std::vector<std::uint32_t>* ids, bool flag);

    // Whether no wall of the kinds the mask selects stands on the segment
    // (the walls' own ray test, wall_grid.cpp).
    virtual bool traceRay(World& world, std::uint32_t mask, float x0, float y0, float x1, float y1);
    // Sight, sounds and combat rules.
    virtual bool canSee(World& world, const ServerObject& viewer, const ServerObject& target);
    // Whether the point (px, py) lies in the object's box (turned 45 degrees)
    // placed about (cx, cy); the contact rules own the shape test.
    virtual bool boxCrossesSegment(const ServerObject& box, float cx, float cy, float px, float py);
    // Sounds: the world's own recording by default (world_sounds.cpp).
    virtual void playSound(World&, const ServerObject& source, std::uint32_t sound);
    virtual bool abilityActive(World& world, const ServerObject& unit, std::uint32_t ability);
    virtual void cancelAbilities(World& world, ServerObject& unit);
    // A player's harpoon lets go of what it holds (the combat rules).
    virtual void releaseHarpoon(World& world, ServerObject& holder, bool broken);
    virtual void curePoison(World&, ServerObject&);
    virtual void clearEnchantments(World&, ServerObject&);

    // Spells and creatures.
    virtual void endLastingOf(Fight& fight, ServerObject& caster, std::uint32_t spell);
    // Every lasting spell of a caster (spell 0), or those of one spell.
    virtual void stopLastingSpells(Fight& fight, ServerObject& caster, std::uint32_t spell);
    virtual void burnAway(Fight&, ServerObject& /*zombie*/) {}
    // A player's view starts following an object (the game host's rules).
    virtual void startWatching(Fight&, ServerObject& /*player*/, ServerObject& /*object*/) {}
    virtual void joinTeam(Fight&, std::uint8_t /*team*/, ServerObject& /*unit*/) {}
    // A point effect message at an object for every client.
    virtual void pointEffect(World&, std::uint8_t /*code*/, const ServerObject&) {}
    virtual void playCreatureSound(World&, ServerObject& creature, int slot);
    // An object's friend bits after a change of owner (creature control).
    virtual void refreshFriendBits(World&, ServerObject&) {}
    // Creature spellcasting (creature_casting.cpp), an NPC's food search and
    // weapon attack.
    virtual bool aiCastPlan(Fight& fight, ServerObject& creature, int spell, ServerObject& target);
    virtual bool aiCastReaction(Fight& fight, ServerObject& creature);
    virtual bool aiCastProtection(Fight& fight, ServerObject& creature);
    virtual bool aiCastDisabling(Fight& fight, ServerObject& creature, ServerObject& enemy);
    virtual bool aiCastOffensive(Fight& fight, ServerObject& creature, ServerObject& enemy);
    virtual bool aiCastEscape(Fight& fight, ServerObject& creature);
    virtual void aiCastSpell(Fight& fight, ServerObject& creature, bool atLocation);
    virtual void aiReleaseSpell(Fight& fight, ServerObject& creature, int spell, ServerObject* target, float x,
                                float y);
    virtual ServerObject* findFood(World& world, ServerObject& creature, float range);
    virtual bool npcWeaponAttack(Fight& fight, ServerObject& npc);
    // Object records and creature buffs (object_sections.h, buff_restore.h):
    // whether the map script has a function of exactly that name; a spell
    // cast as an effect (whether it worked); the remaining value of the
    // first running Shield spell on a target, and setting it; whether the
    // local player's minimap knows the obelisk of an extent (bit 0x8000 set).
    virtual bool scriptHasFunction(World&, std::string_view /*name*/) { return false; }
    virtual bool castSpell(Fight& fight, std::uint32_t spell, ServerObject& caster, ServerObject* target,
                           std::uint8_t power, float x, float y);
    // The same cast by a weapon's or armour's effect: no failure sound, and
    // magic missiles home on the given target.
    virtual bool castAsEffect(Fight& fight, std::uint32_t spell, ServerObject& caster, ServerObject* target,
                              std::uint8_t power, float x, float y);
    // Spell requests: a summoning spell's mana for a player (the summon cost
    // table) and whether a player may control one more Bomber.
    virtual std::uint32_t summonManaCost(World&, std::uint32_t /*spell*/) { return 0; }
    virtual bool mayControlBomber(World&, const ServerObject& /*player*/) { return true; }
    virtual bool lastingShield(World&, std::uint32_t targetId, std::uint32_t& remaining);
    virtual void setLastingShield(World&, std::uint32_t targetId, std::uint32_t remaining);
    // Lasting spells: each spell's own start (0: it runs), frame (0: it goes
    // on) and end effects.
    virtual int lastingBegin(Fight& fight, DurationSpell& record);
    virtual int lastingFrame(Fight& fight, DurationSpell& record);
    virtual void lastingEnd(Fight& fight, DurationSpell& record);
    // The glyph spells (detonate, cast and trigger a glyph); whether one worked.
    virtual bool glyphSpell(Fight& fight, std::uint32_t spell, ServerObject& caster, ServerObject* target,
                            ServerObject& source, float x, float y);
    // A unit's own cast (the chant, map scripts); `pendingCost`, when given,
    // is the cost paid for it, which Cure Poison on oneself gives back.
    virtual bool castByUnit(Fight& fight, std::uint32_t spell, ServerObject& caster, ServerObject* target, float x,
                            float y, SpellCost* pendingCost);
    // A countered missile runs its collision with nothing.
    virtual void collideWithNothing(Fight& ctx, ServerObject& missile);
    virtual std::uint8_t minimapKnows(World&, std::uint16_t /*extent*/) { return 0; }

    // Damage and death: what other parts of the host add to a hit or a death.
    virtual void objectDies(Fight&, ServerObject& object);
    // Experience for the player whose side killed the object.
    virtual void creditKill(Fight& fight, ServerObject& victim);
    virtual void scoreKill(Fight&, ServerObject& /*victim*/, ServerObject* /*killer*/, ServerObject* /*assist*/) {}
    virtual void wearWeapon(Fight&, ServerObject& /*weapon*/, int /*amount*/) {}
    virtual void hitSound(Fight&, ServerObject& /*target*/, ServerObject* /*weapon*/, int /*type*/) {}
    virtual void dropBallOnHit(Fight&, ServerObject& /*target*/, int /*amount*/) {}
    // The sum of a kind of modifier over a unit's equipped items (0 fire,
    // 1 electricity, 2 poison resistance).
    virtual float equipmentModifierSum(Fight& ctx, const ServerObject& unit, int kind);
    // Drains the target's Shield lasting spell; false when it has none.
    virtual bool drainShieldSpell(Fight& fight, ServerObject& target, int amount);
    // Hits and deaths: what the abilities, spells, items and game host add.
    // The value of an armour piece with its materials; the default is its
    // type's armour value in the modifier table.
    virtual float armourWeight(Fight& ctx, const ServerObject& item);
    // The default is World::reflectMissile (spell_missile_collisions.cpp).
    virtual void reflectMissile(Fight& ctx, ServerObject& missile, ServerObject& reflector, std::uint32_t frame);
    virtual void releaseHarpoon(Fight& fight, ServerObject& player, bool withSound);
    // Kinds 0 a solo death, 1 an exit with its id.
    virtual void requestLevelEnd(World&, std::uint32_t /*kind*/, std::uint32_t /*id*/, std::uint32_t /*value*/,
                                 std::uint32_t /*frame*/) {}
    // The kill-feed line for every client: killer, assist, victim and what killed
    // it (a hit kind and detail).
    virtual void killFeedMessage(Fight&, std::uint32_t /*killer*/, std::uint32_t /*assist*/, std::uint32_t /*victim*/,
                                 std::uint8_t /*kind*/, std::uint16_t /*detail*/) {}
    virtual void removeOwnedObjects(Fight& fight, ServerObject& unit);
    virtual void reportAllEquipped(Fight& ctx, ServerObject& holder);
    virtual void questDeath(Fight&, ServerObject& /*player*/) {}
    // Walls: the hits on the wall cells of a box near a point (whether any
    // cell was taken).
    // The default runs the breakable-wall rules (walls.cpp).
    virtual bool damageWallsInArea(Fight& ctx, int x0, int y0, int x1, int y1, int amount, float px, float py,
                                   float radius, ServerObject* source);
    // The wall test with the first wall cell met (-1 when none).
    virtual bool traceRayHit(World& world, std::uint32_t mask, float x0, float y0, float x1, float y1, WallHit& hit);
    // The wall test that also moves (x1, y1) back to where the segment first
    // meets a wall; whether it met none. The default sees no walls.
    virtual bool rayWallPoint(World& world, std::uint32_t mask, float x0, float y0, float& x1, float& y1);
    virtual void removeMagicWall(World& world, std::int32_t x, std::int32_t y);
    virtual void wallHitSound(World&, const ServerObject& /*source*/, std::uint32_t /*material*/) {}
    virtual void wallImpactEffect(World&, const ServerObject& /*source*/, std::uint32_t /*material*/) {}
    virtual void playSoundAt(World&, std::string_view name, float x, float y);
    // Melee: the weapon's modifiers on the blow's amount and on what it hits,
    // item wear, and the push of an object away from a point.
    virtual float missileModifierDamage(Fight& ctx, ServerObject& weapon, ServerObject& attacker, float amount);
    virtual void modifierHitEffects(Fight& ctx, ServerObject& target, ServerObject& attacker, ServerObject* weapon);
    virtual void damageItem(Fight& ctx, ServerObject& item, ServerObject* hit, int type, int amount);
    virtual void pushAway(World& world, ServerObject& object, float fromX, float fromY, float strength);
    // Creature death: abilities, quest kills, spots,
    // glyphs and drop sounds.
    virtual void stopWatching(Fight&, ServerObject& /*player*/) {}
    virtual void resetAbility(World& world, ServerObject& player, int ability);
    virtual void countQuestKill(World&, ServerObject& /*player*/) {}
    // A spot with a clear line from (x, y) within the radius (clear_spots.cpp).
    virtual void clearPointNear(World& world, std::minstd_rand& rng, float& x, float& y, float radius);
    virtual void springGlyph(Fight& fight, ServerObject& glyph, ServerObject* target);
    virtual void dropSound(World&, ServerObject& item, bool weapon);
    // The no-teleport bit of the floor tile under a point.
    virtual bool tileBit(World& world, float x, float y);
    virtual void wearEquipped(Fight& fight, ServerObject& npc);
    // The default hands it to the world's map script host, when there is one.
    virtual void runScriptHandler(Fight& ctx, ScriptHandlerSlot& slot, std::uint32_t caller, std::uint32_t self);
    virtual void playSoundNamed(World&, const ServerObject& source, std::string_view name);
    virtual void addDeath(Fight&, ServerObject& /*player*/) {}
    virtual void reportLessons(Fight&, ServerObject& /*player*/) {}
    // A map script changed a player's score: its team's score follows (team rules).
    virtual void changeTeamScore(Fight&, ServerObject& /*player*/, std::int32_t /*amount*/) {}

    // Creature AI: a polygon's enter handler (1-based index; the monster or
    // the player one), a creature picking up and using an item.
    virtual void runPolygonHandler(Fight&, std::uint32_t /*polygon*/, bool /*monsterEnter*/, std::uint32_t /*other*/) {}
    virtual bool pickUp(Fight& ctx, ServerObject& taker, ServerObject& item);
    virtual void useItem(Fight& ctx, ServerObject& user, ServerObject& item);

    // Players' class numbers and camper state.
    // Update handlers and map devices: the game modes' ball, crown and flag,
    // screen shake, lasting spells' end marks, the sight test that also
    // minds blindness and invisibility, item breaks.
    virtual void ballUpdate(Fight&, ServerObject& /*ball*/) {}
    virtual void crownUpdate(Fight&, ServerObject& /*crown*/) {}
    virtual void flagUpdate(Fight&, ServerObject& /*flag*/) {}
    virtual void ballDie(Fight&, ServerObject& /*ball*/) {}
    virtual void shakeScreens(World&, float /*x*/, float /*y*/, int /*strength*/) {}
    virtual bool lastingSpellEnding(World& world, std::uint32_t spellRecordId);
    virtual bool canPerceive(World& world, const ServerObject& viewer, const ServerObject& target) {
        return canSee(world, viewer, target);
    }
    virtual void reportItemBreak(Fight& ctx, ServerObject& item);

    // Unscaled class numbers and the record-only level abilities of a reset.
    virtual void setPlayerClassNumbers(World& world, ServerObject& unit, std::uint32_t gameFlags);
    virtual void awardLevelAbilities(std::uint32_t gameFlags, ServerObject& unit, int level);
    virtual void resetCamper(World& world, ServerObject& unit, std::uint32_t frame);
    // A found secret counted for the player (the game host's quest scores).
    virtual void countSecret(World&, ServerObject& /*player*/) {}
    // A quest door unlocked: the quest marks it and tells every client.
    virtual void questDoorUnlocked(World&, ServerObject& /*door*/) {}
    // A spell granted to a player (by award, reward or book); whether it was.
    virtual bool grantSpell(World&, ServerObject& /*player*/, std::uint32_t /*spell*/, std::uint32_t /*levelStep*/,
                            bool /*firstAward*/, std::uint32_t /*fixedLevel*/) {
        return false;
    }

    // Map load and change, end of frame and the host's services: the calls
    // into teams, quests, modes, saves, AI, spells and items.
    // The map script host of a new world from the compiled script's bytes;
    // throws qor::FormatError when the script reader refuses them. The
    // default runs the map script machine (map_entry.cpp).
    virtual std::unique_ptr<ScriptHost> makeScriptHost(World& world, std::span<const std::uint8_t> compiled,
                                                       std::uint32_t seed);
    virtual void makeRespawnRecord(Fight&, ServerObject&) {}
    virtual void clearRespawnRecords(World&) {}
    // Team slots from the old world with their members translated.
    virtual void carryTeams(World& /*old*/, World& /*next*/, const IdMap&) {}
    // The carried players' lasting spells of a solo game.
    virtual void carryLastingSpells(World& old, World& next, const IdMap& ids);
    // The contact queue's entries of carried objects; the default, with no
    // queue, takes every carried object off it.
    virtual void carryContactQueue(World& old, World& next, const IdMap& ids);
    virtual void playerEntersMap(Fight&, ServerObject& /*player*/, bool /*mapFlagBit*/) {}
    // The start point the rules pick for a player; the default keeps its place.
    virtual void playerStart(Fight& ctx, ServerObject& player, float& x, float& y);
    // Places an object at a point, and teleports it there (the defaults put
    // it there and relink it in the grid; map_entry.cpp).
    virtual void placeObject(World& world, ServerObject& object, float x, float y, std::uint32_t frame);
    virtual void teleport(World& world, ServerObject& object, float x, float y, std::uint32_t frame) {
        placeObject(world, object, x, y, frame);
    }
    // Team 1 of a co-operative game, named and joined by the local player.
    virtual void setUpCoopTeam(Fight&, ServerObject* /*localPlayer*/) {}
    // The base object of a player's team, 0 when none (the start placement).
    virtual std::uint32_t teamBaseObject(World&, const ServerObject& /*player*/) { return 0; }
    virtual bool anyTeam(World&) { return false; }
    virtual void joinMapTeams(Fight&, std::uint32_t /*mapFlags*/) {}
    virtual void setUpMode(Fight&, std::uint32_t /*mapFlags*/, std::uint32_t /*modeWord*/) {}
    virtual void sendTimerStatus(Fight&) {}
    virtual void resetTeamScores(Fight&) {}
    virtual void setUpCrowns(Fight&) {}
    virtual void setUpQuest(Fight&, std::string_view /*mapName*/) {}
    virtual void readSuddenDeath(Fight&) {}
    virtual void questLevelStart(Fight&) {}
    virtual void questRestart(Fight&) {}
    virtual std::optional<std::string> questRestartMap(Fight&) { return std::nullopt; }
    // Players back to the class they chose where a forced class no longer applies.
    virtual void restoreChosenClasses(Fight&) {}
    // The save folder's working copy of a map, when it exists.
    virtual std::optional<std::filesystem::path> saveWorkingCopy(const std::filesystem::path& /*folder*/,
                                                                 std::string_view /*mapName*/) {
        return std::nullopt;
    }
    virtual void settleLocalPlayerObjects(Simulation&, bool /*restoring*/, const std::vector<std::uint32_t>& /*ids*/) {}
    virtual void aiStart(Fight&, ServerObject& /*creature*/) {}
    virtual void cancelAllTrades(Fight& ctx);
    virtual void startAbility(Fight& fight, ServerObject& unit, std::uint32_t ability);
    virtual void restoreSavedWalls(World& world, ServerObject& player);
    virtual bool playerPickUp(Fight& ctx, ServerObject& unit, ServerObject& item, bool report);
    virtual void setNpcColour(World& world, ServerObject& npc, int index);
    virtual void assignSmallestTeam(Fight&, ServerObject& /*player*/) {}
    // A standing point near (x, y) within 12 wall cells for a play-test.
    virtual std::optional<std::pair<float, float>> playTestSpot(World&, std::optional<std::pair<float, float>>,
                                                                float /*x*/, float /*y*/) {
        return std::nullopt;
    }

    // Contacts: whether a flying monster may touch this transporter, hole,
    // elevator or shaft (the AI's list; none by default); a player's known
    // displacement of this frame (the player update's prediction); a
    // player's last wall cell.
    virtual bool flyerMayTouch(World&, const ServerObject& /*flyer*/, std::uint32_t /*id*/) { return false; }
    virtual bool predictPlayerMotion(World& world, const ServerObject& player, float& dx, float& dy);
    virtual void noteWallContact(World& world, ServerObject& player, std::int32_t cx, std::int32_t cy);
    // Touches the game host's rules answer (run_contacts.cpp): quest ankhs,
    // soul gates, the game ball, flags, home bases, the crown and a quest's
    // exit; a trigger's touch script with its result (none when no result).
    virtual void ankhTouch(Fight&, ServerObject& /*ankh*/, ServerObject* /*toucher*/) {}
    virtual void soulGateTouch(Fight&, ServerObject& /*gate*/, ServerObject* /*toucher*/) {}
    virtual void ballTouch(Fight&, ServerObject& /*ball*/, ServerObject* /*toucher*/) {}
    virtual void flagTouch(Fight&, ServerObject& /*flag*/, ServerObject* /*toucher*/) {}
    virtual void homeBaseTouch(Fight&, ServerObject& /*base*/, ServerObject* /*toucher*/) {}
    virtual void crownTouch(Fight&, ServerObject& /*crown*/, ServerObject* /*toucher*/) {}
    virtual void questExit(Fight&, ServerObject& /*exit*/, ServerObject& /*player*/) {}
    virtual std::optional<std::int32_t> runTouchScript(Fight& ctx, ScriptHandlerSlot& slot, std::uint32_t caller,
                                                       std::uint32_t self);

    // Player units: what their update, input and attacks reach in the spells,
    // abilities, game rules and floor (the chant's gestures 0 to 8).
    virtual void finishChant(Fight& ctx, ServerObject& unit);
    virtual void addGesture(Fight& ctx, ServerObject& unit, std::uint8_t gesture);
    virtual void castQueued(Fight& ctx, ServerObject& unit, bool newest, ServerObject* target);
    virtual void stopChannelling(Fight& fight, ServerObject& unit);
    virtual void useStaff(Fight& ctx, ServerObject& holder, ServerObject& staff);
    virtual void fireStaff(Fight& ctx, ServerObject& holder, ServerObject& staff);
    virtual void throwWeapon(Fight& ctx, ServerObject& unit, ServerObject& weapon);
    virtual void shoot(Fight& ctx, ServerObject& unit, ServerObject& weapon);
    // A player's blow; the default is World::meleeHit.
    virtual bool meleeHit(Fight& ctx, ServerObject& attacker, const MeleeBlow& blow);
    // Whether the unit aims a Force of Nature it has not yet let go.
    virtual bool aimingSpell(World&, const ServerObject& /*unit*/) { return false; }
    virtual std::int32_t activeAbility(World& world, const ServerObject& unit, std::uint32_t ability);
    virtual void endAbility(World& world, ServerObject& unit, std::uint32_t ability);
    // One frame of the warcry or berserker animation: whether it handled the
    // frame, and in `goesOn` whether the ability runs on.
    virtual bool abilityAnimationStep(Fight& fight, ServerObject& unit, std::int32_t frames, std::int32_t delay,
                                      bool& goesOn);
    virtual bool incomingMissile(World&, const ServerObject& /*unit*/) { return false; }
    virtual void outOfLives(Fight&, ServerObject& /*player*/) {}
    virtual void respawnPlayer(Fight& ctx, ServerObject& player);
    // Respawn: the game host's quest state (whether the player's quest is
    // over, the object it comes back at, 0 none), a free spot near an object,
    // and the rules' reaction to a respawn.
    virtual bool questOver(World&, const ServerObject& /*player*/) { return false; }
    virtual std::uint32_t respawnAnchor(World&, const ServerObject& /*player*/) { return 0; }
    virtual std::optional<std::pair<float, float>> freeSpotNear(World&, std::minstd_rand&,
                                                                const ServerObject& /*object*/) {
        return std::nullopt;
    }
    virtual void respawnRules(Fight&, ServerObject& /*player*/) {}
    virtual bool throwCarriedBall(Fight&, ServerObject& /*player*/) { return false; }
    // A hammer's screen shake; the default is World::jiggle.
    virtual void jiggle(World& world, std::int32_t strength, float x, float y);
    // The material flags of the floor tile under a point, -1 without a tile
    // or a tile table; the default reads the world's floor.
    virtual std::int64_t floorMaterial(World& world, float x, float y);
    // The value of an item's modifier effect of a kind (its readiness bonus: 16).
    virtual std::int32_t itemEffectValue(World& world, const ServerObject& item, int kind);
};

// The seams used where none are installed.
WorldSeams& defaultSeams();

} // namespace qor::server
