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
# The walking and sight map that bots and the protocol client plan on.
qor_layer(qor_nav           DIR qor/nav      ALLOWS qor_core qor_map qor_things)
# Character files and save folders: their items are map object records.
qor_layer(qor_player        DIR qor/player   ALLOWS qor_core qor_crypto qor_things qor_map qor_strings)
# Content packs sit above the tables they patch.
qor_layer(qor_content       DIR qor/content  ALLOWS qor_core qor_crypto qor_things qor_tables qor_strings fmt::fmt)

# Media.
qor_layer(qor_video         DIR qor/video    ALLOWS qor_core qor_compress qor_audio qor_things PkgConfig::ZSTD)
# The game protocol's transport and messages.
qor_layer(qor_net           DIR qor/net      ALLOWS qor_core qor_crypto Threads::Threads miniupnpc)
# The lobby service's client and the game record it carries; no SDL.
qor_layer(qor_lobby         DIR qor/lobby    ALLOWS qor_core qor_net Threads::Threads)

# The map-script language: compiled form, compiler, interpreter.
qor_layer(qor_script        DIR script       ALLOWS qor_core qor_script_tables qor_json qor_map qor_things
                                                    qor_net qor_audio qor_strings)
# Our Luau on LuaJIT.
qor_layer(qor_luau          DIR luau         ALLOWS qor_core fmt::fmt PkgConfig::LUAJIT)
# The checker and linter of mod scripts, on the parser alone.
qor_layer(qor_luau_check    DIR luau/check   ALLOWS qor_luau)
# Game modes and the script runtime on the Luau layer.
qor_layer(qor_modes         DIR modes        ALLOWS qor_core qor_luau fmt::fmt PkgConfig::LUAJIT)
# The map generator's runtime (GenVm) and its natives, on the script runtime.
qor_layer(qor_mapgen        DIR modes/mapgen ALLOWS qor_core qor_modes qor_luau qor_things qor_map qor_script fmt::fmt PkgConfig::LUAJIT)
# The mode registry: entries, the server context, the table; no server or
# Luau (the host stands on it). It hands the protocol client its modes' client
# parts through the client's own interface (client/mode_client.h, no link).
qor_layer(qor_modes_registry DIR modes/registry ALLOWS qor_core Threads::Threads qor_client)
# A mod's files: mode.json and its JSON reader, the package, the assets and
# their quick check.
qor_layer(qor_mod_files     DIR modes/mods   ALLOWS qor_core qor_json qor_audio qor_stb stb qor_modes_registry)
qor_layer(qor_mod_store     DIR modes/store  ALLOWS qor_core qor_modes_registry qor_mode_records fmt::fmt Threads::Threads)

