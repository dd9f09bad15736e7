# Embeds the grammar packages' highlight queries into one generated source,
# and links the highlighter library once the module's targets exist.
if(NOT OSTREL_NODE_MODULES)
  set(OSTREL_NODE_MODULES ${CMAKE_SOURCE_DIR}/node_modules)
endif()
set(_om_nm ${OSTREL_NODE_MODULES})

# name -> query file under node_modules
set(_om_queries
  bash_highlights tree-sitter-bash/queries/highlights.scm
  rust_highlights tree-sitter-rust/queries/highlights.scm
  python_highlights tree-sitter-python/queries/highlights.scm
  javascript_highlights tree-sitter-javascript/queries/highlights.scm
  javascript_locals tree-sitter-javascript/queries/locals.scm
  typescript_highlights tree-sitter-typescript/queries/highlights.scm
  typescript_locals tree-sitter-typescript/queries/locals.scm
  html_highlights tree-sitter-html/queries/highlights.scm
  css_highlights tree-sitter-css/queries/highlights.scm
  json_highlights tree-sitter-json/queries/highlights.scm
  yaml_highlights @tree-sitter-grammars/tree-sitter-yaml/queries/highlights.scm
  toml_highlights @tree-sitter-grammars/tree-sitter-toml/queries/highlights.scm
  sql_highlights @derekstride/tree-sitter-sql/queries/highlights.scm
)

set(_om_text "// Generated from the grammar packages' query files; do not edit.\n")
string(APPEND _om_text "#include <string_view>\n\nnamespace ostrel::markdown::queries {\n\n")
list(LENGTH _om_queries _om_len)
math(EXPR _om_last "${_om_len} - 1")
foreach(_i RANGE 0 ${_om_last} 2)
  math(EXPR _j "${_i} + 1")
  list(GET _om_queries ${_i} _name)
  list(GET _om_queries ${_j} _file)
  set(_path ${_om_nm}/${_file})
  if(NOT EXISTS ${_path})
    message(FATAL_ERROR "highlight query ${_path} is missing: run scripts/bootstrap")
  endif()
  file(READ ${_path} _content)
  string(FIND "${_content}" ")OSTRELQ\"" _clash)
  if(NOT _clash EQUAL -1)
    message(FATAL_ERROR "${_path} contains the raw-string delimiter")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_path})
  string(APPEND _om_text "extern const std::string_view ${_name};\n")
  string(APPEND _om_text "const std::string_view ${_name} = R\"OSTRELQ(${_content})OSTRELQ\";\n\n")
endforeach()
string(APPEND _om_text "}  // namespace ostrel::markdown::queries\n")

file(WRITE ${OM_GEN}/highlight_queries.cpp.tmp "${_om_text}")
configure_file(${OM_GEN}/highlight_queries.cpp.tmp ${OM_GEN}/highlight_queries.cpp COPYONLY)
list(APPEND OM_GENERATED_SOURCES ${OM_GEN}/highlight_queries.cpp)
