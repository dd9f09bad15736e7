// The use-case model builder: declarations, relationships, metadata and
// reference checks; the first violation ends the build.
#include "diagrams/usecase/model.h"

#include <algorithm>
#include <map>

#include "util/unicode.h"

namespace orvane::diagrams::usecase {
namespace {

// Lines, columns, offsets and the numbers in generated IDs stop at this value instead of growing
// further.
constexpr std::uint64_t kCap = 4294967295u;

// The values index kKindNames, so both lists must keep the same order.
enum Kind : std::uint8_t { kActor, kBoundary, kEdge, kJson, kUsecase };
constexpr std::string_view kKindNames[] = {"actor", "boundary", "edge", "json", "usecase"};

// Byte offsets into the source, end exclusive.
struct Span {
  std::size_t start = 0, end = 0;
};

// One entry of the ID table that all kinds share. The label is quoted in conflict messages only
// when generated is set.
struct Declaration {
  std::optional<std::string> label;
  Span span;
  bool generated = false;
  Kind kind = kUsecase;
};

// A node while its declarations are still being merged. The optional fields tell "not stated" from
// a stated value, which the conflict checks need: an unset business can still take either value,
// but a stated false clashes with true.
struct WorkNode {
  // Index into the boundary statements of the parse result, not into boundaries_; several
  // statements may carry the same name.
  std::optional<std::size_t> boundary;
  std::optional<Span> stereotype_span;
  std::vector<std::string> classes;
  std::string id, label;
  bool label_markdown = false;
  Span span;
  bool generated = false;
  std::optional<std::string> icon, stereotype;
  bool is_actor = false;
  std::optional<bool> business;
  // 2 means that no shape was stated, so a later declaration may still fill it in; 1 is
  // rectangular.
  std::uint8_t shape = 2;
  // 0 for "awesome", 1 for "hollow", 3 for "normal". The value 2 appears only in the finished
  // model, for an actor with an icon.
  std::optional<std::uint8_t> geometry;
};

// members stays empty until all the checks in run have passed, and package stays unset until a
// metadata statement gives a type.
struct WorkBoundary {
  std::vector<std::string> classes, members;
  std::string id, title;
  bool title_markdown = false;
  Span span;
  bool generated = false;
  std::optional<bool> package;
};

// Code points from 0x10000 up take two UTF-16 units, the others one. A character that starts
// before end is counted whole. A decoded length of 0 still moves on by one byte, or the loop would
// not finish.
std::uint64_t utf16_units(std::string_view s, std::size_t end) {
  std::uint64_t n = 0;
  for (std::size_t i = 0; i < end && i < s.size();) {
    const auto d = util::decode_utf8(s, i);
    n += d.cp >= 0x10000 ? 2 : 1;
    i += d.len ? d.len : 1;
  }
  return n;
}

// An offset past the end or inside a character gives the length of the whole source.
std::uint64_t offset_units(std::string_view s, std::size_t offset) {
  if (offset > s.size() || !util::is_char_boundary(s, offset)) return utf16_units(s, s.size());
  return utf16_units(s, offset);
}

// Keeps the order of first appearance and adds a name once, even when names itself repeats it.
void merge_class_names(std::vector<std::string>& list, const std::vector<std::string>& names) {
  for (const auto& n : names)
    if (std::find(list.begin(), list.end(), n) == list.end()) list.push_back(n);
}

// Refers to the source and the parse result without copying them, so both must outlive it. run
// moves texts and lists out of the parse result, which makes an object good for a single run.
class Builder {
 public:
  Builder(std::string_view source, UseCaseParseResult& p) : src_(source), p_(p) {}

  std::expected<UseCaseModel, CompileError> run(std::optional<std::string> title);

 private:
  using Fail = std::unexpected<CompileError>;

  // The message is put in after the call, so it stands exactly as built here.
  CompileError error_at(std::string message, Span span) const {
    CompileError e = error::usecase_error_at(src_, std::min(span.start, src_.size()), kErrorContent, "");
    e.message = std::move(message);
    return e;
  }
  CompileError invalid_for(std::string message, Span span) const {
    return error_at(message + " at " + format_source_span(src_, span.start, span.end), span);
  }
  static std::string label_suffix(const std::optional<std::string>& l) {
    return l ? " (label \"" + *l + "\")" : std::string();
  }
  // The error is placed at the later declaration; the earlier one appears only in the text.
  CompileError conflict(std::string message, Span span, const std::optional<std::string>& label, Span earlier,
                        const std::optional<std::string>& earlier_label) const {
    std::string m = message + " at " + format_source_span(src_, span.start, span.end) + label_suffix(label) +
                    "; previous declaration at " + format_source_span(src_, earlier.start, earlier.end) +
                    label_suffix(earlier_label);
    return error_at(std::move(m), span);
  }
  CompileError property_error(const MetadataProperty& p, std::string_view kind, std::string_view name) const {
    return invalid_for("Metadata property '" + p.key + "' is invalid for " + std::string(kind) + " '" +
                           std::string(name) + "'",
                       {p.start, p.end});
  }

