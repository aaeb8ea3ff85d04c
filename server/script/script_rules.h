#pragma once

// The shipped rules behind ScriptSeams.

#include "server/world/seams/script_seams.h"

namespace qor::server {

class ScriptRules : public ScriptSeams {
public:
    bool scriptHasFunction(World& world, std::string_view name) override;
    void runPolygonHandler(Fight& ctx, std::uint32_t polygon, bool monsterEnter, std::uint32_t other) override;
    void runScriptHandler(Fight& ctx, ScriptHandlerSlot& slot, std::uint32_t caller, std::uint32_t self) override;
    std::unique_ptr<ScriptHost> makeScriptHost(World& world, std::span<const std::uint8_t> compiled,
                                               std::uint32_t seed) override;
    std::optional<std::int32_t> runTouchScript(Fight& ctx, ScriptHandlerSlot& slot, std::uint32_t caller,
                                               std::uint32_t self) override;
    void showFadedChapterScreen(World& world) override;
};

} // namespace qor::server
