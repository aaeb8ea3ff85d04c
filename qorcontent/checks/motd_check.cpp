#include "qorcontent/checks/motd_check.h"

#include <fmt/format.h>

#include <algorithm>

namespace videotools::content {

TextCheck checkMessageOfTheDay(std::string_view text) {
    TextCheck check;
    check.facts.emplace_back("Sent",
                             "whole, to each player who joins a network game (not a quest), when the host sends it");
    // A last line without its line feed is a line too.
    std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    if (!text.empty() && text.back() != '\n')
        ++lines;
    check.facts.emplace_back("Size", fmt::format("{} bytes, {} lines", text.size(), lines));
    if (const std::size_t zero = text.find('\0'); zero != std::string_view::npos)
        check.problems.push_back(fmt::format("a zero byte at {}: the players' games stop reading there", zero));
    return check;
}

} // namespace videotools::content
