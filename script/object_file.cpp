#include "script/object_file.h"

#include "qor/core/byte_writer.h"
#include "qor/core/endian.h"
#include "qor/core/format_error.h"
#include "script/script_reader.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace qor::script {

namespace {

constexpr std::string_view kFileTag = "SCRIPT03";
constexpr std::string_view kStringsTag = "STRG";
constexpr std::string_view kCodeTag = "CODE";
constexpr std::string_view kFunctionTag = "FUNC";
constexpr std::string_view kSymbolsTag = "SYMB";
constexpr std::string_view kDataTag = "DATA";
constexpr std::string_view kDoneTag = "DONE";

constexpr std::size_t kMaxNameBytes = 1023;

// A number as the C library's strtol reads it, truncated to 32 bits.
std::int32_t annotationNumber(const std::string& piece) {
    long value = std::strtol(piece.c_str(), nullptr, 10);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned long>(value)));
}

// A name with '%' pieces, as in "Move%Spot%120%-4", carries a text and two
// numbers for the builtins the function calls. Empty pieces are dropped.
std::optional<NameAnnotation> annotationOf(const std::string& name) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('%', start);
        if (end == std::string::npos)
            end = name.size();
        if (end > start)
            pieces.emplace_back(name, start, end - start);
        start = end + 1;
    }
    if (pieces.empty() || pieces[0] == name)
        return std::nullopt;
    NameAnnotation a;
    a.text = "%" + (pieces.size() > 1 ? pieces[1] : std::string("(null)"));
    if (pieces.size() > 2)
        a.first = annotationNumber(pieces[2]);
    if (pieces.size() > 3)
        a.second = annotationNumber(pieces[3]);
    return a;
}

void readFunction(ScriptReader& r, std::size_t index, std::uint64_t& allLocalWords, ScriptFunction& f) {
    r.expectTag(kFunctionTag);
    std::uint32_t nameLength = r.readU32();
    f.name = r.readBytes(nameLength);
    if (f.name.size() > kMaxNameBytes)
        throw FormatError("script: a function's name is over 1023 bytes");
    f.annotation = annotationOf(f.name);
    f.resultWords = r.readU32();
    f.argumentWords = r.readU32();

    r.expectTag(kSymbolsTag);
    std::uint32_t stored = r.readU32();
    f.unusedWord = r.readU32();
    r.checkCount(stored);
    std::size_t first = index == 0 ? 1 : 0; // function 0 does not store its symbol 0
    std::size_t count = static_cast<std::size_t>(stored) + first;
    f.symbolSizes.assign(count, 0);
    f.symbolOffsets.assign(count, 0);
    // 64-bit sums: 32 bits would wrap and let any size through.
    std::uint64_t sum = 0;
    for (std::size_t j = first; j < count; ++j) {
        std::uint32_t size = r.readU32();
        f.symbolSizes[j] = size;
        f.symbolOffsets[j] = static_cast<std::uint32_t>(sum);
        if (sum + size > kMaxLocalWords)
            throw FormatError("script: function " + std::to_string(index) + "'s locals are too big");
        sum += size;
    }
    f.localWords = static_cast<std::uint32_t>(sum);
    // The interpreter sets every function's variable area aside when it binds
    // the script, so the areas are bounded together as well as one by one.
    allLocalWords += sum;
    if (allLocalWords > kMaxLocalWords)
        throw FormatError("script: the functions' locals are too big together");

    r.expectTag(kDataTag);
    std::uint32_t codeBytes = r.readU32();
    if (r.remaining() < codeBytes)
        r.truncatedAt(r.position);
    const std::uint8_t* p = r.data + r.position;
    std::size_t words = (static_cast<std::size_t>(codeBytes) + 3) / 4;
    f.code.resize(words);
    std::size_t whole = codeBytes / 4;
    for (std::size_t w = 0; w < whole; ++w, p += 4)
        f.code[w] = loadLe32(p);
    if (whole < words) { // the last word's missing high bytes are zero
        std::uint32_t last = 0;
        for (std::size_t b = 0; b < codeBytes % 4; ++b)
            last |= static_cast<std::uint32_t>(p[b]) << (8 * b);
        f.code[whole] = last;
    }
    r.position += codeBytes;
}

void putText(ByteWriter& w, std::string_view text) {
    w.putU32(static_cast<std::uint32_t>(text.size()));
    w.putBytes(text.data(), text.size());
}

void putTag(ByteWriter& w, std::string_view tag) {
    w.putBytes(tag.data(), tag.size());
}

} // namespace

Program readProgram(const std::uint8_t* data, std::size_t size) {
    Program program;
    if (size == 0)
        return program;
    ScriptReader r{data, size, 0};
    r.expectTag(kFileTag);
    r.expectTag(kStringsTag);
    std::uint32_t stringCount = r.readU32();
    r.checkCount(stringCount);
    program.strings.reserve(stringCount);
    for (std::uint32_t i = 0; i < stringCount; ++i) {
        std::uint32_t length = r.readU32();
        program.strings.push_back(r.readBytes(length));
    }

    r.expectTag(kCodeTag);
    // Not checked against the bytes left: functions are appended one by one,
    // each reading at least its tags, so a count past the end runs out of bytes.
    std::uint32_t functionCount = r.readU32();
    std::uint64_t allLocalWords = 0;
    for (std::uint32_t i = 0; i < functionCount; ++i) {
        ScriptFunction f;
        readFunction(r, i, allLocalWords, f);
        program.functions.push_back(std::move(f));
    }
    r.expectTag(kDoneTag);
    program.rebuildFunctionIndex();
    return program;
}

std::vector<std::uint8_t> writeProgram(const Program& program) {
    ByteWriter w;
    if (program.strings.empty() && program.functions.empty())
        return std::move(w.bytes);
    putTag(w, kFileTag);
    putTag(w, kStringsTag);
    w.putU32(static_cast<std::uint32_t>(program.strings.size()));
    for (const std::string& s : program.strings)
        putText(w, s);

    putTag(w, kCodeTag);
    w.putU32(static_cast<std::uint32_t>(program.functions.size()));
    for (std::size_t i = 0; i < program.functions.size(); ++i) {
        const ScriptFunction& f = program.functions[i];
        putTag(w, kFunctionTag);
        putText(w, f.name);
        w.putU32(f.resultWords);
        w.putU32(f.argumentWords);
        putTag(w, kSymbolsTag);
        std::size_t first = (i == 0 && !f.symbolSizes.empty()) ? 1 : 0;
        w.putU32(static_cast<std::uint32_t>(f.symbolSizes.size() - first));
        w.putU32(f.unusedWord);
        w.putU32s(f.symbolSizes.data() + first, f.symbolSizes.size() - first);
        putTag(w, kDataTag);
        w.putU32(static_cast<std::uint32_t>(f.code.size() * 4));
        w.putU32s(f.code.data(), f.code.size());
    }
    putTag(w, kDoneTag);
    return std::move(w.bytes);
}

} // namespace qor::script
