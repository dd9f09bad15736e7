// The model operations behind node definitions, shape data, classes, link
// styles, clicks and direction, and the link-kind reader.
#include <cmath>

#include "diagrams/chart_text.h"
#include "diagrams/flowchart/flowchart.h"
#include "diagrams/shared/flow_model.h"
#include "diagrams/shared/node_metadata.h"
#include "svg/shapes.h"
#include "text/entities.h"
#include "text/url_policy.h"
#include "util/js_number.h"
#include "util/unicode.h"
#include "yaml/yaml.h"

namespace orvane::diagrams::flowchart {
namespace {

using util::ConfigValue;
using Err = std::unexpected<CompileError>;
using shared::for_each_id;

CompileError flow_error(std::uint8_t code, std::string message) {
  CompileError e = CompileError::make(code, std::move(message));
  e.kind = "flowchart";
  return e;
}

// A number or boolean counts as blank here as well, because only string labels are examined.
bool blank_label(const ConfigValue* v) { return !v || !v->is_string() || util::js_trim(v->string).empty(); }

}  // namespace

// For each class the ordinary styles come first, then its text styles. A name without a definition
// adds nothing, and a name given twice adds its declarations twice.
std::vector<std::string> collect_class_declarations(const FlowchartModel& model,
                                                    const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const auto& name : names) {
    const auto it = model.class_index.find(name);
    if (it == model.class_index.end()) continue;
    const FlowClassDef& def = model.class_defs[it->second];
    for (const auto& s : def.styles) out.emplace_back(util::js_trim(s));
    for (const auto& s : def.text_styles) out.emplace_back(util::js_trim(s));
  }
  return out;
}

