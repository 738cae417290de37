# cmake -DBUILD_SCRIPT=... -DPROGRAM=... -DOUTPUT=... -DNATIVE_LIB=... -DNATIVE_ASAN_LIB=...
#       -DRUNTIME_LIB=... -DRUNTIME_ASAN_LIB=... -P asan_variant.cmake
#
# Rebuilds a program that kesl has built, under AddressSanitizer: the same
# build.ninja kesl wrote beside BUILD_SCRIPT in its temp folder (so the
# generated C files and the flags are exactly those of the plain program),
# with the sanitizer flags added, the objects in the temp folder's asan/, the output
# renamed and the native layer and the runtime swapped for their ASan copies.
# Each rewrite must apply exactly once: a changed build file stops the build
# instead of quietly building something else.
get_filename_component(temp_dir ${BUILD_SCRIPT} DIRECTORY)
set(build_file ${temp_dir}/build.ninja)
file(READ ${build_file} script)

function(replace_once from to)
  string(FIND "${script}" "${from}" first)
  string(FIND "${script}" "${from}" last REVERSE)
  if(first EQUAL -1 OR NOT first EQUAL last)
    message(FATAL_ERROR "${build_file}: expected '${from}' exactly once")
  endif()
  string(REPLACE "${from}" "${to}" script "${script}")
  set(script "${script}" PARENT_SCOPE)
endfunction()

replace_once("\noptions = -m32 " "\noptions = -m32 -fsanitize=address -fno-omit-frame-pointer ")
replace_once("\nbuilddir = ${temp_dir}\n" "\nbuilddir = ${temp_dir}/asan\n")
replace_once("\nbuild ${PROGRAM}: link " "\nbuild ${OUTPUT}: link ")
replace_once("'${NATIVE_LIB}'" "'${NATIVE_ASAN_LIB}'")
replace_once("'${RUNTIME_LIB}'" "'${RUNTIME_ASAN_LIB}'")

set(asan_build_file ${OUTPUT}.build.ninja)
file(WRITE ${asan_build_file} "${script}")
execute_process(COMMAND ninja --quiet -f ${asan_build_file} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${asan_build_file} failed")
endif()
