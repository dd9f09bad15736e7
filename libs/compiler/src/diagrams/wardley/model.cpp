/*
 * Turns parsed Wardley statements into a WardleyMap, checking coordinates and joining statements
 * that refer to each other by name. build_wardley_map handles the statement kinds in a fixed
 * order, whatever their order in the source, and stops at the first error. Builder holds the
 * growing map plus name-to-index tables, so a repeated component, pipeline or trend updates its
 * entry in place. Components must be registered before pipelines, which need a parent's
 * visibility, and both before links and evolves, which look names up.
 */
#include <cmath>
#include <map>

#include "diagrams/chart_text.h"
#include "diagrams/wardley/wardley.h"
#include "util/js_number.h"
#include "util/unicode.h"

namespace orvane::diagrams::wardley {
namespace {

using Fail = std::unexpected<CompileError>;

CompileError content_error(std::string message) {
  CompileError e = CompileError::make(kErrorContent, std::move(message));
  e.kind = "wardley";
  return e;
}

std::string quoted_subject(std::string_view prefix, std::string_view name) {
  std::string s(prefix);
  s += '"';
  s += name;
  s += '"';
  return s;
}

// Takes a fraction or a percentage and returns a percentage: values up to and including 1 are
// multiplied by 100, so 0.25 becomes 25, 1 becomes 100 and 1.5 stays 1.5. The range check uses the
// scaled value, but the message quotes the value as given.
std::expected<double, CompileError> percent_coordinate(const std::string& subject, double value) {
  const double s = value <= 1 ? 100 * value : value;
  if (s < 0 || s > 100) {
    std::string m = subject + " must be between 0-1 (decimal) or 0-100 (percentage). Received: ";
    util::js_number_to_string(m, value);
    return Fail(content_error(std::move(m)));
  }
  return s;
}

// (evolution, visibility); the evolution is checked first.
std::expected<std::pair<double, double>, CompileError> check_coordinates(const std::string& subject,
                                                                         double visibility,
                                                                         double evolution) {
  auto e = percent_coordinate(subject + " evolution", evolution);
  if (!e) return Fail(std::move(e.error()));
  auto v = percent_coordinate(subject + " visibility", visibility);
  if (!v) return Fail(std::move(v.error()));
  // The order is swapped relative to the parameters: visibility 0.8 and evolution 0.3 come back as
  // (30, 80), which matches the field order the Record initialisers rely on.
  return std::pair{*e, *v};
}

// One write to a component. The plain fields overwrite what is stored; the optional ones overwrite
// it only when they hold something.
struct Record {
  std::string id;
  std::string label;
  std::string kind;
  double evolution = 0;
  double visibility = 0;
  std::optional<double> label_dx;
  std::optional<double> label_dy;
  std::optional<std::uint8_t> inertia;                  // nothing: keep
  // The two levels matter: an outer optional that holds nullopt clears the stored decorator, while
  // an empty outer one leaves it.
  std::optional<std::optional<std::string>> decorator;  // nothing: keep
};

// The tables store indices, not pointers, because the vectors in map may reallocate as they grow.
// Nothing is erased from those vectors, so an index stays valid.
struct Builder {
  WardleyMap map;
  std::map<std::string, std::size_t, std::less<>> ids;
  std::map<std::string, std::size_t, std::less<>> pipelines;
  std::map<std::string, std::size_t, std::less<>> trends;
  std::optional<std::map<std::string, std::string, std::less<>>> labels;

  std::size_t upsert_component(const Record& r) {
    std::size_t at;
    if (auto it = ids.find(r.id); it != ids.end()) {
      at = it->second;
    } else {
      at = map.components.size();
      map.components.emplace_back();
      ids.emplace(r.id, at);
    }
    WardleyComponent& c = map.components[at];
    c.id = r.id;
    c.label = r.label;
    c.kind = r.kind;
    c.evolution = r.evolution;
    c.visibility = r.visibility;
    if (r.label_dx) c.label_dx = r.label_dx;
    if (r.label_dy) c.label_dy = r.label_dy;
    if (r.inertia) c.inertia = *r.inertia;
    if (r.decorator) c.decorator = *r.decorator;
    // The label lookup may now be out of date, so drop it; resolve_link_end rebuilds it when next
    // needed.
    labels.reset();
    return at;
  }