// Creates or updates whatever the id stands for, trying a subgraph (when there is shape data),
// then an edge, then a node. An error can leave the model half updated; parse_flowchart copes by
// returning the error and dropping its model.
std::expected<void, CompileError> upsert_node(FlowchartModel& model, const std::string& id,
                                              const NodeUpdate& update) {
  std::optional<ConfigValue> data;
  if (update.shape_data) {
    const std::string& raw = *update.shape_data;
    // One-line shape data such as `shape: circle, label: hi` is wrapped in braces, on lines of
    // their own, so it reads as a YAML flow mapping. Data with a line break is taken as a complete
    // document and just gets a final newline.
    const std::string yaml = raw.find('\n') == std::string::npos ? "{\n" + raw + "\n}" : raw + "\n";
    auto doc = yaml::parse_yaml_document(yaml);
    if (!doc) {
      return Err(flow_error(kErrorParse, "Metadata of \"" + id + "\" is not valid YAML. " + doc.error()));
    }
    // A document that is not a mapping is ignored, and the call goes on as if no shape data had
    // been given.
    if (doc->is_object()) data = std::move(*doc);
  }
  if (data) {
    // The index holds subgraphs whose `end` has been read, so shape data placed before that point
    // lands on a node instead.
    if (auto it = model.subgraph_index.find(id); it != model.subgraph_index.end()) {
      auto& sg = model.subgraphs[it->second];
      if (!sg.metadata) sg.metadata.emplace();
      for (auto& e : data->object) {
        bool found = false;
        for (auto& m : *sg.metadata)
          if (m.key == e.key) {
            // A repeated key keeps its first position and takes the newest value.
            m.value = e.value;
            found = true;
            break;
          }
        if (!found) sg.metadata->push_back(e);
      }
      return {};
    }
  }
  // An id already used by an edge does not become a node. Without shape data the mention changes
  // nothing, and with it the three keys below are read and other keys are ignored.
  if (auto it = model.edge_index.find(id); it != model.edge_index.end()) {
    if (data) {
      FlowEdge& e = model.edges[it->second];
      if (const auto* v = data->find("animate")) e.animate = *v;
      if (const auto* v = data->find("animation")) e.animation = *v;
      if (const auto* v = data->find("curve")) e.interpolate = *v;
    }
    return {};
  }
  std::size_t index;
  if (auto it = model.node_index.find(id); it != model.node_index.end()) {
    index = it->second;
  } else {
    index = model.nodes.size();
    FlowNode n;
    n.id = id;
    model.nodes.push_back(std::move(n));
    model.node_index.emplace(id, index);
  }
  // The reference is taken after the possible push_back above, which may move the vector's
  // storage.
  FlowNode& node = model.nodes[index];
  if (update.label) {
    std::string text(util::js_trim(update.label->first));
    // Quotes are removed after trimming, so spaces inside them survive: `  " a "  ` becomes ` a `.
    // The size test keeps a lone quote mark from being treated as a pair.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    node.text = std::move(text);
    node.label_type = update.label->second;
  } else if (!node.text) {
    // A node first mentioned without a label shows its id. A later bare mention keeps the text it
    // has, so `A[Hi]` followed by `A` still reads Hi.
    node.text = id;
  }
  if (update.shape) node.shape = *update.shape;
  // Styles add up over repeated mentions, whereas label and shape are replaced.
  if (update.styles) node.styles.insert(node.styles.end(), update.styles->begin(), update.styles->end());
  // From its first mention a node has a property list, possibly empty.
  if (!node.properties) {
    node.properties.emplace();
    if (update.property) node.properties->push_back(*update.property);
  } else if (update.property) {
    bool found = false;
    for (auto& p : *node.properties)
      if (p.first == update.property->first) {
        p.second = update.property->second;
        found = true;
      }
    if (!found && update.property->first != "__proto__") node.properties->push_back(*update.property);
  }
  // Shape data is read last, so its shape and label override the values set above.
  if (!data) return {};
  const auto& entries = data->object;
  auto get = [&](std::string_view key) { return shared::find_metadata_entry(entries, key); };
  if (const auto* v = get("shape"); shared::truthy(v)) {
    const std::string text = util::value_js_string(*v);
    // An upper-case letter or an underscore gets the message with the lowercase hint, other
    // unknown names the shorter one. Shapes set through brackets, such as lean_right, were stored
    // above without this check.
    if (util::unicode_lower(text) != text || text.find('_') != std::string::npos)
      return Err(flow_error(kErrorContent, "No such shape: " + text + ". Shape names should be lowercase."));
    if (!svg::node_kind_for_shape(text))
      return Err(flow_error(kErrorContent, "No such shape: " + text + "."));
    node.shape = text;
  }
  const ConfigValue* label = get("label");
  if (shared::truthy(label)) {
    node.text = shared::node_metadata_value_text(*label);
    const ConfigValue* lt = get("labelType");
    // A label from shape data is markdown unless a string labelType says otherwise; a plain
    // bracket label defaults to text.
    node.label_type =
        lt && lt->is_string() ? shared::label_type_from_name(std::string_view(lt->string)) : kMarkdown;
  }
  if (const auto* v = get("icon"); shared::truthy(v)) {
    node.icon = shared::node_metadata_value_text(*v);
    // Text that equals the id is taken as the default, so a node with an icon and no usable label
    // shows no text. `A[A]` is cleared in the same way.
    if (blank_label(label) && node.text == id) node.text = "";
  }
  if (const auto* v = get("form"); shared::truthy(v)) node.form = shared::node_metadata_value_text(*v);
  if (const auto* v = get("pos"); shared::truthy(v)) node.pos = shared::node_metadata_value_text(*v);
  if (const auto* v = get("img"); shared::truthy(v)) {
    node.img = shared::node_metadata_value_text(*v);
    if (blank_label(label) && node.text == id) node.text = "";
  }
  if (const auto* v = get("constraint"); shared::truthy(v))
    node.constraint = shared::node_metadata_value_text(*v);
  if (const auto* v = get("w"); shared::truthy(v)) node.w = shared::metadata_value_number(*v);
  if (const auto* v = get("h"); shared::truthy(v)) node.h = shared::metadata_value_number(*v);
  return {};
}

