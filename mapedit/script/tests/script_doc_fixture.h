#pragma once

// Small documents for the script integration's tests: objects of any record
// kind with their handlers, polygons with theirs.

#include "mapedit/document/map_document.h"
#include "script/compile.h"
#include "script/object_file.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::mapedit::scripttest {

inline map::ScriptHandler calls(std::string function) {
    map::ScriptHandler h;
    h.name = std::move(function);
    return h;
}

// An object of the type and kind record, without header details.
inline DocObject object(std::string type, std::uint32_t extent, map::XferRecord record, std::uint16_t version = 60) {
    DocObject o;
    o.typeName = std::move(type);
    o.header.extent = extent;
    o.header.detailsFlag = 0;
    o.header.details.reset();
    o.recordVersion = version;
    o.xfer = std::move(record);
    return o;
}

// The same with header details carrying a script name.
inline DocObject named(std::string type, std::uint32_t extent, std::string scriptName) {
    DocObject o = object(std::move(type), extent, map::xfer::Default{});
    o.header.detailsFlag = 1;
    o.header.details.emplace();
    o.header.details->scriptName = std::move(scriptName);
    return o;
}

inline map::xfer::Trigger trigger(std::string pressed, std::string released = {}, std::string collided = {}) {
    map::xfer::Trigger t;
    t.onPressed = calls(std::move(pressed));
    t.onReleased = calls(std::move(released));
    t.onCollided = calls(std::move(collided));
    return t;
}

inline map::xfer::Hole hole(std::string stepped) {
    map::xfer::Hole h;
    h.onStepped = calls(std::move(stepped));
    return h;
}

inline Polygon polygon(std::string name, std::string enter, std::string leave = {}) {
    Polygon p;
    p.name = std::move(name);
    p.playerEnter = calls(std::move(enter));
    p.monsterEnter = calls(std::move(leave));
    return p;
}

// The compiled bytes of source that must compile.
inline std::vector<std::uint8_t> compiled(std::string_view source, bool objectVariables = false) {
    script::CompileOptions options;
    options.allowObjectVariables = objectVariables;
    const script::CompileResult result = script::compile(source, options);
    EXPECT_TRUE(result.program) << (result.problems.empty() ? "" : result.problems[0].message);
    return result.program ? script::writeProgram(*result.program) : std::vector<std::uint8_t>{};
}

} // namespace qor::mapedit::scripttest
