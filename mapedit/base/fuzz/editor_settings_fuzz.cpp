// Random text as the user's settings file: reading never fails, every field
// lands in its range, and the record written and read back is the same one
// (floats to the six digits the file keeps, then exactly). The bindings read
// go to a registry of a few commands, whose overrides read back the same.

#include "mapedit/base/command_registry.h"
#include "mapedit/base/editor_settings.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using qor::mapedit::Command;
using qor::mapedit::CommandRegistry;
using qor::mapedit::EditorSettings;

void check(bool condition) {
    if (!condition)
        std::abort();
}

bool within(int value, int low, int high) {
    return value >= low && value <= high;
}

bool within(float value, float low, float high) {
    return value >= low && value <= high;
}

void checkRanges(const EditorSettings& s) {
    check(s.recent.size() <= EditorSettings::maxRecent);
    check(within(s.uiScale, 0.5f, 3.0f));
    check(within(s.theme, 0, 2));
    check(within(s.layers.grid, 0, 2));
    check(within(s.layers.extents, 0, 2));
    check(within(s.layers.pendingView, 0, 2));
    check(within(s.regionShape, 0, 2));
    check(within(s.snap, 0, 3));
    check(within(s.snapCustom, 1.0f, 230.0f));
    check(within(s.autosaveMinutes, 0, 60));
    check(within(s.scriptFontScale, 0.5f, 3.0f));
    check(within(s.builtinSort, 0, 4));
    for (const auto& [name, priority] : s.builtinPriority)
        check(!name.empty() && priority != 1 && within(priority, 0, 3));
    for (const std::string& entry : s.alwaysEditor)
        check(!entry.empty());
}

bool closeTo(float a, float b) {
    return std::fabs(a - b) <= 1e-5f * std::fabs(a);
}

CommandRegistry fewCommands() {
    CommandRegistry registry;
    for (const char* id : {"file.save", "edit.undo", "edit.redo", "view.zoomIn", "a"}) {
        Command command;
        command.id = id;
        command.label = id;
        command.menu = "File";
        command.defaultChord = *qor::mapedit::parseChord("Ctrl+K");
        command.action = [] {};
        registry.add(std::move(command));
    }
    return registry;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    EditorSettings first;
    first.readText(text);
    checkRanges(first);

    const std::string written = first.text();
    EditorSettings second;
    second.readText(written);
    checkRanges(second);
    // Floats keep six significant digits in the file.
    check(closeTo(first.uiScale, second.uiScale));
    check(closeTo(first.snapCustom, second.snapCustom));
    check(closeTo(first.scriptFontScale, second.scriptFontScale));
    EditorSettings rounded = first;
    rounded.uiScale = second.uiScale;
    rounded.snapCustom = second.snapCustom;
    rounded.scriptFontScale = second.scriptFontScale;
    // Empty lines of the bindings are not written.
    rounded.bindings.clear();
    for (std::size_t start = 0; start < first.bindings.size();) {
        std::size_t end = first.bindings.find('\n', start);
        if (end == std::string::npos)
            end = first.bindings.size();
        if (end > start)
            rounded.bindings += first.bindings.substr(start, end - start) + "\n";
        start = end + 1;
    }
    check(second == rounded);
    check(second.text() == written);

    CommandRegistry registry = fewCommands();
    registry.loadOverrides(first.bindings);
    const std::string overrides = registry.overridesText();
    CommandRegistry again = fewCommands();
    again.loadOverrides(overrides);
    check(again.overridesText() == overrides);
    registry.conflicts();
    registry.search(first.recent.empty() ? std::string_view("sa as") : std::string_view(first.recent.front()));
    return 0;
}
