// Random arguments (NUL-separated) for qorcontent's command line: parsing
// never fails and every number stays in its bounds.
#include "qorcontent/app/command_line.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back().push_back(static_cast<char>(data[i]));
    }
    videotools::gui::Settings settings;
    const auto c = videotools::gui::parseCommandLine(args, settings);
    using videotools::gui::CommandLine;
    if (c.waitFrames < 1 || c.waitFrames > CommandLine::kMaxWaitFrames)
        std::abort();
    const bool noSize = c.width == 0 && c.height == 0;
    const bool goodSize = c.width >= 320 && c.height >= 240 && c.width <= CommandLine::kMaxWindowSide &&
                          c.height <= CommandLine::kMaxWindowSide;
    if (!noSize && !goodSize)
        std::abort();
    if (c.hdView < -1 || c.hdView > 2)
        std::abort();
    const auto spec = videotools::gui::splitSelectSpec(c.selectSpec);
    if (spec.category.size() + spec.group.size() + spec.name.size() > c.selectSpec.size())
        std::abort();
    return 0;
}
