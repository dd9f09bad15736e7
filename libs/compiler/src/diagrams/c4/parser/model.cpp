// C4 model operations: the statements' effects on shapes, boundaries and
// relations.
#include <cmath>
#include <limits>

#include "diagrams/c4/parser/c4.h"
#include "diagrams/c4/parser/model_ops.h"
#include "util/unicode.h"

namespace orvane::diagrams::c4 {

// The root boundary takes index 0, the index that close_boundary falls back to. It goes into the
// vector but not into boundary_index, so a boundary declared with the alias "global" becomes a new
// entry and does not reopen the root.
C4Diagram new_c4_model() {
  C4Diagram d;
  C4Element root;
  root.alias = "global";
  root.label = "global";
  root.type = "global";
  d.boundaries.push_back(std::move(root));
  return d;
}

// Reads a leading integer and ignores whatever follows it, as JavaScript's parseInt does: "12px"
// gives 12, "-0x1F" gives -31, and "" or "abc" gives NaN.
double parse_js_int(std::string_view text) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  std::size_t p = util::skip_js_whitespace(text, 0);
  if (p >= text.size()) return nan;
  bool negative = false;
  if (text[p] == '+' || text[p] == '-') {
    negative = text[p] == '-';
    ++p;
  }
  if (p >= text.size()) return nan;
  double v = 0;
  // The length test comes first so that text[p + 1] exists; a lone "0" therefore takes the decimal
  // branch. The | 0x20 folds "X" to "x".
  if (text.size() - p >= 2 && text[p] == '0' && (text[p + 1] | 0x20) == 'x') {
    std::size_t q = p + 2;
    while (q < text.size() && util::is_hex_digit(static_cast<unsigned char>(text[q]))) {
      v = v * 16 + util::hex_value(static_cast<unsigned char>(text[q]));
      ++q;
    }
    // A bare "0x" has no digits, so it is NaN and not 0.
    if (q == p + 2) return nan;
  } else {
    // The digits are cut out first so that strtod sees neither a point nor an exponent: "2.7"
    // gives 2 and "1e3" gives 1.
    std::size_t q = p;
    while (q < text.size() && util::is_ascii_digit(static_cast<unsigned char>(text[q]))) ++q;
    if (q == p) return nan;
    v = std::strtod(std::string(text.substr(p, q - p)).c_str(), nullptr);
  }
  return negative ? -v : v;
}

// The list is created on the first extra attribute. A repeated key overwrites its value in place,
// so keys stay unique and keep the order in which they first appeared.
void set_extra_attribute(std::optional<std::vector<C4Attribute>>& list, std::string_view key,
                         std::string_view value) {
  if (!list) list.emplace();
  for (C4Attribute& a : *list)
    if (a.key == key) {
      a.value = value;
      return;
    }
  list->push_back({std::string(key), std::string(value)});
}

// Keys match exactly and by case: "bgColor" fills bg_color, while "bgcolor" lands in
// extra_attributes. The label is handled apart because it is a plain string, not an optional one.
void set_element_attribute(C4Element& e, std::string_view key, std::string_view value) {
  if (key == "label") {
    e.label = value;
    return;
  }
  // At most one comparison below can match, so the pointer stays null exactly when the key has no
  // field of its own.
  std::optional<std::string>* field = nullptr;
  if (key == "bgColor") field = &e.bg_color;
  if (key == "borderColor") field = &e.border_color;
  if (key == "descr") field = &e.descr;
  if (key == "fontColor") field = &e.font_color;
  if (key == "legendSprite") field = &e.legend_sprite;
  if (key == "legendText") field = &e.legend_text;
  if (key == "link") field = &e.link;
  if (key == "shadowing") field = &e.shadowing;
  if (key == "shape") field = &e.shape;
  if (key == "sprite") field = &e.sprite;
  if (key == "tags") field = &e.tags;
  if (key == "techn") field = &e.techn;
  if (key == "type") field = &e.type;
  if (field)
    *field = std::string(value);
  else
    set_extra_attribute(e.extra_attributes, key, value);
}

