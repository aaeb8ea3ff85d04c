#include "script/script_rebind.h"

#include "qor/core/format_error.h"
#include "qor/map/script_object.h"
#include "script/object_file.h"

#include <map>

namespace qor::script {

std::string objectLabel(const ScriptWorld& world, std::uint32_t id) {
    return std::string(world.objectTypeName(id)) + " " + std::to_string(id);
}

void remapDialogs(ScriptWorld& world, const Program& oldProgram, const Program& newProgram, ReloadReport& report) {
    for (std::uint32_t id : world.objectIds()) {
        std::optional<DialogFunctions> dialog = world.dialogFunctions(id);
        if (!dialog)
            continue;
        DialogFunctions updated = *dialog;
        for (std::int32_t* number : {&updated.start, &updated.end}) {
            if (*number < 0)
                continue;
            std::uint32_t old = static_cast<std::uint32_t>(*number);
            std::optional<std::uint32_t> mapped = oldProgram.mapFunction(newProgram, old);
            if (mapped) {
                if (*mapped != old) {
                    *number = static_cast<std::int32_t>(*mapped);
                    ++report.dialogsRemapped;
                }
                continue;
            }
            report.add(1,
                       objectLabel(world, id) + "'s dialog " + (number == &updated.start ? "start" : "end") +
                           " function " + oldProgram.functions[old].name + " was deleted: its dialog is cleared",
                       0);
            *number = -1;
            ++report.dialogsCleared;
        }
        if (!(updated == *dialog))
            world.setDialogFunctions(id, updated);
    }
}

void checkHandlers(const ScriptWorld& world, const Program& newProgram, ReloadReport& report) {
    struct HandlerCheck {
        std::int32_t count = 0;
        std::string firstLabel;
    };
    std::map<std::string, HandlerCheck, std::less<>> missing;
    auto note = [&](const ScriptHandler& h, const std::string& label) {
        if (h.name.empty() || newProgram.findFunction(h.name))
            return;
        HandlerCheck& check = missing[std::string(h.name)];
        if (check.count++ == 0)
            check.firstLabel = label;
    };
    for (std::uint32_t id : world.objectIds()) {
        std::string label = objectLabel(world, id);
        for (const ScriptHandler& h : world.objectHandlers(id))
            note(h, label);
    }
    for (std::size_t i = 0; i < world.polygonCount(); ++i) {
        std::string label = "polygon " + std::to_string(i + 1);
        for (const ScriptHandler& h : world.polygonHandlers(i))
            note(h, label);
    }
    for (const auto& [name, check] : missing) {
        report.handlersMissing += check.count;
        std::string text = "the handler function " + name + " (named by " + check.firstLabel;
        if (check.count >= 2)
            text += " and " + std::to_string(check.count - 1) + " more";
        text += ") isn't in the script: those calls are skipped";
        report.add(1, std::move(text), 0);
    }
}

void refreshScriptObjectSection(ScriptWorld& world, ReloadReport& report) {
    world.compiledScript() = writeProgram(world.program());
    for (qor::map::MapFile::Section& section : world.mapSections()) {
        if (section.name != "ScriptObject")
            continue;
        try {
            qor::map::ScriptObject script = qor::map::readScriptObject(section.data);
            script.bytes = world.compiledScript();
            section.data = qor::map::writeScriptObject(script);
        } catch (const qor::FormatError& e) {
            report.add(1,
                       std::string("the map's ScriptObject section can't be read, so it keeps the old script (") +
                           e.what() + ")",
                       0);
        }
        return;
    }
}

} // namespace qor::script
