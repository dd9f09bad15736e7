# Fails unless the library's dynamic symbol table defines exactly the three
# C functions.
execute_process(COMMAND nm -D --defined-only ${LIB} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIB}")
endif()
# Lower-case types are local entries: the linker keeps some in the dynamic
# table (copies of symbols a linked shared library also defines), but nothing
# outside can bind to them.
string(REGEX MATCHALL "[ \t][TDBRWVi] [^\n]+" lines "${out}")
set(names)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[ \t][A-Za-z] " "" name "${line}")
  string(STRIP "${name}" name)
  list(APPEND names ${name})
endforeach()
list(SORT names)
set(expected ostrel_buffer_free ostrel_convert_to_markdown ostrel_render_markdown_preview)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "exported symbols: ${names}")
endif()
