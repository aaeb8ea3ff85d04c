#include "script/reference_checks.h"

#include "qor/script/builtin_table.h"

#include <algorithm>

namespace qor::script {

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

std::string sentence(RefKind kind, std::string_view n, const ValueSet& list) {
    std::string name(n);
    switch (kind) {
        case 0:
            if (std::optional<std::string_view> note = list.note(name))
                return "Effect doesn't send " + name + ", so nothing shows (" + std::string(*note) + ")";
            return "no effect is named " + name + ", so nothing shows";
        case 1:
            return "no sound is named " + name + ", so nothing plays";
        case 2:
            return "no thing type is named " + name + " (case counts), so nothing is made";
        case 3:
            return "no spell is named " + name + " (case counts), so nothing happens";
        case 4:
            return "no spell is named " + name + " (case counts): the slot stays empty";
        case 5:
            return "no enchantment is named " + name + " (case counts), so nothing happens";
        case 6:
            return "no class is named " + name +
                   " (case counts): HasClass then returns nothing at all (an original bug)";
        case 7:
            return "no subclass is named " + name +
                   " (case counts): HasSubclass then returns nothing at all (an original bug)";
        case 8:
            return "no dialog type is named " + name + " (case counts): it counts as NORMAL";
        case 9:
            return "the string table (qor.csf) has no text named " + name + ": the game shows MISSING:'" + name +
                   "' instead";
        case 10:
            return "the string table (qor.csf) has no journal text Journal:" + name +
                   ": the entry shows as missing text";
        case 11:
            return "no portrait image is named " + name + " (case counts): the dialog shows no picture";
        case 12:
            return "no object on the map is named " + name;
        case 13:
            return "no waypoint on the map is named " + name;
        case 14:
            return "no object group on the map is named " + name;
        case 15:
            return "no waypoint group on the map is named " + name;
        case 16:
            return "no wall group on the map is named " + name;
        default:
            return "not a known value";
    }
}

} // namespace

namespace {

// The search's work: the distance table's cells it computes and the entries
// it looks at, and where it must stop.
struct Work {
    std::uint64_t* spent = nullptr;
    std::uint64_t budget = 0;
    bool spend(std::uint64_t units) {
        if (!spent)
            return true;
        *spent += units;
        return *spent <= budget;
    }
};

} // namespace

// Only the cells within `limit` of the table's diagonal are computed: a
// cell further off is past the limit whatever the bytes, as each step off
// the diagonal costs one. So two names that share a long beginning cost their length times the
// band's width, not their lengths multiplied. The search also stops once
// two rows running are past the limit (a swap reaches two rows back).
std::size_t boundedDistance(std::string_view a, std::string_view b, std::size_t limit, std::vector<std::size_t>& rows,
                            std::uint64_t& cells) {
    const std::size_t m = a.size();
    const std::size_t n = b.size();
    const std::size_t over = limit + 1;
    if ((m > n ? m - n : n - m) > limit)
        return over;
    if (m == 0 || n == 0)
        return std::max(m, n);
    // Three rows of n + 2 cells: one past the band's end on each side holds
    // "past the limit" for the row after to read.
    const std::size_t width = n + 2;
    if (rows.size() < 3 * width)
        rows.resize(3 * width);
    std::size_t* twoBack = rows.data();
    std::size_t* previous = rows.data() + width;
    std::size_t* current = rows.data() + 2 * width;
    const std::size_t firstEnd = std::min(n, limit);
    for (std::size_t j = 0; j <= firstEnd; ++j)
        previous[j] = j;
    previous[firstEnd + 1] = over;
    std::size_t previousLeast = 0;
    for (std::size_t i = 1; i <= m; ++i) {
        const std::size_t lo = i > limit ? i - limit : 1;
        const std::size_t hi = std::min(n, i + limit);
        current[lo - 1] = lo == 1 ? i : over;
        std::size_t least = over;
        const char ai = lower(a[i - 1]);
        for (std::size_t j = lo; j <= hi; ++j) {
            const char bj = lower(b[j - 1]);
            const std::size_t cost = ai == bj ? 0 : 1;
            std::size_t best = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            if (i >= 2 && j >= 2 && ai == lower(b[j - 2]) && lower(a[i - 2]) == bj)
                best = std::min(best, twoBack[j - 2] + 1);
            current[j] = best;
            least = std::min(least, best);
        }
        current[hi + 1] = over;
        cells += hi - lo + 1;
        if (least > limit && i >= 2 && previousLeast > limit)
            return over;
        previousLeast = least;
        std::swap(twoBack, previous);
        std::swap(previous, current);
    }
    return std::min(previous[n], over);
}

