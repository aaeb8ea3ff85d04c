#pragma once

// The ranking shared by the records files: records held best first, a new
// one going after every held record it does not rank strictly above, and at
// most a limit of them kept. Putting records in one by one this way gives
// the same list as a stable sort of them all cut to the limit, without ever
// holding more than the limit.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace qor::server {

// Where record goes among held: before the first held record that it ranks
// strictly above, else at the end.
template <class Record, class Better>
std::size_t rankedPlace(const std::vector<Record>& held, const Record& record, Better better) {
    const auto at = std::upper_bound(held.begin(), held.end(), record, [&](const Record& value, const Record& element) {
        return better(value, element);
    });
    return static_cast<std::size_t>(at - held.begin());
}

// Puts record at its place when that place is within limit, dropping what
// then passes the limit; gives the place (limit or more: not kept). dropped
// sees each record that leaves the list.
template <class Record, class Better, class Dropped>
std::size_t keepRanked(std::vector<Record>& held, Record record, std::size_t limit, Better better, Dropped dropped) {
    const std::size_t place = rankedPlace(held, record, better);
    if (place >= limit)
        return place;
    held.insert(held.begin() + static_cast<std::ptrdiff_t>(place), std::move(record));
    while (held.size() > limit) {
        dropped(held.back());
        held.pop_back();
    }
    return place;
}

} // namespace qor::server