// Defining a class again appends to its declarations instead of replacing them. The styles are
// split once and shared by each name in ids.
void add_class_def(FlowchartModel& model, std::string_view ids, const std::vector<std::string>& styles) {
  const std::vector<std::string> decls = shared::class_def_declarations(styles);
  for_each_id(ids, [&](std::string_view name) {
    std::size_t index;
    if (auto it = model.class_index.find(name); it != model.class_index.end()) {
      index = it->second;
    } else {
      index = model.class_defs.size();
      model.class_defs.push_back({std::string(name), {}, {}});
      model.class_index.emplace(std::string(name), index);
    }
    FlowClassDef& def = model.class_defs[index];
    shared::append_class_declarations(decls, def.styles, def.text_styles);
  });
}

// The class goes to every table that knows the id, since a node, an edge and a subgraph may share
// one. Unknown ids are skipped, so the target must exist before the call, and repeated calls add
// the name again.
void set_class(FlowchartModel& model, std::string_view ids, std::string_view class_name) {
  for_each_id(ids, [&](std::string_view id) {
    if (auto it = model.node_index.find(id); it != model.node_index.end())
      model.nodes[it->second].classes.emplace_back(class_name);
    if (auto it = model.edge_index.find(id); it != model.edge_index.end())
      model.edges[it->second].classes.emplace_back(class_name);
    if (auto it = model.subgraph_index.find(id); it != model.subgraph_index.end())
      model.subgraphs[it->second].classes.emplace_back(class_name);
  });
}

// Turns a linkStyle position into an index into model.edges. Statements run as they are read, so a
// position can refer only to edges declared earlier: with three edges so far, "2" is accepted and
// "3" fails with the range 0 to 2.
std::expected<std::size_t, CompileError> edge_at_position(const FlowchartModel& model,
                                                          std::string_view position) {
  if (const auto n = shared::link_style_index(position); n && *n < model.edges.size())
    return static_cast<std::size_t>(*n);
  std::string msg = "The index ";
  msg += position;
  msg += " for linkStyle is out of bounds. Valid indices for linkStyle are between 0 and ";
  // With no edges, size() - 1 would wrap to a huge unsigned number, so the bound is written as -1.
  msg += model.edges.empty() ? std::string("-1") : std::to_string(model.edges.size() - 1);
  msg += ". (Help: Ensure that the index is within the range of existing edges.)";
  return Err(flow_error(kErrorContent, std::move(msg)));
}

// Replaces the styles of each edge named. A bad position stops the loop, and positions before it
// have already been changed.
std::expected<void, CompileError> set_link_styles(FlowchartModel& model,
                                                  const std::vector<std::string>& positions,
                                                  std::vector<std::string> styles) {
  shared::add_missing_fill(positions, styles);
  for (const auto& p : positions) {
    if (p == "default") {
      // Kept on the model and not copied into the edges here.
      model.default_link_style = styles;
      continue;
    }
    auto e = edge_at_position(model, p);
    if (!e) return Err(std::move(e.error()));
    model.edges[*e].styles = styles;
  }
  return {};
}

std::expected<void, CompileError> set_link_interpolate(FlowchartModel& model,
                                                       const std::vector<std::string>& positions,
                                                       std::string_view name) {
  for (const auto& p : positions) {
    if (p == "default") {
      // add_edge copies this default into each edge as it is made, so edges that already exist
      // keep their own value.
      model.default_interpolate = std::string(name);
      continue;
    }
    auto e = edge_at_position(model, p);
    if (!e) return Err(std::move(e.error()));
    model.edges[*e].interpolate = ConfigValue::make_string(std::string(name));
  }
  return {};
}

// The link goes to nodes only, while the clickable class set at the end also reaches edges and
// subgraphs with a listed id.
void set_link(FlowchartModel& model, std::string_view ids, std::string_view url,
              std::optional<std::string_view> target) {
  const std::string_view trimmed = util::js_trim(url);
  std::optional<std::string> link;
  // Entities are decoded first so that sanitize_url judges the decoded address. A blank url leaves
  // link empty, which clears a link set earlier.
  if (!trimmed.empty()) link = text::sanitize_url(text::decoded(trimmed));
  for_each_id(ids, [&](std::string_view id) {
    auto it = model.node_index.find(id);
    if (it == model.node_index.end()) return;
    FlowNode& n = model.nodes[it->second];
    n.link = link;
    n.link_target = target ? std::optional<std::string>(std::string(*target)) : std::nullopt;
  });
  set_class(model, ids, "clickable");
}

