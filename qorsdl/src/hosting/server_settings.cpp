#include "qorsdl/src/hosting/server_settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace qorsdl {

long long settingNumber(std::string_view text) {
    const std::string copy(text);
    return std::strtoll(copy.c_str(), nullptr, 10);
}

std::vector<int> settingList(const qor::config::Config& stock, std::string_view key) {
    std::vector<int> values;
    const auto value = stock.get(key);
    if (!value)
        return values;
    std::istringstream in(*value);
    std::string item;
    while (std::getline(in, item, ','))
        values.push_back(static_cast<int>(settingNumber(item)));
    return values;
}

bool settingSwitch(const std::optional<std::string>& value) {
    return value && !value->empty() && static_cast<std::int32_t>(settingNumber(*value)) != 0;
}

std::optional<std::uint32_t> maxPlayersSetting(const std::optional<std::string>& value) {
    if (!value || value->empty())
        return std::nullopt;
    const long long n = settingNumber(*value);
    if (n <= 0)
        return std::nullopt;
    return static_cast<std::uint32_t>(std::min<long long>(n, kMostPlayers));
}

std::array<int, 5> limitSlots(const std::vector<int>& values, int most) {
    static constexpr std::size_t kSlotOf[5] = {0, 1, 2, 4, 3};
    std::array<int, 5> slots{};
    for (std::size_t i = 0; i < values.size() && i < 5; ++i)
        slots[kSlotOf[i]] = std::clamp(values[i], 0, most);
    return slots;
}

} // namespace qorsdl
