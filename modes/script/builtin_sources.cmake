# The built-in Luau sources, in the order of their table: package, path
# inside the package, file in the tree. A build step turns them into byte
# arrays (modes/script/embed_sources.cmake); the program reads none of them
# from disk.
set(_src ${CMAKE_CURRENT_SOURCE_DIR}/script/src)
set(QOR_BUILTIN_SOURCE_ROWS
  "mapgen|mapgen/util.luau|${_src}/mapgen/mapgen/util.luau"
  "mapgen|mapgen/biomes.luau|${_src}/mapgen/mapgen/biomes.luau"
  "mapgen|mapgen/layout.luau|${_src}/mapgen/mapgen/layout.luau"
  "mapgen|mapgen/features.luau|${_src}/mapgen/mapgen/features.luau"
  "mapgen|mapgen/floors.luau|${_src}/mapgen/mapgen/floors.luau"
  "mapgen|mapgen/arena.luau|${_src}/mapgen/mapgen/arena.luau"
  "defs|defs/server.d.luau|${CMAKE_CURRENT_SOURCE_DIR}/defs/server.d.luau"
  "defs|defs/ui.d.luau|${CMAKE_CURRENT_SOURCE_DIR}/defs/ui.d.luau")
foreach(_path IN ITEMS data main rules acts levels draws commands run words lobby told level)
  list(APPEND QOR_BUILTIN_SOURCE_ROWS "delve|server/${_path}.luau|${_src}/delve/server/${_path}.luau")
endforeach()
foreach(_path IN ITEMS data main rules pickups spawns levels run util shrines chat weapons fall lobby told arena params)
  list(APPEND QOR_BUILTIN_SOURCE_ROWS "tide|server/${_path}.luau|${_src}/tide/server/${_path}.luau")
endforeach()

set(_rows_file ${CMAKE_CURRENT_BINARY_DIR}/builtin_source_rows.txt)
set(_out ${CMAKE_CURRENT_BINARY_DIR}/builtin_source_rows.cpp)
list(JOIN QOR_BUILTIN_SOURCE_ROWS "\n" _rows_text)
file(WRITE ${_rows_file}.new "${_rows_text}\n")
file(COPY_FILE ${_rows_file}.new ${_rows_file} ONLY_IF_DIFFERENT)
set(_files "")
foreach(_row IN LISTS QOR_BUILTIN_SOURCE_ROWS)
  string(REPLACE "|" ";" _fields "${_row}")
  list(GET _fields 2 _file)
  list(APPEND _files ${_file})
endforeach()
add_custom_command(OUTPUT ${_out}
  COMMAND ${CMAKE_COMMAND} -DROWS=${_rows_file} -DOUT=${_out} -P ${CMAKE_CURRENT_SOURCE_DIR}/script/embed_sources.cmake
  DEPENDS ${_files} ${_rows_file} ${CMAKE_CURRENT_SOURCE_DIR}/script/embed_sources.cmake
  COMMENT "Embedding the built-in Luau sources")
target_sources(qor_modes PRIVATE ${_out})
# The tests hold every row equal to its file.
set(QOR_BUILTIN_SOURCE_ROWS_FILE ${_rows_file})
