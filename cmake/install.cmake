# `cmake --install build --prefix DIR` lays out a toolchain that works without the source
# tree (fixed relative paths, as the project files of the docs use them):
#   DIR/bin/kesl                        the compiler
#   DIR/bin/kesl-lsp                    the language server
#   DIR/lib/libkesl_runtime.a           the runtime library (32-bit); libkesl_runtime_wasm.a
#                                       for the web where Emscripten is installed
#   DIR/include/kesl/                   the runtime headers (target_c: kesl_runtime)
#   DIR/share/kesl/kesl_runtime.kesl    the runtime's language module
#   DIR/share/kesl/kesl_text.kesl       the library modules a project may list beside it
#   DIR/share/kesl/kesl_arrays.kesl
#   DIR/share/kesl/editors/             Neovim's set-up, Vim's syntax files, the VS Code
#                                       extension (as editors/ in the tree)
#   DIR/share/doc/kesl/                 README.md, the docs pages and the examples, whose
#                                       project files reach the runtime through the prefix

install(TARGETS kesl kesl-lsp RUNTIME DESTINATION bin)
install(TARGETS kesl_runtime ARCHIVE DESTINATION lib)
install(FILES ${CMAKE_SOURCE_DIR}/kesl_runtime/kesl_runtime.h ${CMAKE_SOURCE_DIR}/kesl_runtime/kesl_runtime.hpp
        DESTINATION include/kesl)
install(FILES ${CMAKE_SOURCE_DIR}/kesl_runtime/kesl_runtime.kesl DESTINATION share/kesl)
# The emcc preset's files, read from the runtime header directory, and the wasm32 runtime
# when Emscripten built one.
file(GLOB KESL_WEB_RUNTIME_FILES ${CMAKE_SOURCE_DIR}/kesl_runtime/kesl_web_*)
install(FILES ${KESL_WEB_RUNTIME_FILES} DESTINATION include/kesl)
if(KESL_RUNTIME_WASM)
  install(FILES ${KESL_RUNTIME_WASM} DESTINATION lib)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/kesl_runtime/kesl_text.kesl
              ${CMAKE_SOURCE_DIR}/kesl_runtime/kesl_arrays.kesl DESTINATION share/kesl)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION share/doc/kesl)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION share/doc/kesl FILES_MATCHING PATTERN "*.md")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/editors/ DESTINATION share/kesl/editors
        PATTERN "node_modules" EXCLUDE)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples DESTINATION share/doc/kesl
        PATTERN "CMakeLists.txt" EXCLUDE PATTERN "*.sh" EXCLUDE PATTERN "tmp" EXCLUDE PATTERN "out" EXCLUDE
        PATTERN "*.kslproj" EXCLUDE)

# In the tree an example's project file reaches the runtime through the tree's layout
# (../../kesl_runtime, ../../build/lib); installed, the same paths relative to
# share/doc/kesl/examples/NAME lead into the prefix, so that an installed example builds
# from its own folder, wherever the prefix is.
set(KESL_PREFIX_FROM_EXAMPLE "../../../../..")
file(GLOB KESL_EXAMPLE_PROJECTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*/*.kslproj)
foreach(project ${KESL_EXAMPLE_PROJECTS})
  file(READ ${project} text)
  string(REPLACE "../../build/bin/kesl" "kesl" text "${text}")
  string(REPLACE "after building the tree" "with the installed kesl on PATH" text "${text}")
  string(REPLACE "\"../../kesl_runtime/" "\"${KESL_PREFIX_FROM_EXAMPLE}/share/kesl/" text "${text}")
  string(REPLACE "\"../../kesl_runtime\"" "\"${KESL_PREFIX_FROM_EXAMPLE}/include/kesl\"" text "${text}")
  string(REPLACE "\"../../build/lib/" "\"${KESL_PREFIX_FROM_EXAMPLE}/lib/" text "${text}")
  if(text MATCHES "\\.\\./\\.\\./(kesl_runtime|build)")
    message(FATAL_ERROR "${project}: a path into the tree that the install cannot map")
  endif()
  get_filename_component(folder ${project} DIRECTORY)
  get_filename_component(example ${folder} NAME)
  get_filename_component(file_name ${project} NAME)
  set(installed ${CMAKE_BINARY_DIR}/installed_examples/${example}/${file_name})
  file(WRITE ${installed}.new "${text}")
  configure_file(${installed}.new ${installed} COPYONLY)
  install(FILES ${installed} DESTINATION share/doc/kesl/examples/${example})
endforeach()