# The host's world: one library per concern, each above those before it. No SDL.
# Objects, registry and grid, the simulation and its step, messages, sounds; the seam interfaces.
qor_layer(qor_world_core        DIR server/world       ALLOWS qor_core qor_crypto qor_things qor_tables qor_strings qor_audio qor_map qor_script_tables qor_net qor_script)
# Walls, rays, sight, placement, contacts between objects, sub-steps, paths.
qor_layer(qor_world_motion      DIR server/motion      ALLOWS qor_core qor_crypto qor_things qor_tables qor_strings qor_audio qor_map qor_script_tables qor_net qor_script qor_world_core)
# Damage, health, poison, enchantments, melee, breakable walls, monster death.
qor_layer(qor_world_combat      DIR server/combat      ALLOWS qor_core qor_crypto qor_things qor_tables qor_strings qor_audio qor_map qor_script_tables qor_net qor_script qor_world_core qor_world_motion)
# Update handlers, triggers, elevators, movers, traps, generators, die handlers.
qor_layer(qor_world_devices     DIR server/devices     ALLOWS qor_core qor_crypto qor_things qor_tables qor_strings qor_audio qor_map qor_script_tables qor_net qor_script qor_world_core qor_world_motion qor_world_combat)
# The creature mind: AI frame, sensing, reactions, standing, moving, fighting, NPCs.
qor_layer(qor_world_creatures   DIR server/creatures   ALLOWS qor_core qor_crypto qor_things qor_tables qor_strings qor_audio qor_map qor_script_tables qor_net qor_script qor_world_core qor_world_motion qor_world_combat qor_world_devices)
# Player units: update, input, attacks, levels, journal, awards, regions, respawn.
qor_layer(qor_world_players     DIR server/players     ALLOWS qor_core qor_crypto qor_things qor_tables qor_strings qor_audio qor_map qor_script_tables qor_net qor_script qor_world_core qor_world_motion qor_world_combat qor_world_devices qor_world_creatures)
# Inventory, equipment, pickup, use, wear, names, prices, quest loot, shops, trades, locks.
qor_layer(qor_world_items       DIR server/items       ALLOWS qor_core qor_crypto qor_things qor_tables qor_strings qor_audio qor_map qor_script_tables qor_net qor_script qor_world_core qor_world_motion qor_world_combat qor_world_devices qor_world_creatures qor_world_players)
# Spell requests and casting, chants, lasting spells, glyphs, walls, abilities, ranged attacks.
qor_layer(qor_world_spells      DIR server/spells      ALLOWS qor_core qor_crypto qor_things qor_tables qor_strings qor_audio qor_map qor_script_tables qor_net qor_script qor_world_core qor_world_motion qor_world_combat qor_world_devices qor_world_creatures qor_world_players qor_world_items)
# Collide handlers, the missile pass, missile hits and flight.
qor_layer(qor_world_collisions  DIR server/collisions  ALLOWS qor_core qor_crypto qor_things qor_tables qor_strings qor_audio qor_map qor_script_tables qor_net qor_script qor_world_core qor_world_motion qor_world_combat qor_world_devices qor_world_creatures qor_world_players qor_world_items qor_world_spells)
# Map load, entry and change, object records and sections, the end of the frame.
qor_layer(qor_world_maps        DIR server/maps        ALLOWS qor_core qor_crypto qor_things qor_tables qor_strings qor_audio qor_map qor_script_tables qor_net qor_script qor_world_core qor_world_motion qor_world_combat qor_world_devices qor_world_creatures qor_world_players qor_world_items qor_world_spells qor_world_collisions)
# The host's side of solo saves and characters: saved maps, character files on the host.
qor_layer(qor_world_saves       DIR server/saves       ALLOWS qor_core qor_player qor_crypto qor_things qor_tables qor_strings qor_audio qor_map qor_script_tables qor_net qor_script qor_world_core qor_world_motion qor_world_combat qor_world_devices qor_world_creatures qor_world_players qor_world_items qor_world_spells qor_world_collisions qor_world_maps)
# The world's side of the map-script host and its object, group and screen builtins.
qor_layer(qor_world_script      DIR server/script      ALLOWS qor_core qor_crypto qor_things qor_tables qor_strings qor_audio qor_map qor_script_tables qor_net qor_script qor_world_core qor_world_motion qor_world_combat qor_world_devices qor_world_creatures qor_world_players qor_world_items qor_world_spells qor_world_collisions qor_world_maps)
# The shipped rules of every concern put together; the seam overrides tests use.
qor_layer(qor_world_rules       DIR server/rules       ALLOWS qor_core qor_crypto qor_things qor_tables qor_strings qor_audio qor_map qor_script_tables qor_net qor_script qor_world_core qor_world_motion qor_world_combat qor_world_devices qor_world_creatures qor_world_players qor_world_items qor_world_spells qor_world_collisions qor_world_maps qor_world_script)
# The whole world, for the layers above it.
qor_layer(qor_server            DIR server             ALLOWS qor_world_core qor_world_motion qor_world_combat qor_world_devices qor_world_creatures qor_world_players qor_world_items qor_world_spells qor_world_collisions qor_world_maps qor_world_script qor_world_rules)
# The game host: the frame loop, joins, client messages, each client's sends, the
# character files it moves (saves). No SDL.
qor_layer(qor_game_host         DIR server/host        ALLOWS qor_core qor_crypto qor_things qor_tables qor_strings qor_audio qor_map qor_script_tables qor_net qor_script qor_world_core qor_world_motion qor_world_combat qor_world_devices qor_world_creatures qor_world_players qor_world_items qor_world_spells qor_world_collisions qor_world_maps qor_world_script qor_world_rules qor_server qor_world_saves qor_player)

# The server part of the modes and the scripted mode, above the game host.
qor_layer(qor_scripted_mode DIR modes/server ALLOWS qor_core qor_map qor_game_host qor_modes_registry qor_mod_files qor_mod_store
                                                    qor_mapgen qor_map qor_modes qor_luau qor_world_core qor_world_motion qor_world_spells
                                                    qor_world_items qor_world_players qor_world_combat
                                                    qor_world_creatures qor_world_collisions qor_tables qor_things qor_strings
                                                    qor_compress qor_net fmt::fmt PkgConfig::LUAJIT)
# The co-op campaign's messages (no host, no client), its client side in the
# protocol client, and its director above the game host.
qor_layer(qor_coop_messages DIR modes/coop/messages ALLOWS qor_core)
qor_layer(qor_coop_client   DIR modes/coop/client ALLOWS qor_core qor_coop_messages qor_client qor_modes_registry)
qor_layer(qor_coop          DIR modes/coop   ALLOWS qor_core qor_coop_messages qor_coop_client qor_client
                                                    qor_modes_registry qor_game_host qor_world_saves qor_world_script
                                                    qor_scripted_mode qor_server qor_world_core qor_world_motion qor_world_combat
                                                    qor_world_maps qor_world_items qor_script_tables qor_script qor_net qor_things
                                                    qor_map qor_player qor_world_players fmt::fmt)
# The directors' watchers of players, zones and things, above the game host.
qor_layer(qor_mode_watchers DIR modes/common ALLOWS qor_core qor_game_host qor_server qor_world_core qor_world_maps
                                                    qor_scripted_mode qor_mod_files qor_modes_registry qor_modes
                                                    qor_strings PkgConfig::LUAJIT)
# The built-in modes' registration and the loading of mods.
qor_layer(qor_mode_loader   DIR modes/loader ALLOWS qor_core qor_modes_registry qor_mod_files qor_mod_store qor_scripted_mode qor_mapgen qor_coop
                                                    qor_delve qor_tide)

# The built-in modes' data lookups and the Tide's data: no host (clients read them).
qor_layer(qor_script_data   DIR modes/script_data ALLOWS qor_core qor_modes qor_tables qor_things qor_map)
qor_layer(qor_tide_data     DIR modes/tide_data ALLOWS qor_core qor_modes qor_tables qor_things qor_script_data)
# The Tide's messages, which its director and its client share.
qor_layer(qor_tide_messages DIR modes/tide/messages ALLOWS qor_core)
# The Tide director: its native blocks (ready timers, horde, gatherables),
# its rules and scripts, its maps and lobby.
qor_layer(qor_tide          DIR modes/tide   ALLOWS qor_core qor_map qor_tide_messages qor_mode_watchers qor_tide_data qor_script_data qor_modes qor_tables qor_things
                                                    qor_game_host qor_server qor_world_core qor_world_motion
                                                    qor_world_combat qor_world_creatures qor_world_items qor_scripted_mode qor_mapgen
                                                    qor_mod_files qor_modes_registry qor_luau qor_mode_records qor_tide_client
                                                    PkgConfig::LUAJIT fmt::fmt)
