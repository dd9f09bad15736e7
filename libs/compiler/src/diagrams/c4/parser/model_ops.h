/*
 * Declares the operations that change a C4Diagram while its statements are read. Declarations find
 * an entry by its alias, or by its pair of ends, and append it if it is new; style updates act
 * only on entries that already exist, so statements must be applied in source order. Opening a
 * boundary pushes the current one on a stack and close_boundary pops it.
 */
#pragma once
// The C4 model operations that the statement parser applies.
#include <string_view>
#include <vector>

#include "diagrams/c4/parser/c4.h"

namespace orvane::diagrams::c4 {

void set_extra_attribute(std::optional<std::vector<C4Attribute>>& list, std::string_view key,
                         std::string_view value);
void set_element_attribute(C4Element& e, std::string_view key, std::string_view value);
void set_relation_attribute(C4Relation& r, std::string_view key, std::string_view value);
std::size_t get_or_add_element(std::vector<C4Element>& list, std::map<std::string, std::size_t>& map,
                               const C4Arg* alias, const C4Arg* label);
void declare_shape(C4Diagram& d, std::string_view kind, bool container_family,
                   const std::vector<C4Arg>& args);
// Leaves the current boundary unchanged; open_boundary and open_deployment_node enter it
// afterwards.
std::size_t get_or_add_boundary(C4Diagram& d, const std::vector<C4Arg>& args, std::string_view default_type);
void open_boundary(C4Diagram& d, const std::vector<C4Arg>& args, std::string_view default_type);
void open_deployment_node(C4Diagram& d, std::string_view form, const std::vector<C4Arg>& args);
void close_boundary(C4Diagram& d);
void declare_relation(C4Diagram& d, std::string_view type, const std::vector<C4Arg>& args);
void update_element_style(C4Diagram& d, const std::vector<C4Arg>& args);
void update_rel_style(C4Diagram& d, const std::vector<C4Arg>& args);
void update_layout_config(C4Diagram& d, const std::vector<C4Arg>& args);
void set_c4_acc_descr(C4Diagram& d, std::string_view text);

}  // namespace orvane::diagrams::c4
