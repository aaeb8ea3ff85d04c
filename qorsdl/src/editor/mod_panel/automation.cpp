// The automation steps of the mod panel: every step that starts with
// "mod-" is the panel's, whatever its outcome; failures are status texts.

#include "qorsdl/src/editor/mod_panel/mod_panel.h"

#include "qor/core/ascii_case.h"
#include "qorsdl/src/editor/core/map_editor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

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
        for (const qor::mapedit::ModListEntry& entry : qor::mapedit::listMods(modsFolder))
            if (qor::mapedit::folderName(entry.folder) == *a) {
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
    } else if (step == "mod-publish") {
        editor.registry.run("mod.publish");
    } else if (const auto newName = argument("mod-name:")) {
        description.name = *newName;
        formShown = true;
    } else if (step == "mod-play") {
        play({});
    } else if (const auto map = argument("mod-play:")) {
        play(*map);
    } else if (const auto target = argument("mod-export:")) {
        exportZip(*target);
    } else if (step == "mod-close") {
        closeMod();
    } else if (previewStep(step)) {
    } else if (const auto search = argument("mod-reference:")) {
        referenceShown = true;
        const std::size_t n = std::min(search->size(), referenceSearch.size() - 1);
        std::memcpy(referenceSearch.data(), search->data(), n);
        referenceSearch[n] = '\0';
    } else if (step == "mod-reference-ui" || step == "mod-reference-server") {
        referenceSide = step.ends_with("ui") ? 1 : 0;
    } else {
        editor.setStatus("No mod step " + step);
    }
    return true;
}

bool ModPanel::previewStep(const std::string& step) {
    if (step == "mod-preview") {
        editor.registry.run("mod.preview");
        return true;
    }
    if (step.starts_with("mod-preview-send:")) {
        const std::string wanted = step.substr(17);
        const auto& tests = preview.tests;
        const auto found = std::find_if(tests.begin(), tests.end(),
                                        [&](const auto& t) { return qor::equalsIgnoringCase(t.name, wanted); });
        if (found == tests.end()) {
            editor.setStatus("No test message " + wanted);
            return true;
        }
        // An entry without a message can't be sent, as its button is off.
        if (preview.sendTest(static_cast<std::size_t>(found - tests.begin())))
            notePreview("sent " + found->name);
        return true;
    }
    if (step.starts_with("mod-preview-click:")) {
        const std::string argument = step.substr(18);
        char name[64] = {};
        float x = 0, y = 0;
        if (std::sscanf(argument.c_str(), "%63[^,],%f,%f", name, &x, &y) != 3)
            return true;
        if (!std::isfinite(x) || !std::isfinite(y) || x < 0 || x > kPreviewWidth || y < 0 || y > kPreviewHeight) {
            const std::size_t comma = argument.find(',');
            editor.setStatus("No point " + argument.substr(comma + 1) + " on the preview screen");
            return true;
        }
        previewClick(name, 1, {x, y});
        return true;
    }
    return false;
}

} // namespace qorsdl