# The built-in modes' records files; the registry's records slot carries them.
qor_layer(qor_mode_records  DIR modes/records ALLOWS qor_core qor_modes_registry)
# The Delving mode's messages, which its host and its client share.
qor_layer(qor_delve_messages DIR modes/delve/messages ALLOWS qor_core)

# The Vadov's data (no host: its client reads it) and its rules object, the
# spare rules and the director's small helpers, above the scripted mode.
qor_layer(qor_delve_data    DIR modes/delve_data ALLOWS qor_core qor_modes qor_tables qor_things qor_script_data)
qor_layer(qor_delve         DIR modes/delve  ALLOWS qor_core qor_delve_data qor_script_data qor_scripted_mode
                                                    qor_mode_watchers qor_mapgen qor_bot qor_client qor_modes qor_luau
                                                    qor_strings qor_things qor_tables qor_mod_files qor_modes_registry
                                                    qor_game_host qor_nav qor_mode_records qor_delve_messages qor_delve_client
                                                    qor_world_core qor_world_items qor_map qor_net
                                                    PkgConfig::LUAJIT fmt::fmt)

# The host's side of an edit session: members, rights, edits and locks over
# the game host, on the editor's document and session formats. No SDL.
qor_layer(qor_edit_session  DIR server/edit_session ALLOWS qor_core qor_crypto qor_things qor_map qor_game_host qor_mapedit
                                                    qor_mapedit_session qor_mapedit_mods qor_mod_files qor_json qor_world_core qor_server
                                                    fmt::fmt qor_world_script qor_world_maps qor_world_motion qor_mapedit_check
                                                    qor_mapedit_script qor_script)

# The protocol client and its world replica: no SDL.
qor_layer(qor_client        DIR client       ALLOWS qor_core qor_crypto qor_net qor_map qor_compress qor_things
                                                    qor_tables qor_strings qor_nav qor_player fmt::fmt)
# The client side of a scripted mode: the UI script client, its VM, windows
# and draws, and the mode UI messages it reads. No SDL.
qor_layer(qor_ui_script     DIR modes/client ALLOWS qor_core qor_client qor_modes qor_mod_files qor_modes_registry
                                                    qor_luau qor_things qor_compress fmt::fmt PkgConfig::LUAJIT)
# The Delving mode's part of the protocol client.
qor_layer(qor_delve_client  DIR modes/delve/client ALLOWS qor_core qor_client qor_delve_messages)
# The Tide's part of the protocol client.
qor_layer(qor_tide_client   DIR modes/tide/client ALLOWS qor_core qor_client qor_tide_messages qor_tide_data)
# Computer players over the protocol client: no SDL, below the modes and the
# front end.
qor_layer(qor_bot           DIR bot          ALLOWS qor_core qor_net qor_map qor_things qor_tables qor_nav qor_client
                                                    qor_content)

# Tools and fixtures.
qor_layer(qorcontent_lib    DIR qorcontent   ALLOWS qor_core qor_crypto qor_things)
# The content tool's game files, records and map usage scan, and its readers of
# character files, bitmap fonts and palettes: no SDL, no Dear ImGui.
qor_layer(qorcontent_gamefiles DIR qorcontent/gamefiles ALLOWS qor_core qor_crypto qor_things qor_tables qor_strings
                                                    qor_audio qor_map qor_compress fmt::fmt
                                                    qor_player)
# The content tool's catalog and its export: no SDL, no Dear ImGui.
qor_layer(qorcontent_catalog DIR qorcontent/catalog ALLOWS qor_core qor_things qor_video fmt::fmt qor_stb stb)
# The pack editor: key documentation, scopes, value checks, stock files and working copies, the pack's
# files with their save, load and export of whole game files: no SDL, no Dear ImGui.
qor_layer(qorcontent_packs DIR qorcontent/packs ALLOWS qor_core qor_audio qor_content qor_things qor_tables
                                                    qor_strings qor_crypto qorcontent_lib qorcontent_images fmt::fmt)
# The content tool's text checks, on the host's, the toolkit's and the mode
# registry's own readers: no Dear ImGui, and no SDL call (the window file
# reader calls none).
qor_layer(qorcontent_checks DIR qorcontent/checks ALLOWS qor_core qorcontent_gamefiles qor_map qor_things qor_strings
                                                    qor_game_host qor_world_core qorsdl_gui qor_mod_files fmt::fmt)
# The content tool's image stores (BC7 levels, the edited HD pack and image
# bag with their saves, save target checks) and the put-back of PNG files with
# their JSON sidecars: no SDL, no Dear ImGui.
qor_layer(qorcontent_images DIR qorcontent/images ALLOWS qor_core qor_video qorcontent_catalog fmt::fmt qor_stb stb
                                                    nlohmann_json::nlohmann_json)
