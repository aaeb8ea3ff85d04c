#include "qorcontent/images/index_list.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace videotools {
namespace {

std::string_view trimSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

} // namespace

std::int32_t parseIndex(std::string_view text) {
    text = trimSpaces(text);
    if (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    const auto refuse = [&] { throw std::invalid_argument("not an index: " + std::string(text)); };
    std::size_t at = 0;
    const bool negative = !text.empty() && text.front() == '-';
    if (negative)
        ++at;
    if (at == text.size())
        refuse();
    std::int64_t value = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9')
            refuse();
        value = value * 10 + (text[at] - '0');
        if (value > INT32_MAX)
            refuse();
    }
    if (negative && value != 0)
        refuse();
    return static_cast<std::int32_t>(value);
}

std::vector<std::uint32_t> parseIndexList(std::string_view text, std::uint64_t count) {
    // Ranges first, merged, so that a list of long ranges costs no more than
    // the indices it finally names.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges; // first, last (inclusive)
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view part = text.substr(0, comma);
        if (!trimSpaces(part).empty()) {
            const std::size_t dash = part.find('-');
            if (dash != std::string_view::npos) {
                const auto first = static_cast<std::uint64_t>(parseIndex(part.substr(0, dash)));
                const auto last = static_cast<std::uint64_t>(parseIndex(part.substr(dash + 1)));
                if (count > 0 && first <= std::min(last, count - 1))
                    ranges.emplace_back(first, std::min(last, count - 1));
            } else {
                const auto index = static_cast<std::uint64_t>(parseIndex(part));
                if (index < count)
                    ranges.emplace_back(index, index);
            }
        }
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::uint32_t> out;
    std::uint64_t next = 0; // each range adds only what lies past the ones before it
    for (const auto& [first, last] : ranges) {
        for (std::uint64_t n = std::max(first, next); n <= last; ++n)
            out.push_back(static_cast<std::uint32_t>(n));
        next = std::max(next, last + 1);
    }
    return out;
}

} // namespace videotools
