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

// The distance when it is at most `limit`, else limit + 1: the row's least
// cell only grows from row to row, so the search stops once it passes the
// limit. Rows live on the stack for the names lists hold.
std::size_t boundedDistance(std::string_view a, std::string_view b, std::size_t limit) {
    const std::size_t n = b.size();
    constexpr std::size_t stackRow = 64;
    std::size_t stack[3][stackRow + 1];
    std::vector<std::size_t> heap;
    std::size_t* rows[3];
    if (n <= stackRow) {
        rows[0] = stack[0];
        rows[1] = stack[1];
        rows[2] = stack[2];
    } else {
        heap.resize(3 * (n + 1));
        rows[0] = heap.data();
        rows[1] = heap.data() + (n + 1);
        rows[2] = heap.data() + 2 * (n + 1);
    }
    std::size_t* twoBack = rows[0];
    std::size_t* previous = rows[1];
    std::size_t* current = rows[2];
    for (std::size_t j = 0; j <= n; ++j)
        previous[j] = j;
    // The least of the row before, which the early stop asks of it too.
    std::size_t previousLeast = 0;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        std::size_t least = current[0];
        const char ai = lower(a[i - 1]);
        for (std::size_t j = 1; j <= n; ++j) {
            const char bj = lower(b[j - 1]);
            std::size_t cost = ai == bj ? 0 : 1;
            std::size_t best = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            if (i >= 2 && j >= 2 && ai == lower(b[j - 2]) && lower(a[i - 2]) == bj)
                best = std::min(best, twoBack[j - 2] + 1);
            current[j] = best;
            least = std::min(least, best);
        }
        // A swap reaches two rows back: stop only when this row and the one
        // before it are both past the limit.
        if (least > limit && i >= 2 && previousLeast > limit)
            return limit + 1;
        previousLeast = least;
        std::swap(twoBack, previous);
        std::swap(previous, current);
    }
    return std::min(previous[n], limit + 1);
}

// suggestNames with a count of the entries it compares, which it stops at
// once `budget` is spent (then it gives no names).
std::vector<std::string> closeNames(const ValueSet& list, std::string_view name, std::size_t limit,
                                    std::uint64_t* spent, std::uint64_t budget) {
    std::vector<std::string> names;
    if (list.entries.empty() || limit == 0)
        return names;
    if (spent) {
        if (*spent + list.entries.size() > budget)
            return names;
        *spent += list.entries.size();
    }
    const std::string q = asciiLower(name);
    const std::size_t length = q.size();
    const std::size_t t = std::min<std::size_t>(length / 4 + 1, 3);
    struct Candidate {
        std::size_t score;
        std::size_t entry;
    };
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < list.entries.size(); ++i) {
        const std::string& n = list.lowerNames[i];
        const std::size_t m = n.size();
        auto prefixRule = [&]() -> bool {
            if (m < length)
                return m >= 3 && q.starts_with(n);
            return n.starts_with(q);
        };
        if (n == q) {
            candidates.push_back({0, i});
            continue;
        }
        std::size_t gap = m > length ? m - length : length - m;
        if (gap <= t) {
            std::size_t d = boundedDistance(n, q, t);
            if (d <= t)
                candidates.push_back({d, i});
            else if (length >= 3 && prefixRule())
                candidates.push_back({t, i});
        } else if (length > 2 && prefixRule()) {
            candidates.push_back({t, i});
        }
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

std::optional<std::string> referenceMessage(const NameLists& lists, unsigned builtinIndex, std::size_t argumentPosition,
                                            std::string_view name, std::uint64_t* spent, std::uint64_t budget) {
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
    std::vector<std::string> close = closeNames(*list, name, 3, spent, budget);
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

std::size_t editDistance(std::string_view a, std::string_view b) {
    return boundedDistance(a, b, std::max(a.size(), b.size()));
}

std::vector<std::string> suggestNames(const ValueSet& list, std::string_view name, std::size_t limit) {
    return closeNames(list, name, limit, nullptr, 0);
}

std::optional<std::string> checkReference(const NameLists& lists, unsigned builtinIndex, std::size_t argumentPosition,
                                          std::string_view name) {
    return referenceMessage(lists, builtinIndex, argumentPosition, name, nullptr, 0);
}

std::optional<std::string> ReferenceChecks::check(unsigned builtinIndex, std::size_t argumentPosition,
                                                  std::string_view name) {
    if (!argumentRefKind(builtinIndex, argumentPosition))
        return std::nullopt;
    std::string key = std::to_string(builtinIndex) + ':' + std::to_string(argumentPosition) + ':';
    key.append(name);
    if (const auto it = answers_.find(key); it != answers_.end())
        return it->second;
    std::optional<std::string> answer =
        referenceMessage(lists_, builtinIndex, argumentPosition, name, &spent_, budget_);
    answers_.emplace(std::move(key), answer);
    return answer;
}

} // namespace qor::script
