#pragma once
// The builtin reference the editor shows: one documented entry per builtin,
// read from the hand-written documentation text and the generated usage
// text. The reader never fails on content; what it finds wrong goes into a
// list of problems naming the file and the line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::script {

struct BuiltinParamDoc {
    std::string type;
    std::string name;
    std::string text;
};

struct BuiltinDoc {
    std::uint32_t id = 0;
    std::string name; // empty: the builtin has no entry
    std::string proto;
    std::string category;
    std::vector<std::string> related;
    std::string shortText;
    std::string description;
    std::vector<BuiltinParamDoc> params;
    std::string returns;
    std::string edge;
    std::string example;
    std::int32_t usageMaps = 0;
    std::int32_t usageCalls = 0;
    std::vector<std::string> usageTopMaps;
};

struct BuiltinReference {
    std::vector<BuiltinDoc> docs; // 211, by builtin id
    std::vector<std::string> problems;
    std::int32_t scripts = 0;
};

struct ParsedProto {
    std::string resultType;
    std::string name;
    std::vector<std::pair<std::string, std::string>> params;
    bool ok = false;
};

ParsedProto parseProto(std::string_view text);
std::string formatProto(std::string_view resultType, std::string_view name, const std::vector<std::string>& parts);
std::string protoTypesOnly(std::string_view text);
std::string compilerProto(unsigned index);

BuiltinReference readBuiltinReference(std::string_view docsText, std::string_view usageText);

// The reference read from the compiled-in texts, once, on first use; safe
// from any thread.
const BuiltinReference& builtinReference();
// None for an index of 211 or more, or a builtin without an entry.
const BuiltinDoc* builtinDoc(unsigned index);

} // namespace qor::script