// Works like set_element_attribute, but with the fields of a relation and two numeric offsets.
void set_relation_attribute(C4Relation& r, std::string_view key, std::string_view value) {
  if (key == "label") {
    r.label = value;
    return;
  }
  // Offsets are stored as numbers, so "-40px" becomes -40 here; the raw text is not kept.
  if (key == "offsetX" || key == "offsetY") {
    (key == "offsetX" ? r.offset_x : r.offset_y) = parse_js_int(value);
    return;
  }
  std::optional<std::string>* field = nullptr;
  if (key == "descr") field = &r.descr;
  if (key == "lineColor") field = &r.line_color;
  if (key == "link") field = &r.link;
  if (key == "sprite") field = &r.sprite;
  if (key == "tags") field = &r.tags;
  if (key == "techn") field = &r.techn;
  if (key == "textColor") field = &r.text_color;
  if (field)
    *field = std::string(value);
  else
    set_extra_attribute(r.extra_attributes, key, value);
}

namespace {

// A positional argument into its field, or an attribute by its own key.
void put(C4Element& e, const std::vector<C4Arg>& args, std::size_t i, std::optional<std::string>& field) {
  // A missing argument leaves the field alone, so declaring an alias again with fewer arguments
  // keeps what an earlier declaration set.
  if (i >= args.size()) return;
  // An argument with a key goes where its key says, whatever its position: key "tags" in the
  // description's slot sets the tags and leaves the description as it was.
  if (args[i].attribute)
    set_element_attribute(e, args[i].key, args[i].text);
  else
    field = args[i].text;
}
void put(C4Relation& r, const std::vector<C4Arg>& args, std::size_t i, std::optional<std::string>& field) {
  if (i >= args.size()) return;
  if (args[i].attribute)
    set_relation_attribute(r, args[i].key, args[i].text);
  else
    field = args[i].text;
}
// Here need is a count, not an index: 3 means that slot 2 must exist. The field becomes "" only if
// the slot is absent and no earlier declaration filled it.
void empty_when_short(const std::vector<C4Arg>& args, std::size_t need, std::optional<std::string>& field) {
  if (args.size() < need && !field) field = std::string();
}

}  // namespace

// Finds an element by its plain alias or appends one, then sets the label anew in both cases. It
// returns an index because a later append may move the vector's elements. An alias given as an
// attribute is neither looked up nor indexed, so such a declaration appends every time.
std::size_t get_or_add_element(std::vector<C4Element>& list, std::map<std::string, std::size_t>& map,
                               const C4Arg* alias, const C4Arg* label) {
  std::size_t i;
  if (alias && !alias->attribute && map.contains(alias->text)) {
    i = map.at(alias->text);
  } else {
    list.emplace_back();
    i = list.size() - 1;
    if (alias && !alias->attribute) {
      list[i].alias = alias->text;
      map[alias->text] = i;
    } else if (alias) {
      list[i].alias_attribute = C4Attribute{alias->key, alias->text};
      set_element_attribute(list[i], alias->key, alias->text);
    }
  }
  C4Element& e = list[i];
  // Without this reset, a label attribute from an earlier declaration would survive one with a
  // plain label.
  e.label_attribute.reset();
  if (!label) {
    e.label.clear();
  } else if (!label->attribute) {
    e.label = label->text;
  } else {
    // The key need not be "label". With another key, such as "tags", the label stays empty and the
    // value goes to that key's field.
    e.label.clear();
    e.label_attribute = C4Attribute{label->key, label->text};
    set_element_attribute(e, label->key, label->text);
  }
  return i;
}

namespace {
// Turns an index past the end into null, which get_or_add_element reads as an absent alias or
// label.
const C4Arg* arg(const std::vector<C4Arg>& a, std::size_t i) { return i < a.size() ? &a[i] : nullptr; }
}  // namespace

