#pragma once

// The effect messages as one tagged union: the client decodes every effect
// alike and hands it to the front end's effects with the frame number.

#include "qor/net/game_messages.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace qor::net {

// The alternatives in index order: 0x7C + index for the first 40, then the
// three effect sub-messages of MSG_GAUNTLET (16, 25, 26).
using FxMessage =
    std::variant<FxParticleFx, FxPlasma, FxSummon, FxSummonCancel, FxShield, FxBlueSparks, FxYellowSparks, FxCyanSparks,
                 FxVioletSparks, FxExplosion, FxLesserExplosion, FxCounterspellExplosion, FxThinExplosion, FxTeleport,
                 FxSmokeBlast, FxDamagePoof, FxLightning, FxEnergyBolt, FxChainLightningBolt, FxDrainMana, FxCharm,
                 FxGreaterHeal, FxMagic, FxSparkExplosion, FxDeathRay, FxSentryRay, FxRicochet, FxJiggle, FxGreenBolt,
                 FxGreenExplosion, FxWhiteFlash, FxGeneratingMap, FxAssemblingMap, FxPopulatingMap, FxDurationSpell,
                 FxDeltazSpellStart, FxTurnUndead, FxArrowTrap, FxVampirism, FxManaBombCancel, GauntletGreenZap,
                 GauntletWarpExplosion, GauntletPointFx>;

// None for anything but a whole effect message; bytes behind it are ignored.
// Never throws.
std::optional<FxMessage> decodeFxMessage(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> encodeFxMessage(const FxMessage& message);

} // namespace qor::net
