# cmake -DROWS=<rows file> -DOUT=<cpp> -P embed_sources.cmake: writes the
# table of built-in Luau sources as byte arrays, one row per line of ROWS
# ("package|path|file"), in that order.
file(STRINGS ${ROWS} rows)
set(arrays "")
set(table "")
set(index 0)
foreach(row IN LISTS rows)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 package)
  list(GET fields 1 path)
  list(GET fields 2 file)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "const char kText${index}[] = {${bytes}0};\n")
  string(APPEND table "    {\"${package}\", \"${path}\", std::string_view(kText${index}, ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUT}
"// Written by the build from the built-in Luau sources; do not edit.
#include \"modes/script/builtin_sources.h\"

namespace qor::modes::detail {

namespace {

${arrays}
const BuiltinSource kRows[] = {
${table}};

} // namespace

std::span<const BuiltinSource> builtinSourceRows() {
    return kRows;
}

} // namespace qor::modes::detail
")
