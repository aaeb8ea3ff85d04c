// The order in which functions and GLOBAL's initialisers are printed, and
// where each string no code pushes goes, so that the recompile numbers the
// strings as the given script did.
#include "script/decompile_internal.h"

#include "qor/script/builtin_table.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace qor::script::decompile_detail {

// The string numbers each initialiser of GLOBAL pushes, initialisers in code
// order; empty when GLOBAL's code is no plain run of initialisers (the driver
// refuses such code later with its own message).
std::vector<std::vector<u32>> Decompiler::globalInitialiserStrings() const {
    const auto& list = instructions[1];
    std::vector<std::size_t> starts; // per stack entry, the instruction its expression began at
    std::vector<std::pair<std::size_t, u32>> pushes;
    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
        const Instruction& in = list[i];
        const u32 o = in.opcode;
        std::size_t pops = 0;
        if (o <= op(Opcode::PushString)) {
            pops = 0;
        } else if (isBinaryOperator(o) || isAssignOperator(o) || o == op(Opcode::IndexInt) ||
                   o == op(Opcode::IndexFloat) || o == op(Opcode::IndexPtr)) {
            pops = 2;
        } else if (o >= op(Opcode::BoolNot) && o <= op(Opcode::FloatNeg)) {
            pops = 1;
        } else if (o == op(Opcode::CallBuiltin)) {
            pops = builtinAt(in.operand1).arguments.size();
        } else if (o == op(Opcode::CallScript)) {
            pops = program->functions[in.operand1].argumentWords;
        } else {
            return {};
        }
        if (pops > starts.size())
            return {};
        std::size_t start = i;
        if (pops > 0) {
            start = starts[starts.size() - pops];
            starts.resize(starts.size() - pops);
        }
        starts.push_back(start); // a valueless call stays on the stack as a statement too
        if (o == op(Opcode::PushString))
            pushes.emplace_back(i, in.operand1);
    }
    std::vector<std::vector<u32>> result(starts.size());
    for (auto [at, s] : pushes) {
        auto it = std::upper_bound(starts.begin(), starts.end(), at);
        if (it == starts.begin())
            return {};
        result[static_cast<std::size_t>(it - starts.begin()) - 1].push_back(s);
    }
    return result;
}

