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
};

} // namespace qor::server
