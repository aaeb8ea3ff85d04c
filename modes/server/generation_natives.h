#pragma once

// The generation natives of `qor` (generate, mapName, generating,
// cancelGenerate, currentMap), the request table qor.generate and
// configure's "generate" read, and the value a finished build is to the
// script. Host thread only.

#include "modes/server/generation.h"

struct lua_State;

namespace qor::modes::script {

// Reads the request table at index; raises a Luau error for every refused
// key. The mod's name is the default title and the author.
Generation::Request readGenerationRequest(Generation& generation, lua_State* L, int index);
// Pushes one value: the error text of a failed build, an arena's spots, or
// what a generator function returned (nil for nothing).
void pushBuiltResult(lua_State* L, const Generation::Built& built);

int qorGenerate(lua_State* L);
int qorMapName(lua_State* L);
int qorGenerating(lua_State* L);
int qorCancelGenerate(lua_State* L);
int qorCurrentMap(lua_State* L);

} // namespace qor::modes::script
