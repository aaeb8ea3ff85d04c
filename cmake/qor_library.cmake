# qor_library(NAME DIR [LINK libs...] [EXCLUDE regex...]): a static library of
# every .cpp under DIR except its tests/ and fuzz/ folders (an interface library while the
# folder has no sources yet). Includes are rooted at the top of the tree
# ("qor/byte_reader.h").
function(qor_library name dir)
  cmake_parse_arguments(ARG "" "" "LINK;EXCLUDE" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY QOR_LIBRARIES ${name})
  # The filters see each path from the top of the tree ("/qorsdl/src/app/x.cpp"),
  # so a checkout inside a folder named like one of them ("/work/host/qor") still
  # finds its sources.
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${dir}/*.cpp)
  list(TRANSFORM sources PREPEND "/")
  list(FILTER sources EXCLUDE REGEX "/(tests|fuzz)/")
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  list(TRANSFORM sources PREPEND "${PROJECT_SOURCE_DIR}")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_compile_options(${name} PRIVATE ${QOR_LIBRARY_WARNINGS})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
  endif()
endfunction()

# qor_tests(NAME DIR LIBS...): one GoogleTest executable of DIR/*.cpp.
function(qor_tests name dir)
  if(NOT QOR_BUILD_TESTS)
    return()
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "SDL_VIDEO_DRIVER=offscreen;SDL_AUDIO_DRIVER=dummy")
endfunction()

# qor_xvfb_test(TARGET): ctest runs the test program TARGET on an X display of
# its own (scripts/xvfb-test: a fresh Xvfb for each run, the run's time
# bounded, and nothing of it left running to hold the output open). The
# script's limit comes first, with a message that names the program; ctest's
# own is the last resort.
function(qor_xvfb_test target)
  find_program(QOR_XVFB Xvfb REQUIRED)
  find_program(QOR_XAUTH xauth REQUIRED)
  add_test(NAME ${target}
    COMMAND "${PROJECT_SOURCE_DIR}/scripts/xvfb-test" --limit 120 --screen 1280x1024x24 $<TARGET_FILE:${target}>)
  set_tests_properties(${target} PROPERTIES ENVIRONMENT "SDL_VIDEO_DRIVER=x11;SDL_AUDIO_DRIVER=dummy"
                       TIMEOUT 150)
endfunction()

# qor_fuzzers(DIR LIBS...): one libFuzzer executable per DIR/*.cpp, each run by
# ctest for QOR_FUZZ_SECONDS (fuzz builds only). Every run starts from a fresh
# copy of the target's seed corpus, DIR/corpus/<target>/ (known-interesting
# inputs, kept in the tree), and the seed is fixed, so that a run that passed
# here takes the same path in CI.
function(qor_fuzzers dir)
  if(NOT QOR_FUZZ)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(source IN LISTS sources)
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE ${ARGN})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
    set(seeds ${dir}/corpus/${name})
    add_test(NAME ${name}
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
              sh -c "rm -rf '${corpus}' && mkdir -p '${corpus}' && { [ ! -d '${seeds}' ] || cp -R '${seeds}/.' '${corpus}/'; } && exec '$<TARGET_FILE:${name}>' -seed=1 -max_total_time=${QOR_FUZZ_SECONDS} -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 '${corpus}'")
  endforeach()
endfunction()