// The container family has a technology in slot 2, which moves the description to slot 3 and
// sprite, tags and link to slots 4 to 6; otherwise those three sit in slots 3 to 5. Declaring a
// known alias again also moves the shape into the boundary that is open now.
void declare_shape(C4Diagram& d, std::string_view kind, bool container_family,
                   const std::vector<C4Arg>& args) {
  const std::size_t p = d.current_boundary;
  const std::size_t i = get_or_add_element(d.shapes, d.shape_index, arg(args, 0), arg(args, 1));
  C4Element& e = d.shapes[i];
  std::size_t s;
  if (!container_family) {
    put(e, args, 2, e.descr);
    empty_when_short(args, 3, e.descr);
    s = 3;
  } else {
    put(e, args, 2, e.techn);
    put(e, args, 3, e.descr);
    empty_when_short(args, 3, e.techn);
    empty_when_short(args, 4, e.descr);
    s = 4;
  }
  put(e, args, s, e.sprite);
  put(e, args, s + 1, e.tags);
  put(e, args, s + 2, e.link);
  e.shape_kind = kind;
  e.parent_boundary = p;
}

// With two arguments or fewer the default type replaces even a type set earlier. With more, a
// keyed third argument leaves the type as it was.
std::size_t get_or_add_boundary(C4Diagram& d, const std::vector<C4Arg>& args, std::string_view default_type) {
  const std::size_t i = get_or_add_element(d.boundaries, d.boundary_index, arg(args, 0), arg(args, 1));
  C4Element& b = d.boundaries[i];
  if (args.size() <= 2)
    b.type = std::string(default_type);
  else
    put(b, args, 2, b.type);
  return i;
}

namespace {
// A boundary reopened inside itself (or inside one of its own children)
// keeps its earlier parent: a parent cycle would hide its shapes.
void enter(C4Diagram& d, std::size_t i) {
  bool cycle = false;
  std::optional<std::size_t> up = d.current_boundary;
  // The walk starts at the open boundary itself, so reopening that one is caught on the first
  // step. The step limit ends the loop whatever the parent links hold.
  for (std::size_t steps = 0; up && steps <= d.boundaries.size(); ++steps) {
    if (*up == i) {
      cycle = true;
      break;
    }
    up = d.boundaries[*up].parent_boundary;
  }
  if (!cycle) d.boundaries[i].parent_boundary = d.current_boundary;
  // Pushed even when the parent is kept, so that the matching close returns to the boundary in
  // which this one was reopened.
  d.boundary_stack.push_back(d.current_boundary);
  d.current_boundary = i;
}
}  // namespace

void open_boundary(C4Diagram& d, const std::vector<C4Arg>& args, std::string_view default_type) {
  const std::size_t i = get_or_add_boundary(d, args, default_type);
  // Taken after the lookup, which may have grown the vector; nothing below appends to it.
  C4Element& b = d.boundaries[i];
  put(b, args, 3, b.tags);
  put(b, args, 4, b.link);
  enter(d, i);
}

// Slot 3 holds a description here, so tags and link move to slots 5 and 6. A non-empty node_type
// makes the renderer draw a solid frame where other boundaries get a dashed one.
void open_deployment_node(C4Diagram& d, std::string_view form, const std::vector<C4Arg>& args) {
  const std::size_t i = get_or_add_boundary(d, args, "node");
  C4Element& b = d.boundaries[i];
  put(b, args, 3, b.descr);
  empty_when_short(args, 4, b.descr);
  put(b, args, 4, b.sprite);
  put(b, args, 5, b.tags);
  put(b, args, 6, b.link);
  b.node_type = std::string(form);
  enter(d, i);
}

void close_boundary(C4Diagram& d) {
  // A close with no matching open selects the root instead of failing.
  if (d.boundary_stack.empty()) {
    d.current_boundary = 0;
    return;
  }
  d.current_boundary = d.boundary_stack.back();
  d.boundary_stack.pop_back();
}