# Textures of the content tool's renderer, kept for floating panels, and the
# cached image entry the views draw.
qor_layer(qorcontent_textures DIR qorcontent/textures ALLOWS SDL3::SDL3 qor_imgui qor_core qorsdl_imgui_host)
# The texture cache of game images by index, rationed per frame.
qor_layer(qorcontent_texture_cache DIR qorcontent/texture_cache ALLOWS SDL3::SDL3 qor_core qorcontent_textures)
# The program qorcontent: the session (settings, messages, dialogs, the job),
# the catalog window's view, the workspace with the content views, the shell
# window, and the entry with its command line, frame loop and screenshot.
qor_layer(qorcontent_session DIR qorcontent/session ALLOWS SDL3::SDL3 qor_imgui qor_core qorcontent_catalog fmt::fmt
                                                    Threads::Threads qorcontent_images qorcontent_texture_cache)
qor_layer(qorcontent_compare DIR qorcontent/compare ALLOWS SDL3::SDL3 qor_imgui qor_core qorcontent_session
                                                    qorcontent_textures qorsdl_imgui_host)
qor_layer(qorcontent_catalog_view DIR qorcontent/catalog_view ALLOWS SDL3::SDL3 qor_imgui qor_core qorcontent_session
                                                    qorcontent_catalog qorcontent_compare qorcontent_textures
                                                    qorsdl_imgui_host fmt::fmt)
qor_layer(qorcontent_views DIR qorcontent/views ALLOWS SDL3::SDL3 qor_imgui qor_core qor_audio qorcontent_session
                                                    qorcontent_catalog_view qorcontent_gamefiles qorcontent_packs
                                                    qorcontent_textures qorsdl_imgui_host fmt::fmt qor_content qor_strings
                                                    qorcontent_catalog qorcontent_images qorcontent_compare qor_things qorcontent_checks qor_mod_files
                                                    qor_player)
qor_layer(qorcontent_shell DIR qorcontent/shell ALLOWS SDL3::SDL3 qor_imgui qor_core qorcontent_session
                                                    qorcontent_catalog_view qorcontent_views qorcontent_gamefiles
                                                    qorcontent_packs qorsdl_imgui_host fmt::fmt qor_content
                                                    qorcontent_images)
qor_layer(qorcontent_app DIR qorcontent/app ALLOWS SDL3::SDL3 qor_imgui qor_core qorcontent_session
                                                    qorcontent_catalog_view qorcontent_views qorcontent_shell
                                                    qorcontent_catalog qorsdl_imgui_host qorsdl_gpu qorsdl fmt::fmt)
qor_layer(qor_testdata      DIR testdata     ALLOWS qor_core qor_config qor_crypto qor_things qorcontent_lib qor_compress qor_video qor_map
                                                    qor_player qor_json qor_archive qor_script)
# The window-file writer stands on the toolkit's descriptions (and so on SDL).
qor_layer(qor_testdata_gui  DIR testdata/gui ALLOWS qor_core qorsdl_gui fmt::fmt qor_testdata qor_mapgen)

# The editor's document and session formats: no SDL, no Dear ImGui.
qor_layer(qor_mapedit       DIR mapedit ALLOWS qor_core qor_crypto qor_json qor_map qor_things)
# The map check against the stock game's limits, saving a map with its sidecar.
qor_layer(qor_mapedit_check DIR mapedit/check ALLOWS qor_core qor_crypto qor_json qor_map qor_things
                                                    qor_script qor_mapedit)
# The map's script against its document: events, handler bindings, the
# compile with the map's names, the read-back, the sidecar's script fields.
qor_layer(qor_mapedit_script DIR mapedit/script ALLOWS qor_core qor_json qor_map qor_things qor_script
                                                    qor_script_tables qor_mapedit qor_mapedit_check
                                                    qor_mapedit_commands fmt::fmt)
# The maps folder's quest pictures and the named images they pick from.
qor_layer(qor_mapedit_pictures DIR mapedit/pictures ALLOWS qor_core qor_crypto qor_map qor_things
                                                    qor_video qor_mapedit)
# The edit commands: one edit from the document and a request; no SDL, no Dear ImGui.
qor_layer(qor_mapedit_commands DIR mapedit/commands ALLOWS qor_core qor_map qor_things qor_mapedit
                                                    qor_mapedit_fields)
# The selection's operations, the clipboard text and prefabs: no SDL, no Dear ImGui.
qor_layer(qor_mapedit_selection DIR mapedit/selection ALLOWS qor_core qor_map qor_things qor_mapedit
                                                    qor_mapedit_commands)
# The object palette, the user's categories file and the placement edits:
# no SDL, Dear ImGui or world (the map-script host may link it).
qor_layer(qor_mapedit_placing DIR mapedit/placing ALLOWS qor_core qor_map qor_things qor_tables qor_strings
                                                    qor_mapedit qor_mapedit_commands)
# New object records made by the host's own creation and saving code, in a
# private world of the editor's.
qor_layer(qor_mapedit_prototypes DIR mapedit/prototypes ALLOWS qor_core qor_map qor_things qor_tables
                                                    qor_strings qor_mapedit qor_mapedit_commands qor_server
                                                    qor_world_core qor_world_maps qor_world_rules)
# The one gate to a mod's folder: names, paths inside it, writing, reading.
qor_layer(qor_mapedit_mods  DIR mapedit/mod_access ALLOWS qor_core)
# The model of a mod: "mode.json" typed, the mods folder, file
# operations inside a mod; no SDL, no Dear ImGui.
qor_layer(qor_mapedit_mod_model  DIR mapedit/mod_model ALLOWS qor_core qor_json qor_mapedit qor_mapedit_mods qor_mod_files
                                                    qor_modes_registry qor_modes qor_mapedit_base)
