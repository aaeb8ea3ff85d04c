// How a mod file's code editor reads its words: the language from the file
// name, Luau's library names and qor coloured as built-ins, hover help
// from the API the file's side sees, and unhandled keys to the panel.
#include "mapedit/code_text/code_tokenizer.h"
#include "mapedit/mod_analysis/mod_analysis.h"
#include "mapedit/mod_model/reference.h"
#include "qorsdl/src/editor/mod_panel/mod_panel.h"

#include <set>
#include <string>

namespace qorsdl {

namespace {

const std::set<std::string, std::less<>>& builtinNames() {
    static const std::set<std::string, std::less<>> names = {
        "qor",      "math",   "string", "table",   "coroutine", "bit32",        "utf8",        "buffer",
        "vector",   "print",  "type",   "typeof",  "tostring",  "tonumber",     "pairs",       "ipairs",
        "next",     "select", "error",  "assert",  "pcall",     "xpcall",       "rawget",      "rawset",
        "rawequal", "rawlen", "unpack", "require", "self",      "setmetatable", "getmetatable"};
    return names;
}

} // namespace

std::string ModPanel::hoverHelp(int side, const std::string& word) {
    for (const qor::mapedit::ReferenceEntry& e : qor::mapedit::referenceEntries(side)) {
        if (e.name != word)
            continue;
        const std::string prefix = e.kind == qor::mapedit::ReferenceEntry::Member ? "qor." : "";
        const std::string body = e.kind == qor::mapedit::ReferenceEntry::Hook
                                     ? (e.detail.size() > e.name.size() ? e.detail.substr(e.name.size()) : "")
                                     : ": " + e.detail;
        return prefix + e.name + body + "\n\n" + e.doc;
    }
    return {};
}

void ModPanel::classify(editor::CodeEditor& target, const std::string& path) {
    target.setLanguage(path.ends_with(".luau") || path.ends_with(".lua") ? qor::mapedit::CodeLanguage::Luau
                                                                         : qor::mapedit::CodeLanguage::MapScript);
    target.classifyWord = [](std::string_view word) -> std::uint8_t {
        return builtinNames().contains(word) ? static_cast<std::uint8_t>(qor::mapedit::TokenClass::Builtin) : 0;
    };
    const int side = qor::mapedit::isUiScript(path) ? 1 : 0;
    target.hoverText = [side](const std::string& word) { return hoverHelp(side, word); };
    target.onShortcut = [this](int chord) { return keyChord(chord); };
}

} // namespace qorsdl
