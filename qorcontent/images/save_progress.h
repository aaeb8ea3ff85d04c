#pragma once

#include <cstdint>
#include <functional>

namespace videotools {

// (done, total) of a save or an extraction on the job thread; may be empty.
using SaveProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

} // namespace videotools
