// The automation steps of the mod panel: every step that starts with
// "mod-" is the panel's, whatever its outcome; failures are status texts.

#include "qorsdl/src/editor/mod_panel/mod_panel.h"

#include "qorsdl/src/editor/core/map_editor.h"

#include <algorithm>
#include <charconv>

namespace qorsdl {

namespace {

// "\n" a line break, "\t" a tab, "\c" a semicolon (the step separator);
// any other escape stays as it was typed.
std::string unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        if (next == 'n')
            out += '\n';
        else if (next == 't')
            out += '\t';
        else if (next == 'c')
            out += ';';
        else {
            out += '\\';
            out += next;
        }
    }
    return out;
}

// A decimal number raised to 1; 1 when there is none.
std::int32_t atLeastOne(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    std::int64_t value = 1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    if (ec != std::errc())
        return 1;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 1, 1 << 30));
}

} // namespace

bool ModPanel::runStep(MapEditor&, const std::string& step) {
    if (!step.starts_with("mod-"))
        return false;
    modStep(step);
    return true;
}

ModPanel::CodeTab* ModPanel::stepTarget() {
    if (selectTab >= 0 && selectTab < static_cast<int>(tabs.size()))
        return tabs[static_cast<std::size_t>(selectTab)].get();
    return currentTabPtr();
}

bool ModPanel::modStep(const std::string& step) {
    const auto argument = [&](std::string_view prefix) -> std::optional<std::string> {
        if (!step.starts_with(prefix))
            return std::nullopt;
        return step.substr(prefix.size());
    };
    if (const auto a = argument("mod-new:")) {
        const std::size_t comma = a->find(',');
        if (comma == std::string::npos)
            newMod(*a, *a);
        else
            newMod(a->substr(0, comma), a->substr(comma + 1));
        return true;
    }
    if (const auto a = argument("mod-open:")) {
        for (const editor::ModListEntry& entry : editor::listMods(modsFolder))
            if (editor::folderName(entry.folder) == *a) {
                openListedMod(entry);
                return true;
            }
        editor.setStatus("No mod " + *a + " in " + modsFolder.string());
        return true;
    }
    if (!mod && step != "mod-close") {
        editor.setStatus("No mod is open for " + step);
        return true;
    }
    if (const auto name = argument("mod-open-file:")) {
        openFile(*name);
        focusCodeFrames = 2;
    } else if (const auto text = argument("mod-type:")) {
        if (CodeTab* tab = stepTarget()) {
            tab->editor.insert(unescape(*text));
            tab->dirty = tab->editor.text() != tab->savedText;
            analysisDue = editor.now() + 600;
        }
    } else if (const auto place = argument("mod-goto:")) {
        if (CodeTab* tab = stepTarget()) {
            const std::string_view at = *place;
            const std::size_t comma = at.find(',');
            const std::int32_t line = atLeastOne(at.substr(0, comma));
            const std::int32_t column = comma == std::string_view::npos ? 1 : atLeastOne(at.substr(comma + 1));
            tab->editor.goTo(line, column);
        }
    } else if (step == "mod-save") {
        save();
    } else if (step == "mod-close") {
        closeMod();
    } else {
        editor.setStatus("No mod step " + step);
    }
    return true;
}

} // namespace qorsdl