  // Looks an ID up without entering it. A new ID passes, and so does a repeat of the same kind
  // when neither side was generated; the caller then merges the two. A generated ID that meets any
  // other declaration is an error, and its label goes into the message.
  std::optional<CompileError> check_declaration(const NodeReference& r, Kind kind) const {
    auto it = table_.find(r.name);
    if (it == table_.end()) return std::nullopt;
    const Declaration& d = it->second;
    std::optional<std::string> new_label = r.generated ? std::optional<std::string>(r.label) : std::nullopt;
    std::optional<std::string> old_label = d.generated ? d.label : std::nullopt;
    if (d.kind == kind) {
      if (!r.generated && !d.generated) return std::nullopt;
      return conflict("Generated ID '" + r.name + "' collides with another declaration", {r.start, r.end},
                      new_label, d.span, old_label);
    }
    return conflict("ID '" + r.name + "' is declared as both " + std::string(kKindNames[d.kind]) + " and " +
                        std::string(kKindNames[kind]),
                    {r.start, r.end}, new_label, d.span, old_label);
  }

  // Stricter than check_declaration: a JSON object or a named relationship cannot repeat an ID,
  // not even one of its own kind. On success the ID is entered in the table.
  std::optional<CompileError> declare_unique(const std::string& name, Span span, Kind kind) {
    auto it = table_.find(name);
    if (it != table_.end())
      return conflict(
          "ID '" + name + "' is declared more than once (" + std::string(kKindNames[it->second.kind]) +
              " and " + std::string(kKindNames[kind]) + ")",
          span, std::nullopt, it->second.span, it->second.generated ? it->second.label : std::nullopt);
    table_[name] = Declaration{std::nullopt, span, false, kind};
    return std::nullopt;
  }

  std::optional<CompileError> apply_node_metadata(WorkNode& n, const std::vector<MetadataProperty>& props,
                                                  bool overriding) const {
    // With overriding false, as for declarations, an equal value may repeat and a different one is
    // a conflict; with true, as for metadata statements, the last value wins. An actor with
    // "hollow" and then "normal" has geometry 1 when 3 arrives: an error in the first mode, 3 in
    // the second.
    for (const auto& p : props) {
      const auto* text = std::get_if<std::string>(&p.value);
      const auto* flag = std::get_if<bool>(&p.value);
      if (n.is_actor) {
        bool clash = false;
        if (p.key == "type" && text && (*text == "normal" || *text == "hollow" || *text == "awesome")) {
          const std::uint8_t g = *text == "awesome" ? 0 : *text == "hollow" ? 1 : 3;
          clash = n.geometry && *n.geometry != g;
          if (!clash || overriding) n.geometry = g;
        } else if (p.key == "icon" && text) {
          clash = n.icon && *n.icon != *text;
          if (!clash || overriding) n.icon = *text;
        } else if (p.key == "business" && flag) {
          clash = n.business && *n.business != *flag;
          if (!clash || overriding) n.business = *flag;
        } else {
          // Reached for an unknown key, but also for a known key with a value of the wrong type
          // or, for "type", an unknown word.
          return property_error(p, "actor", n.id);
        }
        if (clash && !overriding)
          return conflict("Actor '" + n.id + "' has conflicting " + p.key + " metadata", {p.start, p.end},
                          std::nullopt, n.span, std::nullopt);
      } else {
        // A use case takes no property but business, and that only as a boolean.
        if (p.key != "business" || !flag) return property_error(p, "usecase", n.id);
        if (n.business && *n.business != *flag && !overriding)
          return conflict("Use case '" + n.id + "' has conflicting business metadata", {p.start, p.end},
                          std::nullopt, n.span, std::nullopt);
        n.business = *flag;
      }
    }
    return std::nullopt;
  }

  // The boundary statement a declaration stands in, when it has a name.
  std::optional<std::size_t> named_boundary(const DeclarationStatement& d) const {
    // A declaration inside a boundary with an empty name is treated as standing in no boundary.
    if (!d.boundary || *d.boundary >= p_.boundaries.size()) return std::nullopt;
    if (p_.boundaries[*d.boundary].reference.name.empty()) return std::nullopt;
    return d.boundary;
  }

  void mention(const std::string& name, std::size_t offset) {
    // Keeps the smallest offset, so the order of the calls does not matter.
    auto [it, fresh] = first_mention_.emplace(name, offset);
    if (!fresh) it->second = std::min(it->second, offset);
  }

  std::optional<CompileError> declare_node(const DeclarationStatement& d);
  std::expected<Kind, CompileError> resolve_endpoint(const Endpoint& e);
  std::optional<CompileError> relationships();
  std::optional<CompileError> metadata_statements();
  std::optional<CompileError> node_checks() const;
  std::optional<CompileError> finish(UseCaseModel& m);

