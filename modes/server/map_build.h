#pragma once

// One generated map made from a request: an arena laid out by the arena
// builder, or a level laid out by a function of one of the mod's generator
// modules, as the map's two files. It never throws (a failure is the
// result's text) and touches nothing but its arguments, the immutable game
// tables and a generator VM of its own, so builds may run on any thread.

#include "modes/server/generation.h"

namespace qor::modes::script {

// The guards of a generator module's run: 128 MiB, 20 s, 60e9 safepoints.
inline constexpr GenVm::Limits kModuleBuildLimits{134217728, 20000, 60000000000};

Generation::Built build(const qor::things::ThingDb* things, std::shared_ptr<const GenModules> modules,
                        Generation::Request request);
// The same with the module run's guards given (tests stop endless builds
// sooner).
Generation::Built build(const qor::things::ThingDb* things, std::shared_ptr<const GenModules> modules,
                        Generation::Request request, const GenVm::Limits& limits);

} // namespace qor::modes::script
