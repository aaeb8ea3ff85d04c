#pragma once

// The program's uniform integer draw. Every uniform integer of the game host
// and of the effects comes from here, so that one state and one sequence of
// calls give the same numbers on every platform and standard library.

#include <random>

namespace qor {

// A uniform integer in [lo, hi] (hi >= lo) drawn from a minimal-standard
// generator (multiplier 48271, modulus 2^31 - 1). Draws 30 random bits at a
// time and rejects the biased tail; the number of draws it takes is part of
// the behaviour. hi < lo is treated as the unsigned range hi - lo.
int uniformInt(std::minstd_rand& state, int lo, int hi);

} // namespace qor
