# The layers of the tree: each library, the folder it is built from, and the
# libraries it may link and include. This table is the one place that says so;
# the configure step checks every library against it (qor_check_layers) and
# stops with a message naming the library, the file and the line that reach a
# library not allowed here.
#
# Rules it encodes: formats and tables (qor/*) never reach server/, client/,
# SDL or Dear ImGui; server/ never reaches SDL; testdata/ builds fixtures with
# the writers of the layers it serves and nothing above them.
#
# qor_layer(LIB DIR dir ALLOWS libs...). External libraries are named as they
# are linked (fmt::fmt, SDL3::SDL3, PkgConfig::LUAJIT, ...).

set(QOR_LAYER_LIBS "")
macro(qor_layer lib)
  cmake_parse_arguments(_QL "" "DIR" "ALLOWS" ${ARGN})
  list(APPEND QOR_LAYER_LIBS ${lib})
  set(QOR_LAYER_DIR_${lib} "${_QL_DIR}")
  set(QOR_LAYER_ALLOWS_${lib} "${_QL_ALLOWS}")
endmacro()

# Byte I/O, files, errors, rounding: the floor every other library stands on.
qor_layer(qor_core          DIR qor/core     ALLOWS fmt::fmt Threads::Threads)
qor_layer(qor_crypto        DIR qor/crypto   ALLOWS qor_core)
qor_layer(qor_archive       DIR qor/archive  ALLOWS qor_core)
qor_layer(qor_compress      DIR qor/compress ALLOWS qor_core)
qor_layer(qor_json          DIR qor/json     ALLOWS qor_core)
qor_layer(qor_config        DIR qor/config   ALLOWS qor_core)
qor_layer(qor_audio         DIR qor/audio    ALLOWS qor_core qor_things fmt::fmt PkgConfig::MPG123)
qor_layer(qor_script_tables DIR qor/script   ALLOWS qor_core)
qor_layer(qor_things        DIR qor/things   ALLOWS qor_core qor_crypto)
qor_layer(qor_strings       DIR qor/strings  ALLOWS qor_core qor_crypto)
qor_layer(qor_tables        DIR qor/tables   ALLOWS qor_core qor_crypto qor_things qor_audio)
qor_layer(qor_map           DIR qor/map      ALLOWS qor_core qor_crypto qor_compress qor_things)
# Content packs sit above the tables they patch.
qor_layer(qor_content       DIR qor/content  ALLOWS qor_core qor_things qor_tables qor_strings)

# Media.
qor_layer(qor_video         DIR qor/video    ALLOWS qor_core qor_compress qor_audio PkgConfig::ZSTD)
# The game protocol's transport and messages.
qor_layer(qor_net           DIR qor/net      ALLOWS qor_core qor_crypto Threads::Threads miniupnpc)

# The map-script language: compiled form, compiler, interpreter.
qor_layer(qor_script        DIR script       ALLOWS qor_core qor_script_tables qor_json qor_map qor_things
                                                    qor_net qor_audio qor_strings)
# Our Luau on LuaJIT.
qor_layer(qor_luau          DIR luau         ALLOWS qor_core fmt::fmt PkgConfig::LUAJIT)
# Game modes and the script runtime on the Luau layer.
qor_layer(qor_modes         DIR modes        ALLOWS qor_core qor_luau fmt::fmt PkgConfig::LUAJIT)

# The host's world: objects, items, monsters, spells, combat. No SDL.
qor_layer(qor_server        DIR server       ALLOWS qor_core qor_crypto qor_things qor_tables qor_strings
                                                    qor_audio qor_map qor_script_tables qor_net qor_script)

# The protocol client and its world replica: no SDL.
qor_layer(qor_client        DIR client       ALLOWS qor_core qor_crypto qor_net qor_map qor_compress qor_things
                                                    qor_strings fmt::fmt)

# Tools and fixtures.
qor_layer(qorcontent_lib    DIR qorcontent   ALLOWS qor_core qor_crypto qor_things)
qor_layer(qor_testdata      DIR testdata     ALLOWS qor_core qor_crypto qor_things qorcontent_lib qor_compress qor_video qor_map)

# The editor's document and session formats: no SDL, no Dear ImGui.
qor_layer(qor_mapedit       DIR qorsdl/src/editor ALLOWS qor_core qor_json)
# The SDL front end.
qor_layer(qorsdl            DIR qorsdl/src   ALLOWS SDL3::SDL3 qor_imgui fmt::fmt qor_core qor_config qor_things
                                                    qor_audio)

# Includes of third-party headers and the link they need: a library may
# include these only where its row allows the link.
set(QOR_LAYER_EXTERNAL_HEADERS
  "^SDL3/=SDL3::SDL3"
  "^imgui=qor_imgui"
  "^lua[a-z]*\\.h=PkgConfig::LUAJIT"
  "^lauxlib\\.h=PkgConfig::LUAJIT"
  "^zstd\\.h=PkgConfig::ZSTD"
  "^mpg123\\.h=PkgConfig::MPG123"
  "^miniupnpc/=miniupnpc")

