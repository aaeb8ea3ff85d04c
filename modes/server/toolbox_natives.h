#pragma once

// The toolbox's natives by family, each family in a file of its own. Every
// one takes the lua_State and returns its number of results; toolbox.cpp
// puts them into the `qor` table in its order.

struct lua_State;

namespace qor::modes::script {

// Things and world queries (toolbox_things.cpp).
int qorObject(lua_State* L);
int qorPresent(lua_State* L);
int qorLiving(lua_State* L);
int qorPosition(lua_State* L);
int qorKeepPresent(lua_State* L);
int qorKeepLiving(lua_State* L);
int qorThingType(lua_State* L);
int qorInventory(lua_State* L);
int qorNewMark(lua_State* L);
int qorMadeSince(lua_State* L);
int qorIsEnemy(lua_State* L);
int qorMonsterInfo(lua_State* L);
int qorSpellInfo(lua_State* L);
int qorChests(lua_State* L);
int qorGameNumber(lua_State* L);
int qorFloorAt(lua_State* L);
int qorWallAt(lua_State* L);
int qorTraceRay(lua_State* L);
int qorClearPointNear(lua_State* L);
int qorNearSoulGate(lua_State* L);

// Area queries (toolbox_area.cpp).
int qorUnitsNear(lua_State* L);
int qorCountNear(lua_State* L);
int qorNearestFoes(lua_State* L);

// Players' numbers and book (toolbox_players.cpp).
int qorGold(lua_State* L);
int qorMana(lua_State* L);
int qorSetMana(lua_State* L);
int qorSetPlayerHealth(lua_State* L);
int qorStrength(lua_State* L);
int qorSetStrength(lua_State* L);
int qorSpellLevel(lua_State* L);
int qorSpells(lua_State* L);
int qorGrantSpell(lua_State* L);
int qorAbilityLevel(lua_State* L);
int qorFieldGuide(lua_State* L);
int qorClearBook(lua_State* L);
int qorGrantCreature(lua_State* L);
int qorSpellId(lua_State* L);
int qorGuideNumber(lua_State* L);
int qorStatus(lua_State* L);
int qorGameOverAt(lua_State* L);
int qorSetGameOverAt(lua_State* L);
int qorExitGate(lua_State* L);
int qorChangeLessons(lua_State* L);
int qorAddDeath(lua_State* L);
int qorBackIntoPlay(lua_State* L);

// The game, randomness, time and maths (toolbox_game.cpp).
int qorPlayers(lua_State* L);
int qorPlayer(lua_State* L);
int qorHasUi(lua_State* L);
int qorFrame(lua_State* L);
int qorTimer(lua_State* L);
int qorGameOver(lua_State* L);
int qorLimits(lua_State* L);
int qorAnyonePlaying(lua_State* L);
int qorQuestStage(lua_State* L);
int qorRewards(lua_State* L);
int qorGameplay(lua_State* L);
int qorJoinTeam(lua_State* L);
int qorRemoveTeam(lua_State* L);
int qorTeamScore(lua_State* L);
int qorFlagStatus(lua_State* L);
int qorRandom(lua_State* L);
int qorGameRandom(lua_State* L);
int qorF32(lua_State* L);
int qorCosf(lua_State* L);
int qorSinf(lua_State* L);
int qorMul32(lua_State* L);
int qorMt19937(lua_State* L);
int qorDirectionOf(lua_State* L);
int qorDirectionVector(lua_State* L);

// World lists, circles, area damage and stream shuffles (toolbox_lists.cpp).
int qorObjects(lua_State* L);
int qorUnits(lua_State* L);
int qorCircle(lua_State* L);
int qorDamageAtEach(lua_State* L);
int qorShuffle(lua_State* L);
int streamNext(lua_State* L);

// Teams, the match's end and access (toolbox_teams.cpp).
int qorTeams(lua_State* L);
int qorCreateTeam(lua_State* L);
int qorEndMatch(lua_State* L);
int qorLock(lua_State* L);
int qorUnlock(lua_State* L);
int qorAllow(lua_State* L);

// Enchantments, gold, spells and abilities (toolbox_enchant.cpp).
int qorEnchant(lua_State* L);
int qorEnchanted(lua_State* L);
int qorEnchantTime(lua_State* L);
int qorSetGold(lua_State* L);
int qorRaiseSpell(lua_State* L);
int qorSetAbility(lua_State* L);

// Making, giving and picking up things (toolbox_making.cpp).
int qorCreate(lua_State* L);
int qorGiveItem(lua_State* L);
int qorPickUp(lua_State* L);
int qorRewardAt(lua_State* L);

// Moving and changing things (toolbox_change.cpp).
int qorSetPosition(lua_State* L);
int qorPlace(lua_State* L);
int qorDrop(lua_State* L);
int qorTake(lua_State* L);
int qorSetVelocity(lua_State* L);
int qorApplyForce(lua_State* L);
int qorDirection(lua_State* L);
int qorSetOwner(lua_State* L);
int qorSetTeam(lua_State* L);
int qorSetNoCollide(lua_State* L);
int qorSetCollide(lua_State* L);
int qorWatchCollide(lua_State* L);
int qorSetHitRadius(lua_State* L);
int qorSetBurstScale(lua_State* L);
int qorSetCharmable(lua_State* L);
int qorSetOnOff(lua_State* L);
int qorMinimap(lua_State* L);
int qorTouch(lua_State* L);
int qorSetHealth(lua_State* L);
int qorSightRange(lua_State* L);
int qorDelete(lua_State* L);
int qorShoot(lua_State* L);
int qorSummon(lua_State* L);

// Combat, spells and sounds (toolbox_combat.cpp).
int qorDamage(lua_State* L);
int qorDamageAt(lua_State* L);
int qorAttack(lua_State* L);
int qorHeal(lua_State* L);
int qorCast(lua_State* L);
int qorEndSpellEffects(lua_State* L);
int qorSound(lua_State* L);
int qorSoundAt(lua_State* L);
int qorSpellSound(lua_State* L);
int qorAbilitySound(lua_State* L);

// Stock messages, revokes and game settings (toolbox_messages.cpp).
int qorInform(lua_State* L);
int qorInformString(lua_State* L);
int qorEffect(lua_State* L);
int qorUnitSay(lua_State* L);
int qorRevoke(lua_State* L);
int qorSendRevokes(lua_State* L);
int qorClientKey(lua_State* L);
int qorOption(lua_State* L);
int qorSetServerName(lua_State* L);
int qorExitTo(lua_State* L);

} // namespace qor::modes::script