void Decompiler::orderFunctionsAndStrings() {
    const Program& p = *program;
    const std::size_t n = p.functions.size();
    const std::size_t stringCount = p.strings.size();
    std::vector<bool> pushed(stringCount, false);
    std::vector<std::pair<u32, std::size_t>> pairs;
    std::vector<std::size_t> without;
    if (n >= 3) {
        for (std::size_t f = 2; f < n; ++f) {
            bool any = false;
            u32 first = 0;
            u32 previous = 0;
            for (const Instruction& in : instructions[f]) {
                if (in.opcode != op(Opcode::PushString))
                    continue;
                const u32 s = in.operand1;
                if (pushed[s])
                    throw Failure(fmt::format("string {} is pushed twice", s));
                pushed[s] = true;
                if (!any) {
                    first = s;
                    any = true;
                } else if (static_cast<std::uint64_t>(s) != static_cast<std::uint64_t>(previous) + 1) {
                    throw Failure(p.functions[f].name + ": its strings aren't numbered in code order");
                }
                previous = s;
            }
            if (any)
                pairs.emplace_back(first, f);
            else
                without.push_back(f);
        }
    }

    // GLOBAL's strings. The compiler compiles initialisers and function bodies
    // in source order, so each initialiser's strings form one consecutive run,
    // and a run may come after the strings of a function that stood before it.
    const char* outOfOrder = "a global's initialiser has a string out of the source's order";
    const std::vector<std::vector<u32>> runs = globalInitialiserStrings();
    if (runs.empty()) {
        u32 k = 0;
        for (const Instruction& in : instructions[1]) {
            if (in.opcode != op(Opcode::PushString))
                continue;
            if (in.operand1 != k || pushed[in.operand1])
                throw Failure(outOfOrder);
            pushed[in.operand1] = true;
            ++k;
        }
    } else {
        std::optional<u32> last; // GLOBAL's strings rise in code order
        for (const auto& run : runs)
            for (std::size_t i = 0; i < run.size(); ++i) {
                if (last && run[i] <= *last)
                    throw Failure(outOfOrder);
                last = run[i];
                if (pushed[run[i]])
                    throw Failure(outOfOrder);
                if (i > 0 && static_cast<std::uint64_t>(run[i]) != static_cast<std::uint64_t>(run[i - 1]) + 1)
                    throw Failure(outOfOrder);
                pushed[run[i]] = true;
            }
    }

    std::sort(pairs.begin(), pairs.end());
    // A function without strings goes directly after the entry with the
    // largest number below its own, or first when there is none; the
    // functions without strings come in ascending order, so a map from number
    // to place finds that entry without scanning.
    std::list<std::size_t> order;
    std::map<std::size_t, std::list<std::size_t>::iterator> placeOf;
    for (const auto& pr : pairs)
        placeOf.emplace(pr.second, order.insert(order.end(), pr.second));
    for (std::size_t f : without) {
        auto below = placeOf.lower_bound(f);
        auto at = below == placeOf.begin() ? order.begin() : std::next(std::prev(below)->second);
        placeOf.emplace(f, order.insert(at, f));
    }
    functionOrder.assign(order.begin(), order.end());
    functionsReordered = false;
    for (std::size_t i = 1; i < functionOrder.size(); ++i)
        if (functionOrder[i] < functionOrder[i - 1])
            functionsReordered = true;

    // Where each initialiser prints: before the first function whose strings
    // come after its own; one without strings stays with the one before it.
    std::vector<std::size_t> positionInOrder(n, 0);
    for (std::size_t i = 0; i < functionOrder.size(); ++i)
        positionInOrder[functionOrder[i]] = i;
    initialiserSlots.assign(runs.size(), 0);
    std::vector<std::pair<u32, std::size_t>> initialiserFirsts; // first string, slot
    std::size_t slot = 0;
    for (std::size_t j = 0; j < runs.size(); ++j) {
        if (!runs[j].empty()) {
            const u32 s = runs[j].front();
            auto it = std::upper_bound(pairs.begin(), pairs.end(), std::make_pair(s, n));
            const std::size_t own = it == pairs.end() ? functionOrder.size() : positionInOrder[it->second];
            if (own < slot)
                throw Failure(outOfOrder);
            slot = own;
            initialiserFirsts.emplace_back(s, slot);
        }
        initialiserSlots[j] = slot;
    }
    std::sort(initialiserFirsts.begin(), initialiserFirsts.end());

    stringsBefore.assign(n, {});
    stringsAfter.assign(n, {});
    for (std::size_t s = 0; s < stringCount; ++s) {
        if (pushed[s])
            continue;
        const auto num = static_cast<u32>(s);
        // The run, a function's or an initialiser's, with the largest first string below num.
        auto fn = std::lower_bound(pairs.begin(), pairs.end(), std::make_pair(num, std::size_t{0}));
        auto init =
            std::lower_bound(initialiserFirsts.begin(), initialiserFirsts.end(), std::make_pair(num, std::size_t{0}));
        const bool hasFn = fn != pairs.begin();
        const bool hasInit = init != initialiserFirsts.begin();
        if (hasFn && (!hasInit || std::prev(fn)->first > std::prev(init)->first)) {
            stringsAfter[std::prev(fn)->second].push_back(num);
        } else if (functionOrder.empty()) {
            throw Failure("string constants with no function to keep them in");
        } else if (hasInit && std::prev(init)->second > 0) {
            const std::size_t at = std::prev(init)->second;
            if (at >= functionOrder.size())
                throw Failure("string constants with no function to keep them in");
            stringsBefore[functionOrder[at]].push_back(num);
        } else {
            stringsBefore[functionOrder.front()].push_back(num);
        }
    }
}

} // namespace qor::script::decompile_detail