# The line tokenizers of both script languages, which the code editor colours by.
qor_layer(qor_mapedit_code_text DIR mapedit/code_text ALLOWS)
# The background analysis of a mod's scripts on a worker thread.
qor_layer(qor_mapedit_mod_analysis DIR mapedit/mod_analysis ALLOWS qor_luau_check qor_mapedit_mod_model
                                                    qor_mapedit_code_text Threads::Threads)
# The edit session's keys, lock table, carrier, session document and messages.
qor_layer(qor_mapedit_session DIR mapedit/session ALLOWS qor_core qor_crypto qor_compress qor_map qor_things
                                                    qor_mapedit qor_mapedit_mods)
# The editor's shell below SDL: commands and shortcuts, the palette's search,
# the settings record and its file. Key names are text; no SDL, no Dear ImGui.
qor_layer(qor_mapedit_base DIR mapedit/base ALLOWS qor_core qor_mapedit qor_mapedit_commands)
# The typed fields of every object record kind, below the property panel.
qor_layer(qor_mapedit_fields DIR mapedit/fields ALLOWS qor_core qor_map qor_tables qor_things qor_mapedit)
# Our render states on SDL's "gpu" renderer, the effect shaders and the
# image pack's texture pages: below the drawing floor, which draws with them.
qor_layer(qorsdl_gpu        DIR qorsdl/src/gpu ALLOWS SDL3::SDL3 qor_core)
# Dear ImGui on the program's window and renderer: the host, the themes and
# the palette, the per-renderer copies of textures. The content tool links it too.
qor_layer(qorsdl_imgui_host DIR qorsdl/src/imgui_host ALLOWS SDL3::SDL3 qor_imgui qorsdl_gpu qor_archive
                                                    qor_core fmt::fmt)
# The code editor widget: the text model and its editing, the drawing and
# input on Dear ImGui.
qor_layer(qorsdl_code_editor DIR qorsdl/src/editor/code ALLOWS SDL3::SDL3 qor_imgui qorsdl_imgui_host
                                                    qor_mapedit_code_text)
# The map editor object: the document's one road of change, its history,
# locks, opening and saving, the frame with its check, key routing, its
# commands, the play view and the automation script.
qor_layer(qorsdl_editor     DIR qorsdl/src/editor/core ALLOWS SDL3::SDL3 qor_imgui qor_core qor_crypto qor_compress
                                                    qor_json qor_map qor_things qor_mapedit qor_mapedit_check
                                                    qor_mapedit_commands qor_mapedit_selection qor_mapedit_session
                                                    qor_mapedit_base
                                                    qorsdl_imgui_host qorsdl_chatlog qorsdl_map_view Threads::Threads)
# The map document drawn through the game's map view into the Map panel's
# texture and patched after each edit; the panel's screen and world points.
qor_layer(qorsdl_editor_view DIR qorsdl/src/editor/view ALLOWS SDL3::SDL3 qor_imgui qor_core qor_things qor_tables
                                                    qor_map qor_mapedit qorsdl_draw qorsdl_gpu qorsdl_lighting
                                                    qorsdl_map_view qor_mapedit_base qorsdl_editor
                                                    qor_mapedit_session qor_client)
# The painting tools: dispatch, overlays, eyedropper, steps, the wall tool,
# thumbnails and pickers, the wall properties.
qor_layer(qorsdl_editor_paint DIR qorsdl/src/editor/paint ALLOWS SDL3::SDL3 qor_imgui qor_core qor_map qor_things
                                                    qor_video qor_mapedit qor_mapedit_commands qor_mapedit_session
                                                    qorsdl_draw qor_mapedit_base qorsdl_imgui_host qorsdl_editor
                                                    qorsdl_editor_view)
# The editor's window: the dock of panels in their order, the Map panel
# with its overlays and context menu.
qor_layer(qorsdl_editor_ui  DIR qorsdl/src/editor/ui ALLOWS SDL3::SDL3 qor_imgui qor_core qor_map qor_mapedit
                                                    qor_mapedit_selection qor_mapedit_session qor_mapedit_base
                                                    qorsdl_imgui_host qorsdl_editor qorsdl_editor_view qor_things
                                                    qorsdl_editor_paint qor_mapedit_commands)
# The property panel: the selection's fields and widgets, its commands and steps.
qor_layer(qorsdl_editor_props DIR qorsdl/src/editor/props ALLOWS SDL3::SDL3 qor_imgui qor_core qor_map qor_things
                                                    qor_tables qor_strings qor_mapedit qor_mapedit_fields
                                                    qor_mapedit_commands qor_mapedit_selection qor_mapedit_placing
                                                    qorsdl_editor qor_mapedit_base qorsdl_imgui_host
                                                    qorsdl_editor_overlay qorsdl_lighting qor_content)
# Drawing what object records say over the map: link arrows, light reach
# and cones; shared by the property panel and the object tools.
qor_layer(qorsdl_editor_overlay DIR qorsdl/src/editor/overlay ALLOWS qor_imgui qor_core qor_mapedit qor_map qor_things
                                                    qorsdl_lighting)
# The marker tools: the Waypoint and Polygon tools, their commands and windows' host.
qor_layer(qorsdl_editor_markers DIR qorsdl/src/editor/markers ALLOWS SDL3::SDL3 fmt::fmt qor_imgui qor_core qor_map
                                                    qor_things qor_strings qor_mapedit qor_mapedit_fields
                                                    qor_mapedit_commands qor_mapedit_selection qorsdl_editor
                                                    qor_mapedit_base qorsdl_editor_view qorsdl_imgui_host
                                                    qor_video qorsdl_map_view qor_mapedit_pictures qor_content
                                                    Threads::Threads)
