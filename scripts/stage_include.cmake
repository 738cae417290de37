# cmake -DCOMPILER=... -DINCLUDES=dir|dir... -DHEADER=folder/file.h -DEXPECT=visible|hidden
#       -DWORK=dir -P stage_include.cmake
# Compiles a one-line source that includes HEADER with a stage library's include
# directories only, and fails unless the header is found (visible) or not found (hidden).
string(REPLACE "|" ";" include_dirs "${INCLUDES}")
set(flags "")
foreach(dir ${include_dirs})
  list(APPEND flags "-I${dir}")
endforeach()
file(MAKE_DIRECTORY ${WORK})
string(MAKE_C_IDENTIFIER "${HEADER}" stem)
set(source ${WORK}/${stem}.cpp)
file(WRITE ${source} "#include \"${HEADER}\"\n")
execute_process(COMMAND ${COMPILER} -std=c++20 -fsyntax-only ${flags} ${source}
  RESULT_VARIABLE status ERROR_VARIABLE errors)
if(EXPECT STREQUAL "visible" AND NOT status EQUAL 0)
  message(FATAL_ERROR "${HEADER} should compile with these include directories:\n${errors}")
endif()
if(EXPECT STREQUAL "hidden")
  if(status EQUAL 0)
    message(FATAL_ERROR "${HEADER} is visible, but the stage does not link its folder")
  endif()
  if(NOT errors MATCHES "No such file or directory")
    message(FATAL_ERROR "${HEADER} failed for another reason than not being found:\n${errors}")
  endif()
endif()
