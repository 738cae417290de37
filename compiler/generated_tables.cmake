# The constant tables of the two parsers, generated at build time by the host programs
# under tools/: parse tables by lalr_gen from a grammar and its token kind list, scanner
# tables by scanner_gen from token rules and the same list. Each rule writes into
# generated/<folder> of the stage that owns the grammar and appends what it wrote to the
# list variable named by `sources`.

# kesl_parse_tables(<sources> <folder> <grammar> <kinds> <prefix> <output> <conflicts>)
# <conflicts>: how many conflicts the grammar resolves by precedence; lalr_gen fails the
# build when the grammar resolves another number.
function(kesl_parse_tables sources folder grammar kinds prefix output conflicts)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/generated/${folder})
  file(MAKE_DIRECTORY ${generated})
  set(header ${generated}/${output}.h)
  set(source ${generated}/${output}.cpp)
  add_custom_command(
    OUTPUT ${header} ${source}
    COMMAND lalr_gen --tokens ${kinds} --grammar ${grammar} --prefix ${prefix}
            --expect-precedence ${conflicts}
            --include frontend/parse_driver.h --header ${header} --source ${source}
    DEPENDS lalr_gen ${grammar} ${kinds}
    COMMENT "Generating ${output} from ${grammar}"
    VERBATIM)
  set(${sources} ${${sources}} ${header} ${source} PARENT_SCOPE)
endfunction()

# kesl_scanner_tables(<sources> <folder> <rules> <kinds> <kind_header> <kind_prefix>
#                     <table_name> <output>)
function(kesl_scanner_tables sources folder rules kinds kind_header kind_prefix table_name output)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/generated/${folder})
  file(MAKE_DIRECTORY ${generated})
  add_custom_command(
    OUTPUT ${generated}/${output}
    COMMAND scanner_gen ${rules} ${kinds} ${kind_header} ${kind_prefix} ${table_name}
            ${generated}/${output}
    DEPENDS scanner_gen ${rules} ${kinds}
    COMMENT "Generating ${table_name}"
    VERBATIM)
  set(${sources} ${${sources}} ${generated}/${output} PARENT_SCOPE)
endfunction()