# qor_layer_owner(PATH OUT): the library whose folder holds PATH (relative to
# the top of the tree), the longest folder that matches; empty when none does.
function(qor_layer_owner path out)
  set(best "")
  set(best_len 0)
  foreach(lib IN LISTS QOR_LAYER_LIBS)
    set(dir "${QOR_LAYER_DIR_${lib}}/")
    string(LENGTH "${dir}" len)
    string(SUBSTRING "${path}" 0 ${len} head)
    if(head STREQUAL dir AND len GREATER best_len)
      set(best ${lib})
      set(best_len ${len})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# qor_layer_violations(LIB LINKS INCLUDES OUT): the messages for every link
# in LINKS and every include in INCLUDES ("file:line:header" items) that the
# table does not allow LIB. Pure over its arguments, so the script mode test
# can drive it.
function(qor_layer_violations lib links includes out)
  set(found "")
  if(NOT DEFINED QOR_LAYER_DIR_${lib})
    list(APPEND found "layers: library ${lib}: cmake/layers.cmake has no row for it")
    set(${out} "${found}" PARENT_SCOPE)
    return()
  endif()
  set(allowed ${QOR_LAYER_ALLOWS_${lib}})
  foreach(link IN LISTS links)
    if(link MATCHES "^\\$<" OR link STREQUAL lib)
      continue()
    endif()
    if(NOT link IN_LIST allowed)
      list(APPEND found "layers: ${lib} links ${link}, which cmake/layers.cmake does not allow it")
    endif()
  endforeach()
  foreach(item IN LISTS includes)
    string(REGEX MATCH "^([^:]*):([0-9]*):(.*)$" _ "${item}")
    set(file "${CMAKE_MATCH_1}")
    set(line "${CMAKE_MATCH_2}")
    set(header "${CMAKE_MATCH_3}")
    set(needs "")
    foreach(rule IN LISTS QOR_LAYER_EXTERNAL_HEADERS)
      string(REGEX MATCH "^(.*)=(.*)$" _ "${rule}")
      set(pattern "${CMAKE_MATCH_1}")
      set(target "${CMAKE_MATCH_2}")
      if(header MATCHES "${pattern}")
        set(needs "${target}")
        break()
      endif()
    endforeach()
    if(NOT needs)
      qor_layer_owner("${header}" needs)
    endif()
    if(needs AND NOT needs STREQUAL lib AND NOT needs IN_LIST allowed)
      list(APPEND found "layers: ${file}:${line} includes ${header} of ${needs}, which cmake/layers.cmake does not allow ${lib}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# qor_layer_includes(LIB ROOT OUT): every #include of the library's own files
# (its folder, less tests/, fuzz/ and folders of other libraries) as
# "file:line:header" items.
function(qor_layer_includes lib root out)
  set(dir "${QOR_LAYER_DIR_${lib}}")
  file(GLOB_RECURSE files RELATIVE "${root}" "${root}/${dir}/*.h" "${root}/${dir}/*.cpp"
       "${root}/${dir}/*.inc" "${root}/${dir}/*.def")
  set(items "")
  foreach(file IN LISTS files)
    if(file MATCHES "/(tests|fuzz)/")
      continue()
    endif()
    qor_layer_owner("${file}" owner)
    if(NOT owner STREQUAL lib)
      continue()
    endif()
    file(STRINGS "${root}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    if(NOT lines)
      continue()
    endif()
    # file(STRINGS) gives no line numbers: count the line breaks before each.
    file(READ "${root}/${file}" text)
    foreach(line IN LISTS lines)
      string(REGEX MATCH "[<\"]([^>\"]+)[>\"]" _ "${line}")
      set(header "${CMAKE_MATCH_1}")
      string(FIND "${text}" "${line}" at)
      string(SUBSTRING "${text}" 0 ${at} before)
      string(REGEX MATCHALL "\n" breaks "${before}")
      list(LENGTH breaks number)
      math(EXPR number "${number} + 1")
      list(APPEND items "${file}:${number}:${header}")
    endforeach()
  endforeach()
  set(${out} "${items}" PARENT_SCOPE)
endfunction()

# qor_check_layers(): checks every library of the table that this build has.
function(qor_check_layers)
  set(all "")
  get_property(built GLOBAL PROPERTY QOR_LIBRARIES)
  foreach(lib IN LISTS built)
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${lib} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${lib} LINK_LIBRARIES)
    endif()
    if(NOT links)
      set(links "")
    endif()
    qor_layer_includes(${lib} "${PROJECT_SOURCE_DIR}" includes)
    qor_layer_violations(${lib} "${links}" "${includes}" found)
    list(APPEND all ${found})
  endforeach()
  if(all)
    list(JOIN all "\n" text)
    message(FATAL_ERROR "${text}")
  endif()
endfunction()