// Plain ends identify one relation per ordered pair. A second "a" to "b" updates the first one's
// type and label in its old place in the list, while "b" to "a" is a separate relation. Fewer than
// three arguments change nothing.
void declare_relation(C4Diagram& d, std::string_view type, const std::vector<C4Arg>& args) {
  if (args.size() < 3) return;
  std::optional<std::size_t> hit;
  // An end given as an attribute cannot form an index key, so such a relation is appended each
  // time.
  const bool plain = !args[0].attribute && !args[1].attribute;
  if (plain)
    if (auto it = d.relation_index.find({args[0].text, args[1].text}); it != d.relation_index.end())
      hit = it->second;
  if (!hit) {
    C4Relation r;
    r.type = type;
    if (args[0].attribute)
      r.from_attribute = C4Attribute{args[0].key, args[0].text};
    else
      r.from = args[0].text;
    if (args[1].attribute)
      r.to_attribute = C4Attribute{args[1].key, args[1].text};
    else
      r.to = args[1].text;
    d.relations.push_back(std::move(r));
    hit = d.relations.size() - 1;
    if (plain) d.relation_index[{args[0].text, args[1].text}] = *hit;
  }
  C4Relation& r = d.relations[*hit];
  r.type = type;
  r.label_attribute.reset();
  if (!args[2].attribute) {
    r.label = args[2].text;
  } else {
    r.label.clear();
    r.label_attribute = C4Attribute{args[2].key, args[2].text};
    set_relation_attribute(r, args[2].key, args[2].text);
  }
  put(r, args, 3, r.techn);
  empty_when_short(args, 4, r.techn);
  put(r, args, 4, r.descr);
  empty_when_short(args, 5, r.descr);
  put(r, args, 5, r.sprite);
  put(r, args, 6, r.tags);
  put(r, args, 7, r.link);
}

// A shape wins over a boundary with the same alias. An unknown alias is ignored, so the style has
// to follow the declaration that it changes.
void update_element_style(C4Diagram& d, const std::vector<C4Arg>& args) {
  if (args.empty() || args[0].attribute) return;
  C4Element* e = nullptr;
  if (auto it = d.shape_index.find(args[0].text); it != d.shape_index.end())
    e = &d.shapes[it->second];
  else if (auto b = d.boundary_index.find(args[0].text); b != d.boundary_index.end())
    e = &d.boundaries[b->second];
  if (!e) return;
  // The order is that of the arguments: argument i + 1 fills entry i, so argument 4 sets
  // shadowing.
  std::optional<std::string>* fields[] = {&e->bg_color,  &e->font_color,  &e->border_color,
                                          &e->shadowing, &e->shape,       &e->sprite,
                                          &e->techn,     &e->legend_text, &e->legend_sprite};
  for (std::size_t i = 0; i < 9; ++i) put(*e, args, i + 1, *fields[i]);
}

// Looks up the ordered pair, so a style for "b" to "a" does not touch "a" to "b", and one that
// comes before its relation has no effect.
void update_rel_style(C4Diagram& d, const std::vector<C4Arg>& args) {
  if (args.size() < 2 || args[0].attribute || args[1].attribute) return;
  auto it = d.relation_index.find({args[0].text, args[1].text});
  if (it == d.relation_index.end()) return;
  C4Relation& r = d.relations[it->second];
  put(r, args, 2, r.text_color);
  put(r, args, 3, r.line_color);
  for (std::size_t i = 4; i < 6 && i < args.size(); ++i) {
    if (args[i].attribute)
      set_relation_attribute(r, args[i].key, args[i].text);
    else
      (i == 4 ? r.offset_x : r.offset_y) = parse_js_int(args[i].text);
  }
}

// The test v >= 1 is false for NaN too, so text without a number, zero and negative values keep
// the current setting.
void update_layout_config(C4Diagram& d, const std::vector<C4Arg>& args) {
  if (args.size() > 0)
    if (const double v = parse_js_int(args[0].text); v >= 1) d.shapes_per_row = v;
  if (args.size() > 1)
    if (const double v = parse_js_int(args[1].text); v >= 1) d.boundaries_per_row = v;
}

// Drops the whitespace that follows a line break, so indented source text does not carry its
// indent along: "a\n    b" becomes "a\nb".
void set_c4_acc_descr(C4Diagram& d, std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i++];
    out.push_back(c);
    if (c == '\n') i = util::skip_js_whitespace(text, i);
  }
  d.acc_descr = std::move(out);
}

}  // namespace orvane::diagrams::c4