std::vector<std::string> closeNames(const ValueSet& list, std::string_view name, std::size_t limit,
                                    std::uint64_t* spent, std::uint64_t budget) {
    Work work{spent, budget};
    std::vector<std::string> names;
    if (list.entries.empty() || limit == 0)
        return names;
    if (work.spent && *work.spent >= work.budget)
        return names;
    const std::string q = asciiLower(name);
    const std::size_t length = q.size();
    const std::size_t t = std::min<std::size_t>(length / 4 + 1, 3);
    struct Candidate {
        std::size_t score;
        std::size_t entry;
    };
    std::vector<Candidate> candidates;
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < list.entries.size(); ++i) {
        const std::string& n = list.lowerNames[i];
        const std::size_t m = n.size();
        // Looking at an entry compares up to its length in bytes, many a
        // cell's time: one unit for each 16 and one for the entry.
        std::uint64_t units = 1 + std::min(m, length) / 16;
        auto prefixRule = [&]() -> bool {
            if (m < length)
                return m >= 3 && q.starts_with(n);
            return n.starts_with(q);
        };
        if (n == q) {
            candidates.push_back({0, i});
        } else if (std::size_t gap = m > length ? m - length : length - m; gap <= t) {
            std::size_t d = boundedDistance(n, q, t, rows, units);
            if (d <= t)
                candidates.push_back({d, i});
            else if (length >= 3 && prefixRule())
                candidates.push_back({t, i});
        } else if (length > 2 && prefixRule()) {
            candidates.push_back({t, i});
        }
        if (!work.spend(units))
            return {};
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score < b.score; });
    for (const Candidate& c : candidates) {
        if (names.size() >= limit || c.score > candidates.front().score + 1)
            break;
        const std::string& entryName = list.entries[c.entry].name;
        if (std::find(names.begin(), names.end(), entryName) == names.end())
            names.push_back(entryName);
    }
    return names;
}

namespace {

std::optional<std::string> referenceMessage(const NameLists& lists, unsigned builtinIndex, std::size_t argumentPosition,
                                            std::string_view name, Work work) {
    std::optional<RefKind> kind = argumentRefKind(builtinIndex, argumentPosition);
    if (!kind)
        return std::nullopt;
    std::shared_ptr<const ValueSet> list = nonEmptyList(lists, *kind);
    if (!list)
        return std::nullopt;
    if (!name.empty() && list->find(name) != nullptr)
        return std::nullopt;
    std::string message = std::string(builtinAt(builtinIndex).name) + "(\"" + std::string(name) + "\"): ";
    if (name.empty())
        return message + "an empty " + std::string(refKindName(*kind)) + " name matches nothing";
    message += sentence(*kind, name, *list);
    if (list->note(name))
        return message;
    std::vector<std::string> close = closeNames(*list, name, 3, work.spent, work.budget);
    if (!close.empty()) {
        message += "; did you mean ";
        for (std::size_t i = 0; i < close.size(); ++i) {
            if (i > 0)
                message += i + 1 == close.size() ? " or " : ", ";
            message += close[i];
        }
        message += "?";
    }
    return message;
}

} // namespace

std::optional<std::string> ReferenceChecks::check(unsigned builtinIndex, std::size_t argumentPosition,
                                                  std::string_view name) {
    if (!argumentRefKind(builtinIndex, argumentPosition))
        return std::nullopt;
    std::string key = std::to_string(builtinIndex) + ':' + std::to_string(argumentPosition) + ':';
    key.append(name);
    if (const auto it = answers_.find(key); it != answers_.end())
        return it->second;
    std::optional<std::string> answer =
        referenceMessage(lists_, builtinIndex, argumentPosition, name, Work{&spent_, budget_});
    answers_.emplace(std::move(key), answer);
    return answer;
}

} // namespace qor::script
