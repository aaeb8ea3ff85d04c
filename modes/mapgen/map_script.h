// A generated map's script, recorded word by word by the generator and
// assembled into the compiled form the map-script host runs: the two GLOBAL
// functions first, then the recorded functions, their labels and the
// functions they name resolved once everything is recorded.
#pragma once

#include "script/program.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::mapgen {

class MapScript;

// One function being recorded. Every operation appends to its code and
// returns the function, so calls chain.
class ScriptFn {
public:
    explicit ScriptFn(MapScript& script) : script_(script) {}
    ScriptFn(const ScriptFn&) = delete;
    ScriptFn& operator=(const ScriptFn&) = delete;

    ScriptFn& pushInt(std::int32_t n);
    ScriptFn& pushString(std::string_view s);
    ScriptFn& pushFunction(std::string_view name);
    ScriptFn& object(std::string_view name);
    // Throws std::runtime_error "script: no builtin <name>".
    ScriptFn& call(std::string_view name);
    ScriptFn& callScript(std::string_view name);
    ScriptFn& emit(std::uint32_t word);
    ScriptFn& loadGlobal(std::int32_t g);
    ScriptFn& setGlobal(std::int32_t g, std::int32_t v);
    ScriptFn& storeGlobal(std::int32_t g);
    ScriptFn& endStore();
    ScriptFn& loadLocal(std::int32_t n);
    // Throws std::runtime_error "script: label <name> twice".
    ScriptFn& label(std::string_view name);
    ScriptFn& jumpIf(std::string_view name);

    const std::vector<std::uint32_t>& code() const { return code_; }
    const std::map<std::string, std::uint32_t, std::less<>>& labels() const { return labels_; }
    const std::vector<std::pair<std::uint32_t, std::string>>& jumpPatches() const { return jumps_; }
    const std::vector<std::pair<std::uint32_t, std::string>>& functionPatches() const { return calls_; }

private:
    void word(std::uint32_t w);
    void patch(std::vector<std::pair<std::uint32_t, std::string>>& patches, std::string_view name);

    MapScript& script_;
    std::vector<std::uint32_t> code_;
    std::map<std::string, std::uint32_t, std::less<>> labels_;
    std::vector<std::pair<std::uint32_t, std::string>> jumps_;
    std::vector<std::pair<std::uint32_t, std::string>> calls_;
};

class MapScript {
public:
    struct Entry {
        std::string name;
        std::uint32_t arguments = 0;
        std::uint32_t variables = 0;
        std::unique_ptr<ScriptFn> fn;
    };

    MapScript() = default;
    MapScript(const MapScript&) = delete;
    MapScript& operator=(const MapScript&) = delete;

    // The global's number (4 and up), added when new.
    std::int32_t global(std::string_view name);
    // The string's number, added when new.
    std::uint32_t string(std::string_view text);
    void setGlobalAtLoad(std::int32_t global, std::int32_t value);
    bool has(std::string_view name) const;
    // The function of that name, recorded when new (the counts given again
    // are ignored). Throws std::runtime_error for a name of 0 or more than
    // 1023 bytes, "GLOBAL", or more variables than a function may have.
    ScriptFn& fn(std::string_view name, std::uint32_t arguments, std::uint32_t locals);

    const std::vector<Entry>& entries() const { return entries_; }
    const std::vector<std::string>& globals() const { return globals_; }
    const std::vector<std::pair<std::int32_t, std::int32_t>>& setAtLoad() const { return setAtLoad_; }
    const std::vector<std::string>& strings() const { return strings_; }
    // Whether the map carries a compiled script at all.
    bool holdsCode() const { return !entries_.empty() || !globals_.empty(); }

    // The bytes the script and its functions have grown by, counted against
    // the generator's memory guard.
    std::uint64_t grownBytes() const { return grown_; }
    void grow(std::uint64_t bytes) { grown_ += bytes; }

private:
    std::vector<Entry> entries_;
    std::vector<std::string> globals_;
    std::vector<std::pair<std::int32_t, std::int32_t>> setAtLoad_;
    std::vector<std::string> strings_;
    std::map<std::string, std::uint32_t, std::less<>> stringIndex_;
    std::map<std::string, std::int32_t, std::less<>> globalIndex_;
    std::uint64_t grown_ = 0;
};

// The stock builtin's number; std::runtime_error "script: no builtin <name>".
std::uint32_t builtinNumber(std::string_view name);
// The stock opcode's number, or -1 when no opcode has that name.
std::int64_t opcodeNumber(std::string_view name);

// The compiled program; std::runtime_error ("script: ...") for a jump to a
// missing label, a call of a missing function, or a function the verifier
// refuses.
script::Program assembleScript(const MapScript& script);

} // namespace qor::mapgen