# The mod panel: the Mod menu, opening and making mods, the Mod Files tree
# and its dialogs, the Mod Code tabs, its automation steps.
qor_layer(qorsdl_editor_mods DIR qorsdl/src/editor/mod_panel ALLOWS qor_mapedit_code_text SDL3::SDL3 qor_imgui qor_core qorsdl_editor
                                                    qor_mapedit_base qorsdl_code_editor qorsdl_imgui_host
                                                    qor_mapedit_mod_model qor_mapedit qor_mapedit_mods qor_json
                                                    qor_mapedit_session qor_mod_files qor_mapedit_mod_analysis
                                                    qor_ui_script qorsdl_draw qor_things qor_modes_registry
                                                    qor_archive)
# The script panel: the map's script in the code editor, its commit, check,
# compile, decompile and exports, the script lock, its commands and menus.
qor_layer(qorsdl_editor_script DIR qorsdl/src/editor/script_panel ALLOWS SDL3::SDL3 qor_imgui fmt::fmt qor_core
                                                    qor_map qor_things qor_strings qor_script qor_mapedit
                                                    qor_mapedit_check qor_mapedit_placing qor_mapedit_script qor_mapedit_session
                                                    qorsdl_editor qor_mapedit_base qorsdl_code_editor
                                                    qorsdl_imgui_host qor_world_script qor_game_host qor_world_rules
                                                    qor_script_tables)
# The object thumbnails: the worker, its disk cache and the atlas pages.
qor_layer(qorsdl_editor_thumbs DIR qorsdl/src/editor/thumbnails ALLOWS SDL3::SDL3 qorsdl_draw qorsdl_map_view
                                                    qorsdl_imgui_host qor_mapedit_placing qor_video qor_things
                                                    qor_content qor_core Threads::Threads)
# The object tools: the Object tool, scatter strokes, prefabs, the Object List.
qor_layer(qorsdl_editor_objects DIR qorsdl/src/editor/object_tools ALLOWS SDL3::SDL3 qor_imgui qor_core qor_map
                                                    qor_things qor_tables qor_strings qor_mapedit qor_mapedit_commands
                                                    qor_mapedit_selection qor_mapedit_placing qor_mapedit_prototypes
                                                    qorsdl_editor qor_mapedit_base qorsdl_imgui_host qorsdl_draw
                                                    qorsdl_map_view qorsdl_editor_overlay qorsdl_editor_thumbs)
# The editor's face of a live edit session over the session client: the
# Session panel and request popup, events, locks, pending overlay, live view.
qor_layer(qorsdl_editor_session DIR qorsdl/src/editor/session_face ALLOWS SDL3::SDL3 qor_imgui fmt::fmt qor_core
                                                    qor_things qor_mapedit qor_mapedit_session qorsdl_editor
                                                    qorsdl_editor_view qor_mapedit_base qorsdl_imgui_host
                                                    qorsdl_map_view)
# Hosting a live edit session from the editor: the Host dialog with its map
# list and name check, the session's map made ready, the session steps.
qor_layer(qorsdl_editor_hosting DIR qorsdl/src/editor/hosting ALLOWS SDL3::SDL3 qor_imgui qor_core qor_things qor_json
                                                    qor_mapedit qor_mapedit_check qor_mapedit_commands
                                                    qor_mapedit_session qorsdl_editor qorsdl_editor_session
                                                    qor_mapedit_base qorsdl_imgui_host)
# The front end's drawing floor: sprites over the image bag, thing art and
# animation frames, fonts. Below the map view and the GUI, which draw with it.
qor_layer(qorsdl_draw       DIR qorsdl/src/draw ALLOWS SDL3::SDL3 fmt::fmt qor_core qor_things qor_video
                                                    Freetype::Freetype qorsdl_gpu qor_stb stb Threads::Threads)
# The window toolkit: window files, window trees, the painter, routing and
# slides, the controls, the chat lines and entry. No client, no App.
qor_layer(qorsdl_gui        DIR qorsdl/src/gui ALLOWS SDL3::SDL3 fmt::fmt qorsdl_draw qor_core qor_things qor_strings)
# Lights of the map: the cone and key animation shared with the map view, and
# the light grid of the part of the world in view.
qor_layer(qorsdl_lighting   DIR qorsdl/src/lighting ALLOWS SDL3::SDL3 qor_core qor_map qorsdl_draw qorsdl_gpu)
# Movement smoothing and the local player's prediction: positions for every
# drawn frame from the client's replica. No SDL.
qor_layer(qorsdl_smoothing  DIR qorsdl/src/smoothing ALLOWS qor_core qor_client qor_nav)
# The 2D map view: floor, walls, map objects with their looks, regions, the
# world draw and the pending-edit overlay. Sight and light reach it through
# its own small interfaces.
qor_layer(qorsdl_map_view   DIR qorsdl/src/map_view ALLOWS SDL3::SDL3 fmt::fmt qor_core qor_things qor_video
                                                    qor_map qor_tables qor_audio qor_mapedit qorsdl_draw qorsdl_lighting)
