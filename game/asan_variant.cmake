# cmake -DBUILD_SCRIPT=... -DPROGRAM=... -DOUTPUT=... -DNATIVE_LIB=... -DNATIVE_ASAN_LIB=...
#       -DRUNTIME_LIB=... -DRUNTIME_ASAN_LIB=... -P asan_variant.cmake
#
# Rebuilds a program that kesl has built, under AddressSanitizer: the same
# gcc command kesl wrote into its temp folder's build.sh (so the generated C
# files and the flags are exactly those of the plain program), with the
# sanitizer flags added, the output renamed and the native layer and the
# runtime swapped for their ASan copies. Each rewrite must apply exactly once:
# a changed build.sh stops the build instead of quietly building something
# else.
file(READ ${BUILD_SCRIPT} script)

function(replace_once from to)
  string(FIND "${script}" "${from}" first)
  string(FIND "${script}" "${from}" last REVERSE)
  if(first EQUAL -1 OR NOT first EQUAL last)
    message(FATAL_ERROR "${BUILD_SCRIPT}: expected '${from}' exactly once")
  endif()
  string(REPLACE "${from}" "${to}" script "${script}")
  set(script "${script}" PARENT_SCOPE)
endfunction()

replace_once("\ngcc -m32 " "\ngcc -m32 -fsanitize=address -fno-omit-frame-pointer ")
replace_once("-o '${PROGRAM}'" "-o '${OUTPUT}'")
replace_once("'${NATIVE_LIB}'" "'${NATIVE_ASAN_LIB}'")
replace_once("'${RUNTIME_LIB}'" "'${RUNTIME_ASAN_LIB}'")

set(asan_script ${OUTPUT}.build.sh)
file(WRITE ${asan_script} "${script}")
execute_process(COMMAND sh ${asan_script} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${asan_script} failed")
endif()
