#pragma once

// The shipped rules behind SoundSeams.

#include "server/world/seams/sound_seams.h"

namespace qor::server {

class SoundRules : public SoundSeams {
public:
    void playSound(World&, const ServerObject& source, std::uint32_t sound) override;
    void playCreatureSound(World&, ServerObject& creature, int slot) override;
    void playSoundAt(World&, std::string_view name, float x, float y) override;
    void dropSound(World&, ServerObject& item, bool weapon) override;
    void playSoundNamed(World&, const ServerObject& source, std::string_view name) override;
    void pointEffect(World&, std::uint8_t code, const ServerObject& at) override;
    void hitSound(Fight& ctx, ServerObject& target, ServerObject* source, ServerObject* weapon, int type) override;
    void wallHitSound(World&, const ServerObject& source, std::uint32_t kind) override;
    void wallImpactEffect(World&, const ServerObject& source, std::uint32_t kind) override;
    void shakeScreens(World&, float x, float y, int strength) override;
};

} // namespace qor::server