# The effects: the host's effect messages replayed on the game clock as
# particles, booms and sparks, drawn as scene sprites and over the world; the
# dots and lines the overlays share. Above the map view, below the application.
qor_layer(qorsdl_fx         DIR qorsdl/src/fx ALLOWS SDL3::SDL3 qor_core qor_things qor_tables qor_net qor_client
                                                    qor_video qorsdl_draw qorsdl_lighting qorsdl_map_view)
# The player's screens in play: cursors, item names, the inventory, the HUD
# and the creature panel. They read the client's world and act only through
# callbacks the application binds.
qor_layer(qorsdl_ingame     DIR qorsdl/src/ingame ALLOWS SDL3::SDL3 fmt::fmt qor_core qor_things qor_tables qor_strings
                                                    qor_audio qor_player qor_client qorsdl_draw qorsdl_gui qorsdl_map_view)
# The spell bars' transient state and rules over the character's spell sets,
# their place in the character file; they act through an actions record.
qor_layer(qorsdl_spells     DIR qorsdl/src/spells ALLOWS SDL3::SDL3 fmt::fmt qor_core qor_crypto qor_things qor_strings qor_player
                                                    qor_tables qor_client qorsdl_draw qorsdl_gui qorsdl_ingame qorsdl_fx)
# The movie player: movie files found ignoring case, VQA movies (or their HD
# replacements, which this build never finds) played on the front end's audio.
qor_layer(qorsdl_movie      DIR qorsdl/src/movie ALLOWS SDL3::SDL3 qor_core fmt::fmt qor_video qor_audio qorsdl)
# Map pictures: a map drawn small from the stock images on any thread, and
# the worker thread that draws them for the map lists.
qor_layer(qorsdl_map_picture DIR qorsdl/src/map_picture ALLOWS SDL3::SDL3 Threads::Threads qor_core qor_things qor_map
                                                    qor_video qorsdl_draw)
# The small screens of a game: the netstat box, the quit menu, the message of
# the day, the rank screen, the host's message texts. They read the client and
# draw with the drawing floor, the window toolkit and the text colours; no App.
qor_layer(qorsdl_screens    DIR qorsdl/src/screens ALLOWS SDL3::SDL3 fmt::fmt qor_core qor_strings qor_things
                                                    qor_client qorsdl_draw qorsdl_gui qorsdl_map_picture qorsdl_console)
# The first-person 3D view: walls, floor texture, facades and things drawn in
# perspective from the stock pictures, its frame step, pick and input. Above
# the map view, the effects and the light; below the live view and the app.
qor_layer(qorsdl_view3d     DIR qorsdl/src/view3d ALLOWS SDL3::SDL3 fmt::fmt qor_core qor_things qor_map qor_video
                                                    qor_client qorsdl_draw qorsdl_gpu qorsdl_lighting qorsdl_map_view
                                                    qorsdl_fx)
# The weather over the 2D world: state, lightning, light tint, sounds through
# a sink, particles through the weather render state. No App.
qor_layer(qorsdl_weather    DIR qorsdl/src/weather ALLOWS SDL3::SDL3 qor_core qor_audio qorsdl_draw qorsdl_gpu
                                                    qorsdl_map_view)
# The live world view: each frame's scene sprites of the client's objects with
# their overlays and the mouse-over pick, and the feeds of walls, occluders,
# sounds and lights. Above the map view and the player's screens; the
# application owns its state and hands it in.
qor_layer(qorsdl_live       DIR qorsdl/src/live ALLOWS SDL3::SDL3 fmt::fmt qor_core qor_things qor_map qor_tables
                                                    qor_client qor_nav qorsdl_draw qorsdl_gui qorsdl_lighting
                                                    qorsdl_smoothing qorsdl_map_view qorsdl_ingame qorsdl_view3d)
# The overlays of a game frame over the live world view: tooltips, the frame
# line, chat bubbles, the pointer ring, team item names, damage numbers and the
# minimap. No App: the application calls them with what they read.
qor_layer(qorsdl_overlays   DIR qorsdl/src/overlays ALLOWS SDL3::SDL3 fmt::fmt qor_core qor_things qor_tables qor_map
                                                    qor_client qorsdl_draw qorsdl_smoothing qorsdl_map_view qorsdl_fx
                                                    qorsdl_live qorsdl_ingame)
# The map editor's chat log of its connected game: lines from the client's
# events and a Dear ImGui panel; the editor reaches it through a small seam.
qor_layer(qorsdl_chatlog    DIR qorsdl/src/chatlog ALLOWS SDL3::SDL3 qor_imgui qor_client)
# The in-process host: the game host on its own thread behind the game's
# socket, and the bridge to the local player's front end. No SDL.
qor_layer(qorsdl_host       DIR qorsdl/src/host ALLOWS qor_core qor_net qor_things qor_tables qor_strings qor_content
                                                    qor_world_core qor_world_rules qor_world_saves qor_game_host
                                                    qor_edit_session
                                                    qor_modes_registry qor_scripted_mode Threads::Threads)
# The bots of the game the program hosts, on a thread of their own. No SDL.
qor_layer(qorsdl_bots       DIR qorsdl/src/bots ALLOWS qor_core qor_net qor_things qor_bot Threads::Threads)
# The live session: the protocol client's sockets to one host, the extension
# handshake and the client's identities for the hosts it meets.
qor_layer(qorsdl_session    DIR qorsdl/src/session ALLOWS SDL3::SDL3 fmt::fmt qor_core qor_net qor_lobby qor_client
                                                    qor_content qor_things)