  std::string_view src_;
  UseCaseParseResult& p_;
  // Where each name first appears, as a declaration or as a relationship endpoint; run sorts the
  // nodes, boundaries and JSON objects of the model by it.
  std::map<std::string, std::size_t, std::less<>> first_mention_;
  // One namespace for all kinds: an actor and a boundary, for example, cannot share an ID.
  // Generated relationship IDs are not entered here.
  std::map<std::string, Declaration, std::less<>> table_;
  // These map an ID to a position in the vectors below. The vectors grow while the maps are
  // filled, so a position stays valid where a pointer could not.
  std::map<std::string, std::size_t, std::less<>> node_index_, boundary_index_, relationship_index_;
  std::vector<WorkNode> nodes_;
  std::vector<WorkBoundary> boundaries_;
  std::vector<RelationshipElement> relationships_;
};

// The first declaration of an ID creates the node; later ones may add what is still open but not
// contradict what was stated.
std::optional<CompileError> Builder::declare_node(const DeclarationStatement& d) {
  const NodeReference& r = d.reference;
  const Kind kind = d.is_actor ? kActor : kUsecase;
  // After this check, a node already listed under the same ID has the same kind, so the merge
  // below need not compare is_actor.
  if (auto e = check_declaration(r, kind)) return e;
  const std::uint8_t shape = d.bracket == 1 ? 1 : d.bracket == 0 ? 0 : 2;
  const auto boundary = named_boundary(d);
  const Span span{r.start, r.end};
  auto it = node_index_.find(r.name);
  if (it != node_index_.end()) {
    WorkNode& e = nodes_[it->second];
    if (e.label != r.label || e.label_markdown != r.label_markdown)
      return conflict("ID '" + r.name + "' has conflicting labels", span, std::nullopt, e.span, std::nullopt);
    if (e.shape != 2 && shape != 2 && e.shape != shape)
      return conflict("Use case '" + r.name + "' has conflicting shapes", span, std::nullopt, e.span,
                      std::nullopt);
    // Compared by name and not by index, since two statements may reopen the same boundary. The
    // error points at the two boundary names instead of the node.
    if (e.boundary && boundary &&
        p_.boundaries[*e.boundary].reference.name != p_.boundaries[*boundary].reference.name) {
      const auto& nb = p_.boundaries[*boundary].reference;
      const auto& ob = p_.boundaries[*e.boundary].reference;
      return conflict("Element '" + r.name + "' belongs to more than one system boundary", {nb.start, nb.end},
                      std::nullopt, {ob.start, ob.end}, std::nullopt);
    }
    if (e.stereotype && d.stereotype && *e.stereotype != *d.stereotype)
      return conflict("Element '" + r.name + "' has conflicting stereotypes", span, std::nullopt,
                      e.stereotype_span.value_or(e.span), std::nullopt);
    // What the node already has stays; only gaps are filled. A node first declared outside any
    // boundary can still be placed in one by a later declaration.
    if (e.shape == 2) e.shape = shape;
    if (!e.boundary) e.boundary = boundary;
    if (!e.stereotype && d.stereotype) {
      e.stereotype = d.stereotype;
      e.stereotype_span = span;
    }
    merge_class_names(e.classes, d.classes);
    if (d.metadata)
      if (auto err = apply_node_metadata(e, *d.metadata, false)) return err;
    return std::nullopt;
  }
  WorkNode n;
  n.boundary = boundary;
  if (d.stereotype) {
    n.stereotype = d.stereotype;
    n.stereotype_span = span;
  }
  n.classes = d.classes;
  n.id = r.name;
  n.label = r.label;
  n.label_markdown = r.label_markdown;
  n.span = span;
  n.generated = r.generated;
  n.is_actor = d.is_actor;
  n.shape = shape;
  // n has no metadata yet, so a conflict found here lies within this declaration's own list.
  if (d.metadata)
    if (auto err = apply_node_metadata(n, *d.metadata, false)) return err;
  // The current size is the position n is about to take, and the ID must be read before n is moved
  // away.
  node_index_[n.id] = nodes_.size();
  table_[n.id] = Declaration{r.label, span, r.generated, kind};
  nodes_.push_back(std::move(n));
  return std::nullopt;
}

// Returns the kind of the element an endpoint names, and creates a use case when the name is
// unknown.
std::expected<Kind, CompileError> Builder::resolve_endpoint(const Endpoint& e) {
  const NodeReference& r = e.reference;
  if (e.has_classes && !e.declared)
    return Fail(invalid_for("Relationship endpoint '" + r.name + "' uses ::: without declaring the node",
                            {r.start, r.end}));
  // run enters all declarations before it comes here, so a node may be declared after the
  // relationship that uses it.
  if (auto it = table_.find(r.name); it != table_.end()) return it->second.kind;
  // The new use case goes into the table as well, so the next relationship with the same name
  // finds it, and metadata, notes and styles can target it.
  WorkNode n;
  n.id = r.name;
  n.label = r.label;
  n.label_markdown = r.label_markdown;
  n.span = {r.start, r.end};
  n.generated = r.generated;
  n.shape = 0;
  node_index_[n.id] = nodes_.size();
  table_[n.id] = Declaration{r.label, n.span, r.generated, kUsecase};
  mention(n.id, r.start);
  nodes_.push_back(std::move(n));
  return kUsecase;
}

// Works in statement order. Both ends are resolved before the rules for the kind of relationship
// are checked, because those rules compare the kinds of the two ends.
std::optional<CompileError> Builder::relationships() {
  std::uint64_t counter = 0;
  for (const RelationshipStatement& s : p_.relationships) {
    Kind kinds[2];
    const Endpoint* ends[2] = {&s.source, &s.target};
    for (int i = 0; i < 2; ++i) {
      auto k = resolve_endpoint(*ends[i]);
      if (!k) return std::move(k.error());
      kinds[i] = *k;
    }
    for (int i = 0; i < 2; ++i) {
      // This leaves boundaries and named relationships, which cannot be endpoints. The table
      // lookup below finds an entry, as resolve_endpoint has seen the name.
      if (kinds[i] == kActor || kinds[i] == kJson || kinds[i] == kUsecase) continue;
      const NodeReference& r = ends[i]->reference;
      return conflict("Relationship " + std::string(i == 0 ? "source" : "target") + " '" + r.name +
                          "' cannot be " + std::string(kKindNames[kinds[i]]),
                      {r.start, r.end}, std::nullopt, table_.at(r.name).span, std::nullopt);
    }
    const Span span{s.start, s.end};
    // Kinds 1 and 3 are extend and include, which join use cases only; 2 is generalization. The
    // JSON rule applies to the remaining kinds.
    if (s.kind == 1 || s.kind == 3) {
      if (kinds[0] != kUsecase || kinds[1] != kUsecase)
        return invalid_for(
            std::string(s.kind == 1 ? "extend" : "include") + " relationship requires use-case endpoints",
            span);
    } else if (s.kind == 2) {
      // Equal kinds alone are not enough: two JSON objects would pass that part, so the second
      // condition limits it to actors and use cases.
      if (kinds[0] != kinds[1] || (kinds[0] != kActor && kinds[0] != kUsecase))
        return invalid_for("Generalization requires actor-to-actor or use-case-to-use-case endpoints", span);
    } else if ((kinds[0] == kJson || kinds[1] == kJson) && s.arrow > 2) {
      return invalid_for("JSON relationship '" + s.source.reference.name + "' to '" +
                             s.target.reference.name +
                             "' permits only point, reversed-point, or markerless solid association",
                         span);
    }
    RelationshipElement r;
    if (s.id) {
      r.id = *s.id;
      r.explicit_id = true;
    } else {
      // The counter moves only for relationships without an ID of their own. If the second of
      // three is named, the others get "edge-0" and "edge-1".
      r.id = "edge-" + std::to_string(std::min(counter, kCap));
      ++counter;
    }
    // Generated IDs are indexed here too, which is how a class or style statement can reach a
    // relationship that the table does not list.
    relationship_index_[r.id] = relationships_.size();
    r.source = s.source.reference.name;
    r.target = s.target.reference.name;
    r.label = s.label;
    r.label_markdown = s.label_markdown;
    r.length = s.length;
    r.kind = s.kind;
    r.arrow = s.arrow;
    relationships_.push_back(std::move(r));
  }
  return std::nullopt;
}

// Guesses the kind of an unresolved target from its properties, only to add a hint to the error
// message. Kinds are struck out until one is left; none or several left means no hint.
std::optional<std::string_view> metadata_implied_kind(const std::vector<MetadataProperty>& props) {
  bool c[4] = {true, true, true, true};  // actor, usecase, boundary, edge
  // Sets the whole array instead of narrowing it, so a later property replaces the earlier
  // verdict; -1 strikes out all four kinds.
  auto only = [&](int k) {
    for (int i = 0; i < 4; ++i) c[i] = i == k;
  };
  for (const auto& p : props) {
    const auto* text = std::get_if<std::string>(&p.value);
    if (p.key == "icon") {
      only(0);
    } else if (p.key == "type") {
      if (text && (*text == "normal" || *text == "hollow" || *text == "awesome"))
        only(0);
      else if (text && (*text == "package" || *text == "rect"))
        only(2);
      else
        only(-1);
    } else if (p.key == "business") {
      // Actors and use cases both take business, so on its own it leaves two kinds and no hint;
      // together with icon it leaves the actor.
      c[2] = c[3] = false;
    } else if (p.key == "animate" || p.key == "animation") {
      only(3);
    } else {
      // An unknown key ends the guess, whatever the other properties say.
      return std::nullopt;
    }
  }
  static constexpr std::string_view names[] = {"actor", "usecase", "boundary", "edge"};
  int found = -1, count = 0;
  for (int i = 0; i < 4; ++i)
    if (c[i]) found = i, ++count;
  if (count != 1) return std::nullopt;
  return names[found];
}

// Runs after relationships(), when named relationships and the use cases created from endpoints
// can be found as targets. Statements are applied in order, so a later one wins.
std::optional<CompileError> Builder::metadata_statements() {
  for (const MetadataStatement& s : p_.metadata_statements) {
    const Span span{s.start, s.end};
    auto it = table_.find(s.target);
    if (it == table_.end()) {
      std::string m = "Metadata target '" + s.target + "' is unresolved";
      if (auto k = metadata_implied_kind(s.properties)) m += " (metadata implies " + std::string(*k) + ")";
      return invalid_for(std::move(m), span);
    }
    switch (it->second.kind) {
      case kActor:
      case kUsecase: {
        auto n = node_index_.find(s.target);
        if (n == node_index_.end()) break;
        // Overriding is on, so a metadata statement may replace a value given in the declaration.
        if (auto e = apply_node_metadata(nodes_[n->second], s.properties, true)) return e;
        break;
      }
      case kEdge: {
        auto r = relationship_index_.find(s.target);
        for (const auto& p : s.properties) {
          if (r == relationship_index_.end() || r->second >= relationships_.size())
            return property_error(p, "edge", s.target);
          RelationshipElement& rel = relationships_[r->second];
          const auto* text = std::get_if<std::string>(&p.value);
          const auto* flag = std::get_if<bool>(&p.value);
          if (p.key == "animate" && flag) {
            rel.animate = *flag;
          } else if (p.key == "animation" && text && (*text == "fast" || *text == "slow")) {
            rel.animation = *text;
            // A speed also turns the animation on; a later animate property in the list can change
            // the flag again until the pass at the end.
            rel.animate = true;
          } else {
            return property_error(p, "edge", s.target);
          }
        }
        break;
      }
      case kBoundary: {
        auto b = boundary_index_.find(s.target);
        for (const auto& p : s.properties) {
          const auto* text = std::get_if<std::string>(&p.value);
          // Both the key and the word must fit. "package" sets the flag and "rect" clears it, so
          // either can undo an earlier statement.
          if (p.key != "type" || !text || (*text != "rect" && *text != "package"))
            return property_error(p, "boundary", s.target);
          if (b != boundary_index_.end()) boundaries_[b->second].package = *text == "package";
        }
        break;
      }
      case kJson:
        // JSON objects take no properties at all. The first one is reported, while an empty list
        // passes.
        if (!s.properties.empty()) return property_error(s.properties.front(), "json", s.target);
        break;
    }
  }
  // An animation speed outweighs an animate of false given after it: "fast" followed by false ends
  // as true here.
  for (auto& r : relationships_)
    if (r.animation) r.animate = true;
  return std::nullopt;
}

// Checks combinations that depend on final values. It must follow metadata_statements(), since an
// override can create a forbidden pair or remove one.
std::optional<CompileError> Builder::node_checks() const {
  for (const WorkNode& n : nodes_) {
    // An empty icon counts as none, in step with non_empty in run.
    const bool has_icon = n.icon && !n.icon->empty();
    if (n.is_actor) {
      // "normal" is the one stated type that may go with an icon, so the geometry reported below
      // is either 0 or 1.
      if (has_icon && n.geometry && *n.geometry != 3)
        return invalid_for("Actor '" + n.id + "' cannot combine icon with type '" +
                               std::string(*n.geometry == 0 ? "awesome" : "hollow") + "'",
                           n.span);
      // A missing geometry passes here, since run turns it into "normal" when the actor has no
      // icon.
      if (n.business.value_or(false) && ((n.geometry && *n.geometry == 0) || has_icon))
        return invalid_for("Business actor '" + n.id + "' must use normal or hollow geometry", n.span);
    } else if (n.shape == 1 && n.business.value_or(false)) {
      return invalid_for("Rectangular use case '" + n.id + "' cannot be a business use case", n.span);
    }
  }
  return std::nullopt;
}

}  // namespace

std::string format_source_span(std::string_view source, std::size_t start, std::size_t end) {
  std::uint64_t line = 1;
  std::size_t line_start = 0;
  const std::size_t stop = std::min(start, source.size());
  for (std::size_t i = 0; i < stop; ++i) {
    if (source[i] == '\n' || source[i] == '\r') {
      // Takes a "\r\n" pair as one break. The "\n" is looked at only when it lies before start.
      if (source[i] == '\r' && i + 1 < stop && source[i + 1] == '\n') ++i;
      line = std::min<std::uint64_t>(line + 1, kCap);
      line_start = i + 1;
    }
  }
  std::uint64_t column = 1;
  // The column falls back to 1 when start is past the end or when either offset lies inside a
  // character.
  if (start <= source.size() && start >= line_start && util::is_char_boundary(source, start) &&
      (end > source.size() || util::is_char_boundary(source, std::min(end, source.size()))))
    column = std::min<std::uint64_t>(1 + utf16_units(source.substr(line_start), start - line_start), kCap);
  const std::uint64_t a = std::min(offset_units(source, start), kCap);
  const std::uint64_t b = std::min(offset_units(source, end), kCap);
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + " [" + std::to_string(a) +
         "," + std::to_string(b) + ")";
}

// Enters all declarations, resolves relationships, applies metadata and checks the results before
// it builds any part of the model. The first error ends the run.
std::expected<UseCaseModel, CompileError> Builder::run(std::optional<std::string> title) {
  // First mentions.
  for (const auto& r : p_.relationships) {
    // Endpoints count as mentions, so a node used in a relationship above its declaration takes
    // its place in the output from that use.
    mention(r.source.reference.name, r.source.reference.start);
    mention(r.target.reference.name, r.target.reference.start);
  }
  for (const auto& d : p_.declarations) mention(d.reference.name, d.reference.start);
  for (const auto& b : p_.boundaries) mention(b.reference.name, b.reference.start);
  for (const auto& j : p_.json_statements) mention(j.name, j.start);

  // Declarations in source order; equal offsets keep category order.
  struct Entry {
    std::size_t offset;
    int category;
    std::size_t index;
  };
  std::vector<Entry> order;
  for (std::size_t i = 0; i < p_.declarations.size(); ++i)
    order.push_back({p_.declarations[i].reference.start, 0, i});
  for (std::size_t i = 0; i < p_.boundaries.size(); ++i)
    order.push_back({p_.boundaries[i].reference.start, 1, i});
  for (std::size_t i = 0; i < p_.json_statements.size(); ++i)
    order.push_back({p_.json_statements[i].start, 2, i});
  // Relationships without an ID declare nothing and are left out, so the loop below can read the
  // ID of each category 3 entry.
  for (std::size_t i = 0; i < p_.relationships.size(); ++i)
    if (p_.relationships[i].id) order.push_back({p_.relationships[i].id_start, 3, i});
  // Sorting by offset makes the element that comes first in the source the "previous declaration"
  // in a conflict, whatever list it was parsed into.
  std::stable_sort(order.begin(), order.end(),
                   [](const Entry& a, const Entry& b) { return a.offset < b.offset; });
  for (const Entry& e : order) {
    std::optional<CompileError> err;
    if (e.category == 0) {
      err = declare_node(p_.declarations[e.index]);
    } else if (e.category == 1) {
      const BoundaryStatement& b = p_.boundaries[e.index];
      const NodeReference& r = b.reference;
      err = check_declaration(r, kBoundary);
      if (!err) {
        auto it = boundary_index_.find(r.name);
        if (it != boundary_index_.end()) {
          WorkBoundary& w = boundaries_[it->second];
          // A boundary may be opened again if title and Markdown flag are the same; the classes
          // are then merged and the first span is kept.
          if (w.title != r.label || w.title_markdown != r.label_markdown)
            err = conflict("Boundary '" + r.name + "' has conflicting titles", {r.start, r.end}, std::nullopt,
                           w.span, std::nullopt);
          else
            merge_class_names(w.classes, b.classes);
        } else {
          WorkBoundary w;
          w.classes = b.classes;
          w.id = r.name;
          w.title = r.label;
          w.title_markdown = r.label_markdown;
          w.span = {r.start, r.end};
          w.generated = r.generated;
          boundary_index_[w.id] = boundaries_.size();
          // check_declaration only reads the table, so the boundary has to be entered here for
          // later declarations to meet it.
          table_[w.id] = Declaration{r.label, w.span, r.generated, kBoundary};
          boundaries_.push_back(std::move(w));
        }
      }
    } else if (e.category == 2) {
      const JsonStatement& j = p_.json_statements[e.index];
      err = declare_unique(j.name, {j.start, j.end}, kJson);
    } else {
      const RelationshipStatement& r = p_.relationships[e.index];
      err = declare_unique(*r.id, {r.id_start, r.id_end}, kEdge);
    }
    if (err) return Fail(std::move(*err));
  }
  // The order is fixed: endpoints need the full table, metadata needs the relationships just
  // built, and the node checks need the final metadata.
  if (auto e = relationships()) return Fail(std::move(*e));
  if (auto e = metadata_statements()) return Fail(std::move(*e));
  if (auto e = node_checks()) return Fail(std::move(*e));

  // Boundary members, by declaration position.
  std::vector<std::size_t> decl_order(p_.declarations.size());
  for (std::size_t i = 0; i < decl_order.size(); ++i) decl_order[i] = i;
  std::stable_sort(decl_order.begin(), decl_order.end(), [&](std::size_t a, std::size_t b) {
    return p_.declarations[a].reference.start < p_.declarations[b].reference.start;
  });
  // Only declarations make members, so a use case created from an endpoint is in no list. A node
  // declared twice in one boundary is listed once.
  for (std::size_t i : decl_order) {
    const auto& d = p_.declarations[i];
    auto b = named_boundary(d);
    if (!b) continue;
    // Looked up by name, which brings the statements that reopen a boundary together in one member
    // list.
    auto it = boundary_index_.find(p_.boundaries[*b].reference.name);
    if (it == boundary_index_.end()) continue;
    auto& members = boundaries_[it->second].members;
    if (std::find(members.begin(), members.end(), d.reference.name) == members.end())
      members.push_back(d.reference.name);
  }

  UseCaseModel m;
  m.acc_description.reserve(p_.acc_description.size());
  {
    const std::string_view s = p_.acc_description;
    bool skipping = false;
    for (std::size_t i = 0; i < s.size();) {
      const auto d = util::decode_utf8(s, i);
      const std::size_t len = d.len ? d.len : 1;
      // After a line feed all white space is dropped up to the next visible character, further
      // line breaks included: "a\n  \n b" becomes "a\nb". White space elsewhere, also at the very
      // start, is kept.
      const bool ws = util::is_js_whitespace(d.cp) || d.cp == 0x0A || d.cp == 0x0D || d.cp == 0x2028 ||
                      d.cp == 0x2029 || d.cp == 0x0B || d.cp == 0x0C;
      if (skipping && ws) {
        i += len;
        continue;
      }
      skipping = false;
      m.acc_description.append(s.substr(i, len));
      if (d.cp == 0x0A) skipping = true;
      i += len;
    }
  }
  // The unchanged text is kept beside the trimmed one. The move has to come after the loop above,
  // which reads it.
  m.acc_description_source = std::move(p_.acc_description);
  m.acc_title = std::move(p_.acc_title);
  if (p_.direction) m.direction = *p_.direction;
  m.title = std::move(title);

  auto mention_of = [&](const std::string& id) {
    auto it = first_mention_.find(id);
    // A name without a mention gets the largest offset and so sorts last.
    return it == first_mention_.end() ? std::size_t(-1) : it->second;
  };
  std::vector<std::size_t> node_order(nodes_.size());
  for (std::size_t i = 0; i < node_order.size(); ++i) node_order[i] = i;
  // Positions are sorted here, not the nodes. Actors and use cases go to separate lists below,
  // each in the order of first mention.
  std::stable_sort(node_order.begin(), node_order.end(), [&](std::size_t a, std::size_t b) {
    return mention_of(nodes_[a].id) < mention_of(nodes_[b].id);
  });
  auto boundary_name = [&](const WorkNode& n) -> std::optional<std::string> {
    if (!n.boundary || *n.boundary >= p_.boundaries.size()) return std::nullopt;
    const std::string& name = p_.boundaries[*n.boundary].reference.name;
    if (name.empty()) return std::nullopt;
    return name;
  };
  auto non_empty = [](std::optional<std::string>& s) {
    // Turns an empty text into no value. A text that is there is moved out, so the node's own copy
    // is not to be used afterwards.
    return s && !s->empty() ? std::move(s) : std::nullopt;
  };
  for (std::size_t i : node_order) {
    WorkNode& n = nodes_[i];
    if (n.is_actor) {
      ActorElement a;
      a.classes = n.classes;
      a.id = n.id;
      a.label = n.label;
      a.icon = non_empty(n.icon);
      a.boundary = boundary_name(n);
      a.stereotype = non_empty(n.stereotype);
      a.business = n.business.value_or(false);
      a.label_markdown = n.label_markdown;
      // Reads a.icon, so it must come after that is set. An icon always gives 2; without one, a
      // geometry that was not stated becomes 3, "normal".
      a.geometry = a.icon ? 2 : n.geometry.value_or(3);
      m.actors.push_back(std::move(a));
    } else {
      UseCaseElement u;
      u.classes = n.classes;
      u.id = n.id;
      u.label = n.label;
      u.boundary = boundary_name(n);
      u.stereotype = non_empty(n.stereotype);
      u.business = n.business.value_or(false);
      u.label_markdown = n.label_markdown;
      // An unstated shape, 2, ends up as 0 like the other non-rectangular one.
      u.shape = n.shape == 1 ? 1 : 0;
      m.use_cases.push_back(std::move(u));
    }
  }
  std::vector<std::size_t> border(boundaries_.size());
  for (std::size_t i = 0; i < border.size(); ++i) border[i] = i;
  std::stable_sort(border.begin(), border.end(), [&](std::size_t a, std::size_t b) {
    return mention_of(boundaries_[a].id) < mention_of(boundaries_[b].id);
  });
  for (std::size_t i : border) {
    WorkBoundary& w = boundaries_[i];
    m.boundaries.push_back({std::move(w.classes),
                            w.id,
                            std::move(w.title),
                            std::move(w.members),
                            {},
                            w.title_markdown,
                            w.package.value_or(false)});
  }
  std::vector<std::size_t> jorder(p_.json_statements.size());
  for (std::size_t i = 0; i < jorder.size(); ++i) jorder[i] = i;
  std::stable_sort(jorder.begin(), jorder.end(), [&](std::size_t a, std::size_t b) {
    return mention_of(p_.json_statements[a].name) < mention_of(p_.json_statements[b].name);
  });
  for (std::size_t i : jorder) {
    JsonStatement& j = p_.json_statements[i];
    m.json_objects.push_back({std::move(j.classes), j.name, {}, std::move(j.entries)});
  }
  // The order does not change in the move, so the positions in relationship_index_ hold for the
  // model's list too, and finish relies on that.
  m.relationships = std::move(relationships_);
  if (auto e = finish(m)) return Fail(std::move(*e));
  return m;
}

// Adds notes, class definitions, classes and styles to a model whose element lists are complete.
// It must run last, because it works with positions in those lists.
std::optional<CompileError> Builder::finish(UseCaseModel& m) {
  std::uint64_t index = 0;
  for (const NoteStatement& n : p_.notes) {
    const Span span{n.start, n.end};
    auto it = table_.find(n.target);
    if (it == table_.end()) return invalid_for("Note target '" + n.target + "' is unresolved", span);
    // Boundaries, JSON objects and relationships cannot carry a note; the message names the kind
    // that was found and where it was declared.
    if (it->second.kind != kActor && it->second.kind != kUsecase)
      return conflict("Note target '" + n.target + "' must be an actor or use case, not " +
                          std::string(kKindNames[it->second.kind]),
                      span, std::nullopt, it->second.span, std::nullopt);
    m.notes.push_back({"note-" + std::to_string(std::min(index, kCap)), n.text, n.target, n.text_markdown});
    ++index;
  }
  for (const ClassDefStatement& c : p_.class_defs)
    for (const auto& name : c.names) {
      // Defining a class again replaces its declarations and keeps its first place in the list;
      // the two sets are not merged.
      auto it = std::find_if(m.class_defs.begin(), m.class_defs.end(),
                             [&](const ClassDefinition& d) { return d.name == name; });
      if (it != m.class_defs.end())
        it->declarations = c.declarations;
      else
        m.class_defs.push_back({name, c.declarations});
    }
  // Maps from ids to element positions, for class and style targets.
  std::map<std::string_view, std::size_t> actors, use_cases, boundaries, jsons;
  // The keys are views of the IDs held in m, so its element lists must not grow or be reordered
  // while these maps are in use.
  for (std::size_t i = 0; i < m.actors.size(); ++i) actors.emplace(m.actors[i].id, i);
  for (std::size_t i = 0; i < m.use_cases.size(); ++i) use_cases.emplace(m.use_cases[i].id, i);
  for (std::size_t i = 0; i < m.boundaries.size(); ++i) boundaries.emplace(m.boundaries[i].id, i);
  for (std::size_t i = 0; i < m.json_objects.size(); ++i) jsons.emplace(m.json_objects[i].id, i);
  using Lists = std::pair<std::vector<std::string>*, std::vector<std::string>*>;
  // Finds the class list and the style list of an element by ID. The table decides which map to
  // search; a name that is no node, boundary or JSON object is tried as a relationship, generated
  // IDs such as "edge-0" included.
  auto target = [&](const std::string& name, Span span) -> std::expected<Lists, CompileError> {
    auto it = table_.find(name);
    auto pick = [&](auto& map, auto& list) -> std::optional<Lists> {
      auto f = map.find(name);
      if (f == map.end()) return std::nullopt;
      // These pointers go into the model's own vectors and are used at once by the loops below,
      // which add to the inner lists only.
      return Lists{&list[f->second].classes, &list[f->second].styles};
    };
    std::optional<Lists> found;
    if (it != table_.end() && it->second.kind == kActor)
      found = pick(actors, m.actors);
    else if (it != table_.end() && it->second.kind == kUsecase)
      found = pick(use_cases, m.use_cases);
    else if (it != table_.end() && it->second.kind == kBoundary)
      found = pick(boundaries, m.boundaries);
    else if (it != table_.end() && it->second.kind == kJson)
      found = pick(jsons, m.json_objects);
    else if (auto r = relationship_index_.find(name);
             r != relationship_index_.end() && r->second < m.relationships.size())
      found = Lists{&m.relationships[r->second].classes, &m.relationships[r->second].styles};
    if (!found)
      return Fail(invalid_for("Class/style target '" + name + "' is unresolved or anonymous", span));
    return *found;
  };
  for (const ClassStatement& c : p_.class_statements)
    for (const auto& [name, range] : c.targets) {
      auto t = target(name, {range.first, range.second});
      if (!t) return std::move(t.error());
      // Classes given here join those from the declaration, without duplicates.
      merge_class_names(*t->first, c.classes);
    }
  for (const StyleStatement& s : p_.styles) {
    auto t = target(s.target, {s.start, s.end});
    if (!t) return std::move(t.error());
    // Style declarations are appended in statement order and repeats are kept, unlike class names.
    t->second->insert(t->second->end(), s.declarations.begin(), s.declarations.end());
  }
  return std::nullopt;
}

// Takes the parse result by value, because the builder moves parts of it into the model. source
// must be the text it was parsed from, since all spans are offsets into it.
std::expected<UseCaseModel, CompileError> build_usecase_model(std::string_view source,
                                                              UseCaseParseResult parsed,
                                                              std::optional<std::string> title) {
  Builder b(source, parsed);
  return b.run(std::move(title));
}

// Parses the source and builds the model from the result. An error from the parser is passed on
// unchanged, and then no model is built.
std::expected<UseCaseModel, CompileError> parse_usecase(std::string_view source,
                                                        std::optional<std::string> title) {
  auto parsed = parse_usecase_source(source);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  return build_usecase_model(source, std::move(*parsed), std::move(title));
}

}  // namespace orvane::diagrams::usecase
