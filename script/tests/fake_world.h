#pragma once
// A world for script tests: objects with handlers and dialogs, polygons, the
// program, its bytes and the map's sections, and a record of the builtin and
// mode calls the script host makes.

#include "script/script_host.h"
#include "script/script_world.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qor::script::test {

struct FakeObject {
    std::string typeName;
    std::uint32_t handle = 0;
    std::vector<ScriptHandler> handlers;
    std::optional<DialogFunctions> dialog;
};

class FakeWorld : public ScriptWorld {
public:
    std::string name = "Test";
    std::uint32_t worldFlags = 0;
    std::map<std::uint32_t, FakeObject> objects;
    std::vector<std::array<ScriptHandler, 2>> polygons;
    std::unique_ptr<ScriptHost> host;
    Program currentProgram;
    std::vector<std::uint8_t> bytes;
    std::vector<qor::map::MapFile::Section> sections;

    std::vector<unsigned> builtinCalls;
    std::function<std::optional<int>(ScriptHost&, unsigned, Vm&)> onModeBuiltin;
    std::function<int(ScriptHost&, unsigned, Vm&)> onBuiltin;
    std::vector<std::string> modeHandlerCalls;

    // A handler whose name text lives as long as the world.
    ScriptHandler handler(std::string_view function, std::uint32_t flags = 0, std::uint8_t mode = 0) {
        return ScriptHandler{flags, mode, *names_.emplace(function).first};
    }

    // Puts `program` in place and makes a host for it.
    ScriptHost& load(Program program, std::uint32_t nextTimerId = 1) {
        currentProgram = std::move(program);
        host = std::make_unique<ScriptHost>(*this, currentProgram, 5489u);
        host->nextTimerId = nextTimerId;
        return *host;
    }

    std::optional<int> modeBuiltin(ScriptHost& h, unsigned id, Vm& vm) override {
        return onModeBuiltin ? onModeBuiltin(h, id, vm) : std::nullopt;
    }
    std::optional<int> modeHandler(ScriptHost&, std::string_view handlerName, std::uint32_t, std::uint32_t) override {
        modeHandlerCalls.emplace_back(handlerName);
        return 7;
    }
    int gameBuiltin(ScriptHost& h, unsigned id, Vm& vm) override {
        builtinCalls.push_back(id);
        return onBuiltin ? onBuiltin(h, id, vm) : ScriptWorld::gameBuiltin(h, id, vm);
    }
    std::string_view mapName() const override { return name; }
    std::uint32_t flags() const override { return worldFlags; }
    std::uint32_t objectHandle(std::uint32_t id) const override {
        auto it = objects.find(id);
        return it == objects.end() ? 0 : it->second.handle;
    }
    std::uint32_t objectByHandle(std::uint32_t handle) const override {
        for (const auto& [id, o] : objects)
            if (o.handle == handle)
                return id;
        return 0;
    }
    std::vector<std::uint32_t> objectIds() const override {
        std::vector<std::uint32_t> ids;
        for (const auto& entry : objects)
            ids.push_back(entry.first);
        return ids;
    }
    std::string_view objectTypeName(std::uint32_t id) const override { return objects.at(id).typeName; }
    std::vector<ScriptHandler> objectHandlers(std::uint32_t id) const override { return objects.at(id).handlers; }
    std::optional<DialogFunctions> dialogFunctions(std::uint32_t id) const override { return objects.at(id).dialog; }
    void setDialogFunctions(std::uint32_t id, DialogFunctions dialog) override { objects.at(id).dialog = dialog; }
    std::size_t polygonCount() const override { return polygons.size(); }
    std::array<ScriptHandler, 2> polygonHandlers(std::size_t polygon) const override { return polygons.at(polygon); }
    ScriptHost* scriptHost() override { return host.get(); }
    Program& program() override { return currentProgram; }
    std::vector<std::uint8_t>& compiledScript() override { return bytes; }
    std::vector<qor::map::MapFile::Section>& mapSections() override { return sections; }

private:
    std::set<std::string, std::less<>> names_;
};

} // namespace qor::script::test