# The game browser: the finder's games as a table, its keys and mouse.
qor_layer(qorsdl_browser    DIR qorsdl/src/browser ALLOWS SDL3::SDL3 fmt::fmt qor_core qor_net qor_lobby qorsdl_draw)
# The hosting services' rules: server settings, the listing decision, the bots' set-up.
qor_layer(qorsdl_hosting    DIR qorsdl/src/hosting ALLOWS qor_core qor_config)
# The front menus: screens, dialogs, characters, save slots, scripted input.
qor_layer(qorsdl_menus      DIR qorsdl/src/menus ALLOWS SDL3::SDL3 fmt::fmt qor_core qor_config qor_things qor_tables qor_strings
                                                    qor_player qor_client qor_net qor_lobby qorsdl_draw qorsdl_gui qorsdl_browser qorsdl_console
                                                    qorsdl_mode_screens qor_modes_registry qor_mode_loader)
# The host's settings window over the running game; its callbacks over the in-process host.
qor_layer(qorsdl_server_options DIR qorsdl/src/server_options ALLOWS SDL3::SDL3 fmt::fmt qor_core qor_things
                                                    qor_strings qor_game_host qorsdl_draw qorsdl_gui qorsdl_host)
# The SDL front end.
qor_layer(qorsdl            DIR qorsdl/src   ALLOWS SDL3::SDL3 qor_imgui fmt::fmt qor_core qor_config qor_things qorsdl_gui
                                                    qor_audio qorsdl_draw)
# The console and the live key bindings, under the application.
qor_layer(qorsdl_console    DIR qorsdl/src/console ALLOWS SDL3::SDL3 qor_core qor_config qor_things qor_tables qor_strings
                                                    qorsdl_draw qor_mapedit)
# The options and key-binding windows, on the window toolkit.
qor_layer(qorsdl_windows    DIR qorsdl/src/windows ALLOWS SDL3::SDL3 fmt::fmt qor_core qor_config qor_strings
                                                    qorsdl_gui qorsdl_console)
# The cinematics of solo games: screen effects, the host's link (the
# host-client interface's header), the stock messages they take, the front
# end's sections of character files.
qor_layer(qorsdl_cinematics DIR qorsdl/src/cinematics ALLOWS SDL3::SDL3 fmt::fmt qor_core qor_things qor_strings
                                                    qor_player qor_audio qorsdl qorsdl_draw qorsdl_gui qorsdl_movie
                                                    qor_world_core qorsdl_console)
# The mode screens: the table of screen kinds, their interface and link to
# the application, the mods folder at start, the scripted mode screen, the
# Delving screen.
qor_layer(qorsdl_mode_screens DIR qorsdl/src/mode_screens ALLOWS SDL3::SDL3 fmt::fmt qor_core qor_things qor_content
                                                    qor_lobby qor_client qor_world_core qor_modes_registry qor_mod_files
                                                    qor_mode_loader qor_ui_script qor_tide_client qor_tide_data
                                                    qor_tide_messages qorsdl_draw qorsdl_ingame
                                                    qor_delve_client qor_delve_messages qor_delve_data qor_mapgen
                                                    qor_coop_client qor_coop_messages qor_player)
# The application, the top of the front end: start-up, settings, log, the
# frame loop, events, screenshots and shutdown of qorcore.
qor_layer(qorsdl_app        DIR qorsdl/src/app ALLOWS SDL3::SDL3 QorX11::X11 QorX11::Xi fmt::fmt qor_core qor_crypto qor_archive qor_config
                                                    qor_things qor_tables qor_strings qor_map qor_player qor_video qor_audio
                                                    qor_content qor_lobby qor_mapedit qorsdl_editor qorsdl_editor_view qorsdl_editor_ui qor_mapedit_base qorsdl_imgui_host
                                                    qorsdl_editor_props qorsdl_editor_markers
                                                    qorsdl_editor_mods qorsdl_editor_script qorsdl_editor_objects qorsdl_editor_hosting
                                                    qorsdl qorsdl_browser qorsdl_session qorsdl_host
                                                    qorsdl_hosting qorsdl_menus qor_game_host qor_world_core qor_world_rules
                                                    qor_world_saves
                                                    qorsdl_draw qorsdl_gui qorsdl_lighting qorsdl_map_view qorsdl_gpu qorsdl_fx qorsdl_view3d qorsdl_weather
                                                    qor_net qor_client qorsdl_bots qor_bot qor_nav qorsdl_live qorsdl_overlays qorsdl_smoothing qorsdl_ingame
                                                    qorsdl_spells qorsdl_console qorsdl_windows qorsdl_server_options
                                                    qor_modes_registry qor_mode_loader qorsdl_movie qorsdl_screens
                                                    qor_delve_client qorsdl_cinematics qorsdl_map_picture qorsdl_mode_screens
                                                    qor_ui_script qor_edit_session qor_mod_files qor_world_maps
                                                    qorsdl_editor_session qor_mapedit_session qorsdl_chatlog)

# Includes of third-party headers and the link they need: a library may
# include these only where its row allows the link.
set(QOR_LAYER_EXTERNAL_HEADERS
  "^SDL3/=SDL3::SDL3"
  "^imgui=qor_imgui"
  "^lua[a-z]*\\.h=PkgConfig::LUAJIT"
  "^lauxlib\\.h=PkgConfig::LUAJIT"
  "^zstd\\.h=PkgConfig::ZSTD"
  "^mpg123\\.h=PkgConfig::MPG123"
  "^miniupnpc/=miniupnpc"
  "^ft2build\\.h=Freetype::Freetype"
  "^freetype/=Freetype::Freetype")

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
