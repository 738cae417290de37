# Static libraries for wasm32, compiled by Emscripten beside the native build (which
# CMake's one C and C++ compiler per tree cannot do): found once here, used by the
# runtime and the game's web layer when Emscripten is installed.
#
# kesl_wasm_library(NAME OUTPUT COMPILER FLAGS... SOURCES source...): OUTPUT (an archive,
# e.g. build/lib/libNAME.a) from the sources, each compiled by COMPILER (em++ or emcc)
# with FLAGS into objects under the current binary folder's wasm/NAME/; the target NAME
# builds it with `all`. Header dependencies come from the compiler's dependency files.
find_program(KESL_EMCC emcc)
find_program(KESL_EMXX em++)
find_program(KESL_EMAR emar)
if(KESL_EMCC AND KESL_EMXX AND KESL_EMAR)
  set(KESL_WASM_FOUND TRUE)
else()
  set(KESL_WASM_FOUND FALSE)
endif()

function(kesl_wasm_library name output compiler)
  cmake_parse_arguments(ARG "" "" "FLAGS;SOURCES" ${ARGN})
  set(objects)
  foreach(source ${ARG_SOURCES})
    get_filename_component(stem ${source} NAME_WE)
    set(object ${CMAKE_CURRENT_BINARY_DIR}/wasm/${name}/${stem}.o)
    add_custom_command(OUTPUT ${object}
      COMMAND ${compiler} ${ARG_FLAGS} -MD -MF ${object}.d -c ${source} -o ${object}
      DEPENDS ${source}
      DEPFILE ${object}.d
      COMMENT "Emscripten: ${stem} for wasm32"
      VERBATIM)
    list(APPEND objects ${object})
  endforeach()
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${output}
    COMMAND ${KESL_EMAR} rcs ${output} ${objects}
    DEPENDS ${objects}
    COMMENT "emar: ${output}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${output})
endfunction()