  // An exact id wins over a label, and an unknown name is returned as it is, without an error.
  // Labels matter for pipeline members: member "Kettle" of pipeline "Power" has the id
  // "Power_Kettle", so a link to "Kettle" is found by its label. If several components share a
  // label, emplace keeps the first.
  std::string resolve_link_end(const std::string& name) {
    if (ids.contains(name)) return name;
    if (!labels) {
      labels.emplace();
      for (const auto& c : map.components) labels->emplace(c.label, c.id);
    }
    if (auto it = labels->find(name); it != labels->end()) return it->second;
    return name;
  }
};

void apply_offsets(Record& r, const std::optional<LabelOffsets>& l) {
  if (!l) return;
  r.label_dx = l->minus_x ? -l->x : l->x;
  r.label_dy = l->minus_y ? -l->y : l->y;
}

std::string number_text(double v) { return util::js_number_string(v); }

}  // namespace

std::expected<WardleyMap, CompileError> build_wardley_map(
    const WardleyStatements& s, const std::optional<std::string>& front_matter_title) {
  Builder b;
  WardleyMap& m = b.map;
  m.size = s.size;
  if (s.evolution) {
    std::vector<double> bounds;
    std::vector<std::string> names;
    for (const Stage& st : *s.evolution) {
      // A stage without a position adds a name but no boundary, so the two lists can differ in
      // length.
      if (st.has_position) bounds.push_back(st.position);
      std::string name(util::js_trim(st.name));
      if (st.second_name) name += " / " + std::string(util::js_trim(*st.second_name));
      names.push_back(std::move(name));
    }
    m.stage_boundaries = std::move(bounds);
    m.stage_names = std::move(names);
  }
  for (const PlacedName& a : s.anchors) {
    auto c = check_coordinates(quoted_subject("Anchor ", a.name), a.visibility, a.evolution);
    if (!c) return Fail(std::move(c.error()));
    // The empty optionals mean that repeating an anchor leaves any stored inertia, decorator and
    // label offsets alone.
    Record r{a.name, a.name, "anchor", c->first, c->second, {}, {}, {}, {}};
    b.upsert_component(r);
  }
  for (const ComponentStatement& cs : s.components) {
    auto c = check_coordinates(quoted_subject("Component ", cs.name), cs.visibility, cs.evolution);
    if (!c) return Fail(std::move(c.error()));
    // Inertia and decorator are given outright, so repeating a component without them resets
    // inertia to 0 and clears the decorator. A component that shares an anchor's name takes over
    // its entry, kind included.
    Record r{cs.name,
             cs.name,
             "component",
             c->first,
             c->second,
             {},
             {},
             static_cast<std::uint8_t>(cs.inertia ? 1 : 0),
             std::optional<std::optional<std::string>>(std::in_place, cs.strategy)};
    apply_offsets(r, cs.label);
    b.upsert_component(r);
  }
  for (const PlacedName& n : s.notes) {
    auto c = check_coordinates(quoted_subject("Note ", n.name), n.visibility, n.evolution);
    if (!c) return Fail(std::move(c.error()));
    m.notes.push_back(Note{n.name, c->first, c->second});
  }
  for (const PipelineStatement& p : s.pipelines) {
    auto parent = b.ids.find(p.name);
    if (parent == b.ids.end())
      return Fail(content_error(quoted_subject("Pipeline ", p.name) +
                                " must reference an existing component with coordinates."));
    // Copy the index and the visibility now: adding members below can reallocate the components
    // vector, so no reference into it may be held across upsert_component.
    const std::size_t parent_at = parent->second;
    const double visibility = m.components[parent_at].visibility;
    std::size_t at;
    if (auto it = b.pipelines.find(p.name); it != b.pipelines.end()) {
      at = it->second;
      // A repeated pipeline starts again with an empty member list in its old position, though
      // components added by the earlier one stay in the map.
      m.pipelines[at] = Pipeline{{}, p.name};
    } else {
      at = m.pipelines.size();
      m.pipelines.push_back(Pipeline{{}, p.name});
      b.pipelines.emplace(p.name, at);
    }
    m.components[parent_at].pipeline_parent = true;
    for (const PipelineMember& mem : p.members) {
      auto e =
          percent_coordinate(quoted_subject("Pipeline component ", mem.name) + " evolution", mem.evolution);
      if (!e) return Fail(std::move(e.error()));
      // The parent name is put in front of the id so that two pipelines can each have a member of
      // the same name. Members have no visibility of their own and take the parent's.
      Record r{p.name + "_" + mem.name,
               mem.name,
               "pipeline-component",
               *e,
               visibility,
               {},
               {},
               std::uint8_t{2},
               std::optional<std::optional<std::string>>(std::in_place, std::nullopt)};
      apply_offsets(r, mem.label);
      const std::size_t c = b.upsert_component(r);
      m.components[c].in_pipeline = true;
      m.pipelines[at].members.push_back(r.id);
    }
  }
  for (const LinkStatement& l : s.links) {
    WardleyLink w;
    // Either pattern marks the link as dashed, so "-.->" gives a dashed link and "->" or "-->"
    // does not.
    w.dashed =
        l.arrow && (l.arrow->find("-.->") != std::string::npos || l.arrow->find(".-.") != std::string::npos);
    std::optional<std::string> flow;
    if (l.arrow && l.arrow->starts_with("+")) {
      // For "+'data'>" the closing quote is at index 6, so flow is the 4 characters from index 2,
      // "data". The "<>" test has to come first, since such an arrow also contains '<' and '>'.
      const std::string& a = *l.arrow;
      if (a.starts_with("+'"))
        if (const std::size_t q = a.find('\'', 2); q != std::string::npos) flow = a.substr(2, q - 2);
      w.arrow = a.find("<>") != std::string::npos  ? ArrowEnds::Both
                : a.find('<') != std::string::npos ? ArrowEnds::Source
                : a.find('>') != std::string::npos ? ArrowEnds::Target
                                                   : ArrowEnds::None;
    }
    auto port = [](const std::string& p) {
      return p == "+<>" ? ArrowEnds::Both : p == "+<" ? ArrowEnds::Source : ArrowEnds::Target;
    };
    // A port on the source name beats one on the target name, and either one replaces the ends
    // read from the arrow text.
    if (l.from_port)
      w.arrow = port(*l.from_port);
    else if (l.to_port)
      w.arrow = port(*l.to_port);
    w.from = b.resolve_link_end(l.from);
    w.to = b.resolve_link_end(l.to);
    // Text quoted inside the arrow takes precedence over the label after ';'.
    if (flow)
      w.label = flow;
    else if (l.label)
      w.label = l.label;
    m.links.push_back(std::move(w));
  }
  for (const auto& [name, value] : s.evolves) {
    auto it = b.ids.find(name);
    // An unknown name is skipped before its value is checked, so it cannot raise a range error.
    if (it == b.ids.end()) continue;
    auto e = percent_coordinate(quoted_subject("Evolve target for ", name), value);
    if (!e) return Fail(std::move(e.error()));
    Trend t{name, *e, m.components[it->second].visibility};
    if (auto ti = b.trends.find(name); ti != b.trends.end()) {
      // The last evolve statement for a name wins but keeps the position of the first.
      m.trends[ti->second] = std::move(t);
    } else {
      b.trends.emplace(name, m.trends.size());
      m.trends.push_back(std::move(t));
    }
  }
  if (!s.annotations_boxes.empty()) {
    // Later boxes are ignored without a range check. The stored pair is (evolution, visibility),
    // the reverse of the source order.
    auto c =
        check_coordinates("Annotations box", s.annotations_boxes[0].first, s.annotations_boxes[0].second);
    if (!c) return Fail(std::move(c.error()));
    m.annotations_box = *c;
  }
  for (const AnnotationStatement& a : s.annotations) {
    auto c = check_coordinates("Annotation " + number_text(a.number), a.visibility, a.evolution);
    if (!c) return Fail(std::move(c.error()));
    m.annotations.push_back(Annotation{{*c}, a.text, a.number});
  }
  for (int k = 0; k < 2; ++k) {
    for (const PlacedName& a : k == 0 ? s.accelerators : s.deaccelerators) {
      auto c = check_coordinates(quoted_subject(k == 0 ? "Accelerator " : "Deaccelerator ", a.name),
                                 a.visibility, a.evolution);
      if (!c) return Fail(std::move(c.error()));
      (k == 0 ? m.accelerators : m.deaccelerators).push_back(Accelerator{a.name, c->first, c->second});
    }
  }
  if (s.acc_descr && !s.acc_descr->empty()) m.acc_descr = chart::finish_acc_descr(*s.acc_descr);
  if (s.acc_title && !s.acc_title->empty()) m.acc_title = std::string(util::js_trim_start(*s.acc_title));
  m.title = chart::choose_title(s.title, front_matter_title);
  // A member of a local object is not moved implicitly, so without std::move the whole map would
  // be copied.
  return std::move(b.map);
}

}  // namespace orvane::diagrams::wardley
