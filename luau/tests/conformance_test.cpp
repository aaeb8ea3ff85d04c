// Runs each script of the conformance corpus through the compile entry point
// and a plain LuaJIT state; every script asserts its own results.
#include "luau/compile.h"
#include "luau/lowering_helpers.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs lowered code; returns the error text, empty on success.
std::string run(const std::string& chunk, const std::string& name) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    qor::luau::openLoweringHelpers(L);
    std::string error;
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), ("=" + name).c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
        error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(error object is not a string)";
    lua_close(L);
    return error;
}

std::vector<std::filesystem::path> corpus() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(QOR_LUAU_CONFORMANCE_DIR))
        if (entry.path().extension() == ".luau")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(LuauConformance, EveryScriptRunsGreenThroughLuaJit) {
    auto files = corpus();
    ASSERT_GE(files.size(), 10u);
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        std::string name = path.stem().string();
        auto result = qor::luau::compile(readFile(path));
        ASSERT_TRUE(result.ok()) << result.errorText(name);
        std::string error = run(result.chunk, name);
        EXPECT_EQ(error, "") << "lowered:\n" << result.chunk;
    }
}

} // namespace
