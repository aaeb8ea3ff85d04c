# Third-party code: Debian packages, and SDL3 / Dear ImGui / LuaJIT from the
# cache folder that scripts/setup fills (see scripts/deps-env).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json 3 REQUIRED)

# LuaJIT as scripts/setup builds it (static, Lua 5.2 compatibility, fixed hash
# seed, no FFI); Debian's shared libluajit2 only when that build is missing.
set(QOR_LUAJIT_PREFIX "$ENV{QOR_LUAJIT_PREFIX}" CACHE PATH "LuaJIT built by scripts/setup")
if(EXISTS "${QOR_LUAJIT_PREFIX}/lib/libluajit-5.1.a")
  add_library(PkgConfig::LUAJIT STATIC IMPORTED GLOBAL)
  set_target_properties(PkgConfig::LUAJIT PROPERTIES
    IMPORTED_LOCATION "${QOR_LUAJIT_PREFIX}/lib/libluajit-5.1.a"
    INTERFACE_INCLUDE_DIRECTORIES "${QOR_LUAJIT_PREFIX}/include/luajit-2.1"
    INTERFACE_LINK_LIBRARIES "m;dl")
else()
  message(WARNING "LuaJIT from scripts/setup not found at '${QOR_LUAJIT_PREFIX}': "
                  "using Debian's libluajit2 (pairs order varies between runs)")
  pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
endif()
pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)
find_path(MINIUPNPC_INCLUDE_DIR miniupnpc/miniupnpc.h REQUIRED)
find_library(MINIUPNPC_LIBRARY miniupnpc REQUIRED)
# Named as the layer table names it (headers under "miniupnpc/").
add_library(miniupnpc UNKNOWN IMPORTED)
set_target_properties(miniupnpc PROPERTIES IMPORTED_LOCATION "${MINIUPNPC_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${MINIUPNPC_INCLUDE_DIR}")

add_library(qor_stb INTERFACE)
target_include_directories(qor_stb SYSTEM INTERFACE ${STB_INCLUDE_DIR})

if(QOR_BUILD_TESTS)
  find_package(GTest REQUIRED)
  # LAME makes the MP3 fixtures of the sound tests.
  find_path(MP3LAME_INCLUDE_DIR lame/lame.h REQUIRED)
  find_library(MP3LAME_LIBRARY mp3lame REQUIRED)
endif()
if(QOR_BUILD_BENCH)
  find_package(benchmark REQUIRED)
  # PUC Lua 5.4, the speed reference of the map-script machine's benchmark
  # (Debian's liblua5.4-dev, which scripts/setup installs).
  pkg_check_modules(LUA54 REQUIRED IMPORTED_TARGET lua5.4)
endif()

# The front end's drawing floor builds in the fuzz build too (on SDL's
# software renderer): SDL3, FreeType and the built-in font come first.
find_package(SDL3 3.2 REQUIRED CONFIG)
find_package(Freetype 2.12 REQUIRED)
# The built-in font, compiled into the program (scripts/setup takes it out of
# Debian's fonts-noto-extra into the cache).
set(QOR_FONT_FILE "$ENV{QOR_FONT_FILE}" CACHE FILEPATH "The built-in font (Noto Sans SemiBold)")
if(NOT EXISTS "${QOR_FONT_FILE}")
  message(FATAL_ERROR "the built-in font not found at '${QOR_FONT_FILE}': run scripts/setup")
endif()

# Dear ImGui with its SDL3 and SDL renderer backends (fuzz builds too: the
# application links the map editor), compiled from the unpacked
# source package.
set(QOR_IMGUI_DIR "$ENV{QOR_IMGUI_DIR}" CACHE PATH "Unpacked Dear ImGui sources")
if(NOT EXISTS "${QOR_IMGUI_DIR}/imgui.cpp")
  message(FATAL_ERROR "Dear ImGui not found at '${QOR_IMGUI_DIR}': run scripts/setup")
endif()
add_library(qor_imgui STATIC
  ${QOR_IMGUI_DIR}/imgui.cpp
  ${QOR_IMGUI_DIR}/imgui_draw.cpp
  ${QOR_IMGUI_DIR}/imgui_tables.cpp
  ${QOR_IMGUI_DIR}/imgui_widgets.cpp
  ${QOR_IMGUI_DIR}/imgui_demo.cpp
  ${QOR_IMGUI_DIR}/backends/imgui_impl_sdl3.cpp
  ${QOR_IMGUI_DIR}/backends/imgui_impl_sdlrenderer3.cpp)
target_include_directories(qor_imgui SYSTEM PUBLIC ${QOR_IMGUI_DIR} ${QOR_IMGUI_DIR}/backends)
target_link_libraries(qor_imgui PUBLIC SDL3::SDL3)
target_compile_options(qor_imgui PRIVATE -w)
