# The gdb extension (kesl_gdb.py) and where gdb finds it.
#
# gdb loads a script named in a program's .debug_gdb_scripts section only from
# a directory in its `auto-load safe-path`, which by default holds gdb's own
# auto-load directory (<data-directory>/auto-load) and nothing a user owns. The
# runtime library names the script there (kesl_runtime_system.cpp), so that
# gdb loads it for every kesl program without any setting, and the build
# installs it there. The folder carries a digest of the script, so builds of
# different versions never load each other's script.
#
# Sets KESL_GDB_SCRIPT: the installed script's path, for the runtime's section.
set(KESL_GDB_EXTENSION ${CMAKE_CURRENT_LIST_DIR}/kesl_gdb.py)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KESL_GDB_EXTENSION})

set(default_auto_load_dir /usr/share/gdb/auto-load)
find_program(KESL_GDB_PROGRAM gdb)
if(KESL_GDB_PROGRAM)
  execute_process(COMMAND ${KESL_GDB_PROGRAM} -batch -nx -ex "show data-directory"
                  OUTPUT_VARIABLE gdb_data_directory ERROR_QUIET)
  if(gdb_data_directory MATCHES "data directory is \"([^\"]+)\"")
    set(default_auto_load_dir ${CMAKE_MATCH_1}/auto-load)
  endif()
endif()
set(KESL_GDB_AUTO_LOAD_DIR ${default_auto_load_dir} CACHE PATH
    "gdb's auto-load directory, where the kesl gdb extension is installed")

file(MD5 ${KESL_GDB_EXTENSION} extension_digest)
string(SUBSTRING ${extension_digest} 0 12 extension_digest)
set(KESL_GDB_SCRIPT ${KESL_GDB_AUTO_LOAD_DIR}/kesl/${extension_digest}/kesl_gdb.py)

# Installed by the build when the folder is writable (as on CI and a machine set up
# by scripts/setup.sh); otherwise by `cmake --install <build> --component gdb`.
execute_process(COMMAND test -w ${KESL_GDB_AUTO_LOAD_DIR} RESULT_VARIABLE auto_load_dir_unwritable)
if(auto_load_dir_unwritable EQUAL 0)
  add_custom_command(OUTPUT ${KESL_GDB_SCRIPT}
    COMMAND ${CMAKE_COMMAND} -E copy ${KESL_GDB_EXTENSION} ${KESL_GDB_SCRIPT}
    DEPENDS ${KESL_GDB_EXTENSION}
    COMMENT "Installing the kesl gdb extension in gdb's auto-load directory")
  add_custom_target(kesl_gdb_extension ALL DEPENDS ${KESL_GDB_SCRIPT})
else()
  message(STATUS "kesl gdb extension: ${KESL_GDB_AUTO_LOAD_DIR} is not writable; "
                 "install it with `cmake --install <build> --component gdb`")
endif()
get_filename_component(installed_folder ${KESL_GDB_SCRIPT} DIRECTORY)
install(FILES ${KESL_GDB_EXTENSION} DESTINATION ${installed_folder} COMPONENT gdb)
