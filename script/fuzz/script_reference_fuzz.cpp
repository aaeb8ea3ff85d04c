// Runs the name checks and completion on arbitrary text: the first byte picks
// a cursor, the rest is the source and the typed name. Nothing may crash, and
// a name written as literal text compiles back to exactly its bytes.

#include "qor/script/builtin_table.h"
#include "script/compile.h"
#include "script/name_references.h"
#include "script/reference_checks.h"
#include "script/reference_completion.h"
#include "script/tests/reference_check_calls.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

const qor::script::NameLists& lists() {
    static const qor::script::NameLists built = [] {
        qor::script::NameLists l;
        auto entry = [](const char* name, const char* detail) {
            qor::script::ValueSet::Entry e;
            e.name = name;
            e.detail = detail;
            return e;
        };
        qor::script::ValueSet texts(9, qor::script::MatchMode::exact,
                                    {entry("Hello", "greeting"), entry("Bonus", ""), entry("Journal:One", "x")});
        qor::script::publishList(l, texts);
        qor::script::ValueSet effects(0, qor::script::MatchMode::caseless,
                                      {entry("EXPLOSION", "bang"), entry("BLUE_SPARKS", "")});
        effects.addNote("GREEN_BOLT", "not sent");
        qor::script::publishList(l, effects);
        qor::script::ValueSet objects(12, qor::script::MatchMode::qualified, {entry("Door", "")});
        qor::script::publishList(l, objects);
        return l;
    }();
    return built;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    for (bool bare : {false, true}) {
        std::optional<qor::script::ArgReference> ref = qor::script::referenceAt(text, data[0] * 3u, bare);
        if (ref) {
            if (ref->start > ref->end || ref->end > text.size())
                __builtin_trap();
            if (auto list = qor::script::nonEmptyList(lists(), ref->kind))
                for (std::size_t i : qor::script::completionMatches(*list, ref->typed, 1000))
                    (void)qor::script::completionText(*ref, list->entries.at(i).name);
        }
    }
    std::string_view name = text.substr(0, 64);
    for (unsigned b : {35u, 100u, 60u, data[0] * 1u})
        (void)qor::script::checkReference(lists(), b, data[0] % 4, name);
    (void)qor::script::editDistance(name, text.substr(name.size(), 64));
    if (name.find('\0') == std::string_view::npos) {
        const std::string source = "void F() { Print(\"" + qor::script::literalText(name) + "\"); }";
        const qor::script::CompileResult r = qor::script::compile(source, qor::script::CompileOptions{});
        if (!r.program || r.program->strings.empty() || r.program->strings[0] != name)
            __builtin_trap();
    }
    return 0;
}
