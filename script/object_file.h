#pragma once
// The compiled script object file ("SCRIPT03"), as the ScriptObject section of
// a map holds it: little-endian 32-bit numbers, tags of four bytes (the first
// of eight), strings as a 32-bit byte count and the bytes, nothing padded.
//
//   "SCRIPT03" "STRG" count { length bytes }...
//   "CODE" count { "FUNC" name-length name result-words argument-words
//                  "SYMB" symbol-count unused-word sizes...
//                  "DATA" code-bytes code-words... }...
//   "DONE"
//
// Function 0 does not store its symbol 0. A program with no strings and no
// functions is a file of no bytes.

#include "script/program.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qor::script {

// Reads an object file into a program with its function index built. Every
// count is checked against the bytes left before memory is set aside for it.
// Throws qor::FormatError (a std::runtime_error) with a text beginning
// "script: "; nothing partial survives.
Program readProgram(const std::uint8_t* data, std::size_t size);
inline Program readProgram(std::span<const std::uint8_t> bytes) {
    return readProgram(bytes.data(), bytes.size());
}

// The object file of any program; names and strings are written whole and
// counts as their low 32 bits. The annotation, symbolOffsets and localWords
// are not written.
std::vector<std::uint8_t> writeProgram(const Program& program);

} // namespace qor::script
