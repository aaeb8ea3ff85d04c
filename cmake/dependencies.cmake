# Third-party code: Debian packages, and SDL3 / Dear ImGui from the cache folder
# that scripts/setup fills (see scripts/deps-env).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)
find_path(MINIUPNPC_INCLUDE_DIR miniupnpc/miniupnpc.h REQUIRED)
find_library(MINIUPNPC_LIBRARY miniupnpc REQUIRED)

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
endif()

if(QOR_FUZZ)
  return()
endif()

find_package(SDL3 3.2 REQUIRED CONFIG)

# Dear ImGui with its SDL3 and SDL renderer backends, compiled from the unpacked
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
