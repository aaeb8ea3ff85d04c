#include "qorcontent/packs/gamedata_docs.h"

#include <array>
#include <cstddef>

namespace videotools::content {
namespace {

// Several gamedata.bin rules documented at once.
struct FieldDocGroup {
    std::span<const std::string_view> names;
    ReadBy readBy = ReadBy::server;
    std::string_view help;
};

// clang-format off
constexpr std::string_view group1[] = {"WarriorMaxHealth", "WizardMaxHealth", "ConjurerMaxHealth"};
constexpr std::string_view group2[] = {"WarriorMaxMana", "WizardMaxMana", "ConjurerMaxMana"};
constexpr std::string_view group3[] = {"WarriorMaxStrength", "WizardMaxStrength", "ConjurerMaxStrength"};
constexpr std::string_view group4[] = {"WarriorMaxSpeed", "WizardMaxSpeed", "ConjurerMaxSpeed"};
constexpr std::string_view group5[] = {"BaseHealth", "BaseMana", "BaseStrength", "BaseSpeed"};
constexpr std::string_view group6[] = {"XPTable"};
constexpr std::string_view group7[] = {"BerserkerChargeDelay", "WarcryDelay", "HarpoonDelay", "TreadLightlyDelay", "EyeOfTheWolfDelay"};
constexpr std::string_view group8[] = {"BerserkerChargeDuration", "WarCryDuration", "HarpoonDuration", "TreadLightlyDuration", "EyeOfTheWolfDuration"};
constexpr std::string_view group9[] = {"BerserkerDamage", "BerserkerStunDuration", "BerserkerPainRatio"};
constexpr std::string_view group10[] = {"MaxHarpoonDistance", "MinHarpoonDistance", "MaxHarpoonExistence", "HarpoonDamage", "HarpoonForce"};
constexpr std::string_view group11[] = {"MaxHarpoonFlightDistance"};
constexpr std::string_view group12[] = {"ItemDamagePercentage", "ItemDamageFromBlockPercentage"};
constexpr std::string_view group13[] = {"FireSpellProtection", "ElectricitySpellProtection", "PoisonSpellProtection"};
constexpr std::string_view group14[] = {"ShockDamage", "VampirismCoeff"};
constexpr std::string_view group15[] = {"FieldGuideDamageBonus"};
constexpr std::string_view group16[] = {"BoltSoloDamageMin"};
constexpr std::string_view group17[] = {"OblivionStaffRechargeRate", "ForceOfNatureStaffLimit"};
constexpr std::string_view group18[] = {"DefaultAmmoAmount", "DefaultAmmoAmountQuest"};
constexpr std::string_view group19[] = {"QuestDurabilityMultiplier", "QuestStaffChargeMultiplier"};
constexpr std::string_view group20[] = {"ArrowTrapDamage", "ToxicCloudLifetime", "SmallToxicCloudLifetime"};
constexpr std::string_view group21[] = {"MaxTrapCount", "MaxBomberCount", "GlyphRange"};
constexpr std::string_view group22[] = {"EnergyBoltTrapCost", "LightningTrapCost", "ManaBombTrapCost"};
constexpr std::string_view group23[] = {"UrchinStoneDamage", "ImpShotDamage"};
constexpr std::string_view group24[] = {"DeathBallCollideDamage", "DeathBallCancelRange", "DeathBallOutRadius", "DeathBallInRadius", "DeathBallNearbyDamage"};
constexpr std::string_view group25[] = {"MagicMissileDamage", "MagicMissileSplashDamage", "MagicMissileRange", "MagicMissilePushRange", "MagicMissileForce"};
constexpr std::string_view group26[] = {"MagicMissileCount", "PixieCount"};
constexpr std::string_view group27[] = {"PixieReturnTimeout", "TargetedSpellLifetime", "UnTargetedSpellLifetime"};
constexpr std::string_view group28[] = {"FireballSpeedCoeff", "PullPowerCoeff", "PushPowerCoeff"};
constexpr std::string_view group29[] = {"EarthquakeRange", "EarthquakeDamage", "EarthquakeJiggle"};
constexpr std::string_view group30[] = {"DeathRayOutRadius", "DeathRayInRadius", "DeathRayDamage"};
constexpr std::string_view group31[] = {"BurnDuration", "FistOfVengeanceDamage", "FistSpeed", "MeteorDamage", "MeteorSpeed"};
constexpr std::string_view group32[] = {"CounterspellRange", "InversionRange"};
constexpr std::string_view group33[] = {"ShockTrapDamage", "PlasmaSearchTime", "PlasmaDamage", "PlasmaDamageDodariz", "LesserHealAmount", "TurnUndeadKillPoints"};
constexpr std::string_view group34[] = {"ManaBombInitPower", "ManaBombDeltaPower", "ManaBombGlyphDuration", "ManaBombInRadius", "ManaBombShakeMag"};
constexpr std::string_view group35[] = {"ManaBombOutRadius"};
constexpr std::string_view group36[] = {"LightningRange", "LightningGlyphDamage", "EnergyBoltGlyphDamage", "LightningDamage", "LightningSearchTime", "EnergyBoltDamage"};
constexpr std::string_view group37[] = {"ManaDrainCoeff", "ChannelLifeCoeff", "TeleportDelay"};
constexpr std::string_view group38[] = {"ManaDrainRange"};
constexpr std::string_view group39[] = {"FearEnchantDuration", "AnchorEnchantDuration", "ConfuseEnchantDuration", "HasteEnchantDuration", "InfravisionEnchantDuration", "InvisibilityEnchantDuration", "InvulnerabilityEnchantDuration", "LightEnchantDuration", "ProtectElectricityEnchantDuration", "ProtectFireEnchantDuration", "ProtectPoisonEnchantDuration", "RunEnchantDuration", "ShockEnchantDuration", "SlowEnchantDuration", "StunEnchantDuration", "VampirismEnchantDuration", "MoonglowEnchantmentDuration"};
constexpr std::string_view group40[] = {"QuestVampDurMultiplier"};
constexpr std::string_view group41[] = {"SummonDuration", "CharmSmallDuration", "CharmMediumDuration", "CharmLargeDuration"};
constexpr std::string_view group42[] = {"ShieldDuration", "ShieldHealth", "TagDurationPerLevel"};
constexpr std::string_view group43[] = {"ZombieDeadDuration"};
constexpr std::string_view group44[] = {"GeneratorMaxActiveCreaturesHigh", "GeneratorMaxActiveCreaturesNormal", "GeneratorMaxActiveCreaturesLow", "GeneratorMaxActiveCreaturesSingular", "MaxOnscreenMonsterCount"};
constexpr std::string_view group45[] = {"SpawnRateHighValue", "SpawnRateNormalValue", "SpawnRateLowValue", "SpawnRateVeryLowValue", "SpawnRateVeryVeryLowValue"};
constexpr std::string_view group46[] = {"QuestHardcoreStage", "QuestHardcoreSpawnRateIncrease", "QuestHardcoreSpawnCap", "GeneratorMaxHealth"};
constexpr std::string_view group47[] = {"SuddenDeathCountdown", "SuddenDeathPlayerThreshold", "SuddenDeathLifeTime"};
constexpr std::string_view group48[] = {"KotRKingKillsPawnPoints", "KotRPawnKillsKingPoints", "KotRKingKillsKingPoints"};
constexpr std::string_view group49[] = {"FlagballPossDuration", "FlagballResetVel"};
constexpr std::string_view group50[] = {"CamperRadiusSq", "CamperStartTime", "CamperFadeTime"};
constexpr std::string_view group51[] = {"MaxExtraLives", "QuestGameStartingExtraLives"};
constexpr std::string_view group52[] = {"PlayerDifficultyDelta", "PlayerDamageDiffCoeff", "PlayerDamageDiffInit", "PlayerDamageCap", "SystemHealthDiffCoeff", "SystemHealthDiffInit", "SystemHealthCap"};
constexpr std::string_view group53[] = {"MinionsAlwaysStage", "WarpGateCutoffStage", "QuestExitTimerStart"};
constexpr std::string_view group54[] = {"QuestSpellWorthMultiplier", "QuestGuideWorthMultiplier", "QuestModifierWorthMultiplier", "QuestSellMultiplier", "ShopAnkhCutoffStage", "RepairCoefficient"};

constexpr FieldDocGroup groups[] = {
    {group1, ReadBy::both, "The class's top health (the stats page shows it)."},
    {group2, ReadBy::both, "The class's top mana."},
    {group3, ReadBy::both, "The class's top strength."},
    {group4, ReadBy::both, "The class's top speed."},
    {group5, ReadBy::server, "Solo: the level-1 stats every class starts from."},
    {group6, ReadBy::both, "The experience each level needs (the stats page shows the next one)."},
    {group7, ReadBy::both, "Frames before the warrior ability is ready again (the HUD's cooldown shows it)."},
    {group8, ReadBy::both, "How long the ability lasts (frames). (Bots read their own copy.)"},
    {group9, ReadBy::server, "Berserker Charge: its hit's damage; the stun and the share of health lost hitting a wall."},
    {group10, ReadBy::server, "The harpoon's reach, life, damage and pull."},
    {group11, ReadBy::both, "The farthest a harpoon flies. (Bots plan with their own copy.)"},
    {group12, ReadBy::server, "The share of a blow's damage worn items (or a blocking shield) take."},
    {group13, ReadBy::server, "Protection enchantments' reduction, by power."},
    {group14, ReadBy::server, "Shock's discharge damage; Vampirism's share of damage returned, by power."},
    {group15, ReadBy::server, "Solo: damage multiplier against creatures in your field guide."},
    {group16, ReadBy::server, "Solo: an archer bolt's least damage."},
    {group17, ReadBy::server, "Oblivion staves' recharge frames; the most Force of Nature staves one player may hold."},
    {group18, ReadBy::server, "Arrows or chakrams in a new quiver."},
    {group19, ReadBy::server, "Quest: weapon and armour durability, staff charges."},
    {group20, ReadBy::server, "Arrow traps' damage; toxic clouds' seconds."},
    {group21, ReadBy::server, "The most glyph traps and bombers a player may have; a glyph's reach."},
    {group22, ReadBy::both, "Mana the spell costs in a trap (the quick bar shades by it)."},
    {group23, ReadBy::server, "Thrown stones' and imp shots' damage."},
    {group24, ReadBy::server, "The death ball's damage and blast."},
    {group25, ReadBy::server, "Magic missiles' damage, seek range and push."},
    {group26, ReadBy::both, "Missiles or pixies per cast and the most out, by power (the spell greys at the cap)."},
    {group27, ReadBy::server, "Seconds before pixies and homing spells give up."},
    {group28, ReadBy::server, "Fireball speed; Pull and Push force, by power."},
    {group29, ReadBy::server, "Earthquake's radius, damage and screen shake."},
    {group30, ReadBy::server, "Death Ray's radii and damage."},
    {group31, ReadBy::server, "Burning flames' life; Fist of Vengeance and Meteor."},
    {group32, ReadBy::server, "Counterspell's and Inversion's radius."},
    {group33, ReadBy::server, "Shock in a trap; Plasma; Lesser Heal; the undead health Turn Undead destroys."},
    {group34, ReadBy::server, "Mana Bomb's charge, blast and shake."},
    {group35, ReadBy::both, "Mana Bomb's outer blast radius (the charging sparks' ring shows it)."},
    {group36, ReadBy::server, "Lightning and Energy Bolt: reach, damage, how long a bolt keeps striking."},
    {group37, ReadBy::server, "Drain Mana, Channel Life, the delay before a teleport."},
    {group38, ReadBy::both, "Drain Mana's reach. (Bots plan with their own copy.)"},
    {group39, ReadBy::server, "The enchantment's length in frames."},
    {group40, ReadBy::server, "Quest: Vampirism's length factor."},
    {group41, ReadBy::server, "Summons' length by creature size; Charm's by size and power."},
    {group42, ReadBy::server, "Force Field's length and hit points; Mark's frames per power."},
    {group43, ReadBy::server, "The fewest and most frames a zombie stays down."},
    {group44, ReadBy::server, "The most live creatures a generator keeps, by its setting; the cap on nearby monsters."},
    {group45, ReadBy::server, "A generator's spawn interval by its rate setting."},
    {group46, ReadBy::server, "Quest: hardcore spawning; generators' health cap."},
    {group47, ReadBy::server, "Sudden death's timing and trigger."},
    {group48, ReadBy::server, "King of the Realm scores."},
    {group49, ReadBy::server, "Flagball: frames a player may hold it; its reset speed."},
    {group50, ReadBy::server, "Anti-camping: radius (squared) and timers."},
    {group51, ReadBy::server, "Quest: the most extra lives; lives at the start."},
    {group52, ReadBy::server, "Quest difficulty: per extra player; damage players take; monsters' health."},
    {group53, ReadBy::server, "Quest stages: bosses always, warp gates close; the exit countdown."},
    {group54, ReadBy::server, "Quest shops' prices; the stage shops stop selling ankhs; repair prices."},
};
// clang-format on

constexpr std::size_t countNames() noexcept {
    std::size_t n = 0;
    for (const FieldDocGroup& group : groups)
        n += group.names.size();
    return n;
}

constexpr std::size_t kRuleCount = countNames();

std::array<FieldDoc, kRuleCount> makeRows() noexcept {
    std::array<FieldDoc, kRuleCount> rows{};
    std::size_t i = 0;
    for (const FieldDocGroup& group : groups)
        for (const std::string_view name : group.names)
            rows[i++] = FieldDoc{name, FieldKind::numberList, group.readBy, group.help, 0, 0, {}, {}, false, false};
    return rows;
}

} // namespace

std::span<const FieldDoc> gamedataFieldDocs() noexcept {
    static const std::array<FieldDoc, kRuleCount> rows = makeRows();
    return rows;
}

const FieldDoc* findGamedataFieldDoc(std::string_view key) noexcept {
    return findFieldDocIn(gamedataFieldDocs(), key);
}

} // namespace videotools::content