// The id need not belong to a known node, and a second tooltip for it replaces the first.
void set_tooltip(FlowchartModel& model, std::string_view ids, std::string_view text) {
  for_each_id(ids, [&](std::string_view id) {
    if (auto it = model.tooltip_index.find(id); it != model.tooltip_index.end()) {
      model.tooltips[it->second].text = std::string(text);
      return;
    }
    // The size is read before push_back, so it is the position the new entry will get.
    model.tooltip_index.emplace(std::string(id), model.tooltips.size());
    model.tooltips.push_back({std::string(id), std::string(text)});
  });
}

void set_direction(FlowchartModel& model, std::string_view text) {
  model.direction = shared::direction_code(text);
}

void set_acc_descr(FlowchartModel& model, std::string_view text) {
  model.acc_descr = chart::finish_acc_descr(text);
}

// Reads type, stroke and length from the closing part of a link, then checks them against the
// opening part if the label stood between the two. `-->` gives arrow_point, normal, 1; `<-->`
// gives double_arrow_point, normal, 1; `-.->` gives arrow_point, dotted, 1.
LinkInfo link_kind(std::string_view closing, std::optional<std::string_view> start) {
  const std::string_view t = util::js_trim(closing);
  LinkInfo info;
  if (t.empty()) return {"arrow_open", "normal", 0};
  const char last = t.back();
  info.type = last == '>'   ? "arrow_point"
              : last == 'o' ? "arrow_circle"
              : last == 'x' ? "arrow_cross"
                            : "arrow_open";
  // The last character is dropped even when it is no arrow head, so `---` leaves `--` and length
  // 1, the same as `-->`.
  std::string_view line = t.substr(0, t.size() - 1);
  // A matching head at the front makes the link two-ended, and it must come off before the length
  // is measured.
  if (info.type != "arrow_open" && !line.empty()) {
    const char head = info.type == "arrow_point" ? '<' : info.type == "arrow_circle" ? 'o' : 'x';
    if (t.front() == head) {
      info.type = "double_" + info.type;
      line.remove_prefix(1);
    }
  }
  info.length = static_cast<std::int32_t>(std::min<std::size_t>(line.size(), 0x7FFFFFFF)) - 1;
  if (line.find('.') != std::string_view::npos) {
    info.stroke = "dotted";
    std::int32_t dots = 0;
    for (char c : line) dots += c == '.';
    // A dotted link is as long as its number of dots, which replaces the length counted from the
    // line.
    info.length = dots;
  } else if (!line.empty() && line[0] == '~') {
    info.stroke = "invisible";
  } else if (!line.empty() && line[0] == '=') {
    info.stroke = "thick";
  } else {
    info.stroke = "normal";
  }
  if (!start) return info;
  const std::string_view s = util::js_trim(*start);
  // A mismatch is returned as a value, not an error, so the parser still adds the edge with these
  // words as type and stroke and with no length.
  const LinkInfo bad{"INVALID", "INVALID", std::nullopt};
  std::string start_type = "arrow_open";
  if (!s.empty()) {
    if (s[0] == '<') start_type = "arrow_point";
    if (s[0] == 'x') start_type = "arrow_cross";
    if (s[0] == 'o') start_type = "arrow_circle";
  }
  // The opening part cannot yield "invisible", so a `~` closing after an opening part ends in a
  // mismatch.
  const std::string start_stroke = s.find('.') != std::string_view::npos   ? "dotted"
                                   : s.find('=') != std::string_view::npos ? "thick"
                                                                           : "normal";
  if (start_stroke != info.stroke) return bad;
  // A plain opening accepts any closing head. An opening head must equal the closing one: `<--`
  // with `-->` becomes double_arrow_point, `x--` with `-->` is a mismatch.
  if (start_type != "arrow_open") {
    if (start_type != info.type) return bad;
    info.type = "double_" + start_type;
  }
  return info;
}

}  // namespace orvane::diagrams::flowchart
