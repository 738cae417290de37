# `cmake --install build --prefix DIR` lays out a toolchain that works without the source
# tree (fixed relative paths, as the project files of the docs use them):
#   DIR/bin/kesl                        the compiler
#   DIR/lib/libkesl_runtime.a           the runtime library (32-bit); libkesl_runtime_wasm.a
#                                       for the web where Emscripten is installed
#   DIR/include/kesl/                   the runtime headers (target_c: kesl_runtime)
#   DIR/share/kesl/kesl_runtime.kesl    the runtime's language module
#   DIR/share/kesl/kesl_text.kesl       the library modules a project may list beside it
#   DIR/share/kesl/kesl_arrays.kesl
#   DIR/share/doc/kesl/                 README.md, the docs pages and the examples

install(TARGETS kesl RUNTIME DESTINATION bin)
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
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples DESTINATION share/doc/kesl
        PATTERN "CMakeLists.txt" EXCLUDE PATTERN "*.sh" EXCLUDE PATTERN "tmp" EXCLUDE PATTERN "out" EXCLUDE)
