/*
 * Reads the structure tree of a tagged PDF into owned StructElement values, then answers questions
 * about them without going back to the document. load_structure_tree builds the role map and hands
 * the root's kids to a Walker, which recurses through /K under shared budgets and records whether
 * anything was cut. The resulting elements go to mcid_roles_by_page, collect_tagged_tables or
 * count_mcids. The first two also need the page ids in document order, since a page's number is
 * its place in that list.
 */
#include "structure_tree/tree.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "base/log.h"
#include "extractor/text_string.h"

namespace pagesift::structure_tree {
namespace {

using object::Object;
using ostrel::base::LogLevel;

constexpr const char* kTarget = "pagesift::structure_tree";

void debug(const std::string& message) { ostrel::base::log(LogLevel::Debug, kTarget, message); }

std::string name_text(const Object& name) {
  std::string n = name.name();
  if (!n.empty() && n.front() == '/') n.erase(0, 1);
  return lossy_utf8(n);
}

// The stored name keeps its slash, hence the extra character: "MCR" matches "/MCR", whose length
// is 3 + 1.
bool is_type(const Object& dict, std::string_view type) {
  const Object t = dict.get("/Type");
  return t.is_name() && t.name().size() == type.size() + 1 &&
         t.name().compare(1, std::string::npos, type) == 0;
}

// A value held through a reference is ignored here, even when it leads to a string.
std::optional<std::string> text_entry(const Object& dict, std::string_view key) {
  const Object v = dict.get(key);
  if (v.reference() || !v.is_string()) return std::nullopt;
  return decode_text_string(v.string_bytes());
}

// Recursive reader whose budgets and flags last for the whole tree, so one Walker has to serve all
// top-level kids. A cut does not throw: what was read so far stays in the output and `truncated`
// is set.
class Walker {
 public:
  Walker(RoleMap roles) : roles_(std::move(roles)) {}

  // Ids on the path from the root to the current element, not all ids met. An element under two
  // parents is therefore read twice, while one that contains itself is refused.
  std::set<ObjectId> ancestors;
  // Paid for elements and MCIDs. The traversal budget is paid for entries of /K arrays instead, so
  // a huge array of unusable entries also comes to an end.
  std::size_t node_budget = kNodeBudget;
  std::size_t traversal_budget = kTraversalBudget;
  bool truncated = false;
  // Set when a span's two units cannot be paid. It ends the walk even though one unit may be left,
  // so that later, cheaper nodes are not taken after a gap.
  bool stopped = false;

  void read_top_kid(const Object& kid, std::optional<ObjectId> page, std::vector<StructElement>& out) {
    if (node_budget == 0 || stopped) {
      truncated = true;
      return;
    }
    const auto id = kid.reference();
    if (id) {
      if (ancestors.contains(*id)) {
        truncated = true;
        return;
      }
      ancestors.insert(*id);
    }
    if (kid.is_integer()) {
      // A bare MCID at the top has no element to belong to, so it gets a Span of its own: one unit
      // for the element and one for the MCID.
      if (node_budget < 2) {
        truncated = stopped = true;
      } else {
        node_budget -= 2;
        out.push_back(span_element(kid.integer_value(), page));
      }
    } else if (kid.is_dictionary() || kid.is_stream()) {
      read_element(kid, 0, page, out);
    }
    // Taken off the path again so that a later sibling may refer to the same object.
    if (id) ancestors.erase(*id);
  }

 private:
  static StructElement span_element(std::int64_t mcid, std::optional<ObjectId> page) {
    StructElement e;
    e.role = StructRole{"Span", false};
    e.mcids.push_back(McidRef{mcid, page});
    return e;
  }

  // The structure type of an element. Some producers write a standard type
  // without the slash of a name; the object reader keeps that as a string or
  // keyword, which is taken when it spells a standard type.
  static std::optional<std::string> struct_type(const Object& s) {
    if (s.is_name()) return name_text(s);
    if (s.is_string()) {
      std::string bytes = s.string_bytes();
      if (is_standard_struct_type(bytes)) return bytes;
    }
    return std::nullopt;
  }

  // Adds content to an element that is already paid for, so it costs one unit where a span costs
  // two.
  void add_mcid(StructElement& e, std::int64_t mcid, std::optional<ObjectId> page) {
    if (node_budget == 0) {
      truncated = true;
      return;
    }
    --node_budget;
    e.mcids.push_back(McidRef{mcid, page});
  }

  void read_child(const Object& kid, int depth, std::optional<ObjectId> page,
                  std::vector<StructElement>& out) {
    if (node_budget == 0 || stopped) {
      truncated = true;
      return;
    }
    const auto id = kid.reference();
    if (id && ancestors.contains(*id)) {
      truncated = true;
      return;
    }
    if (id) ancestors.insert(*id);
    read_element(kid, depth + 1, page, out);
    if (id) ancestors.erase(*id);
  }

  // Appends at most one element to `out`, with its subtree inside it. `page` is passed by value: a
  // /Pg found here applies to this element and what is below it, not to its siblings.
  void read_element(const Object& dict, int depth, std::optional<ObjectId> page,
                    std::vector<StructElement>& out) {
    // Top-level kids start at depth 0, so elements at depths 0 to 63 are read.
    if (depth >= kMaxDepth) {
      truncated = true;
      return;
    }
    // Reached only for a marked-content reference among the top-level kids; those inside an
    // element are handled with its /K below and become MCIDs of that element.
    if (is_type(dict, "MCR")) {
      const Object mcid = dict.get("/MCID");
      if (!mcid.is_integer()) return;
      if (node_budget < 2) {
        truncated = stopped = true;
        return;
      }
      node_budget -= 2;
      if (const auto pg = dict.get("/Pg").reference()) page = pg;
      out.push_back(span_element(mcid.integer_value(), page));
      return;
    }
    if (is_type(dict, "OBJR")) return;
    const auto type = struct_type(dict.get("/S"));
    // Without a usable type the element is dropped together with everything below it, and this
    // does not count as truncation.
    if (!type) return;
    if (node_budget == 0) {
      truncated = true;
      return;
    }
    --node_budget;
    StructElement e;
    e.role = resolve_struct_role(*type, roles_);
    if (const auto pg = dict.get("/Pg").reference()) page = pg;
    e.alt = text_entry(dict, "/Alt");
    e.actual_text = text_entry(dict, "/ActualText");
    e.lang = text_entry(dict, "/Lang");
    const Object k = dict.get("/K");
    // A marked-content reference may name its own page; otherwise the page of the element,
    // possibly inherited, holds.
    const auto mcr_page = [&](const Object& mcr) {
      const auto pg = mcr.get("/Pg").reference();
      return pg ? pg : page;
    };
    if (k.is_integer()) {
      add_mcid(e, k.integer_value(), page);
    } else if (k.is_dictionary() || k.is_stream()) {
      if (is_type(k, "MCR")) {
        const Object mcid = k.get("/MCID");
        if (mcid.is_integer()) add_mcid(e, mcid.integer_value(), mcr_page(k));
      } else if (!is_type(k, "OBJR")) {
        read_child(k, depth, page, e.children);
      }
    } else if (k.is_array()) {
      const std::size_t n = k.array_size();
      // MCIDs and child elements go into separate lists, so their order relative to each other in
      // /K is not kept.
      for (std::size_t i = 0; i < n; ++i) {
        if (node_budget == 0 || stopped || traversal_budget == 0) {
          truncated = true;
          break;
        }
        // Charged before the entry is looked at, so entries that yield nothing cost a unit too.
        --traversal_budget;
        const Object entry = k.array_item(i);
        if (entry.is_integer()) {
          add_mcid(e, entry.integer_value(), page);
        } else if (entry.is_dictionary() || entry.is_stream()) {
          if (is_type(entry, "MCR")) {
            const Object mcid = entry.get("/MCID");
            if (mcid.is_integer()) add_mcid(e, mcid.integer_value(), mcr_page(entry));
          } else if (!is_type(entry, "OBJR")) {
            read_child(entry, depth, page, e.children);
          }
        }
      }
    }
    // Added after its kids, and also when the loop stopped early, so a cut element keeps the part
    // that was read.
    out.push_back(std::move(e));
  }

  RoleMap roles_;
};

using PageNumbers = std::map<ObjectId, std::uint32_t>;

// Maps page ids to numbers from 1. If an id is listed twice, its first place counts.
PageNumbers page_numbers(const std::vector<ObjectId>& pages) {
  PageNumbers out;
  for (std::size_t i = 0; i < pages.size(); ++i) out.emplace(pages[i], static_cast<std::uint32_t>(i + 1));
  return out;
}

bool is_heading_role(const StructRole& r) {
  return !r.other && r.name.size() <= 2 && r.name[0] == 'H' &&
         (r.name.size() == 1 || (r.name[1] >= '1' && r.name[1] <= '6'));
}

// Inline types, groups that mean nothing of their own, and names no
// standard type was reached for ("Em", "Strong"). Spans are left out: some
// producers hold a paragraph in a heading's spans.
bool is_inline_role(const StructRole& r) {
  static const std::set<std::string_view> kInline = {"Quote", "Reference", "Code",      "Link",   "Annot",
                                                     "Ruby",  "RB",        "RT",        "RP",     "Warichu",
                                                     "WT",    "WP",        "NonStruct", "Private"};
  return r.other || kInline.contains(r.name);
}

// What a heading holds inline (a code span, a link, emphasis) is part of
// the heading: its content takes the heading's role, not its own. A block
// inside one (a tree that wraps a section in its heading) keeps its own.
void roles_of(const StructElement& e, const PageNumbers& numbers, McidRoleMap& out,
              const StructRole* heading = nullptr) {
  // A nested heading takes over from the outer one, an inline role leaves the heading in force,
  // and any other role ends it for the whole subtree. Under H1, a Link is given H1 while a P stays
  // P, and so does a Link inside that P.
  if (is_heading_role(e.role))
    heading = &e.role;
  else if (!is_inline_role(e.role))
    heading = nullptr;
  for (const auto& ref : e.mcids) {
    if (!ref.page) continue;
    const auto it = numbers.find(*ref.page);
    if (it == numbers.end()) continue;
    // Compares addresses, not names: the heading's own content keeps the plain role, and only
    // content that inherits it is marked as held. An MCID met twice on a page keeps the role
    // written last.
    if (heading && heading != &e.role) {
      StructRole held = *heading;
      held.held = true;
      out[it->second][ref.mcid] = std::move(held);
    } else {
      out[it->second][ref.mcid] = e.role;
    }
  }
  for (const auto& child : e.children) roles_of(child, numbers, out, heading);
}

// Gathers the content of the whole subtree, the element's own MCIDs first. Those without a page in
// the document are dropped.
void cell_mcids(const StructElement& e, const PageNumbers& numbers, StructCell& cell) {
  for (const auto& ref : e.mcids) {
    if (!ref.page) continue;
    const auto it = numbers.find(*ref.page);
    if (it != numbers.end()) cell.mcids.emplace_back(ref.mcid, it->second);
  }
  for (const auto& child : e.children) cell_mcids(child, numbers, cell);
}

// Row groups are flattened into one list of rows in tree order, so a TFoot written before the
// TBody stays ahead of it. Other children, such as a Caption, are skipped.
void table_rows(const StructElement& group, const PageNumbers& numbers, StructTable& table) {
  for (const auto& child : group.children) {
    if (child.role.is("THead") || child.role.is("TBody") || child.role.is("TFoot")) {
      table_rows(child, numbers, table);
    } else if (child.role.is("TR")) {
      StructRow row;
      for (const auto& cell : child.children) {
        if (!cell.role.is("TH") && !cell.role.is("TD")) continue;
        StructCell c;
        c.header = cell.role.is("TH");
        cell_mcids(cell, numbers, c);
        row.push_back(std::move(c));
      }
      // A row without cells is kept and counts towards the two rows find_tables asks for.
      table.rows.push_back(std::move(row));
    }
  }
}

void find_tables(const StructElement& e, const PageNumbers& numbers, std::vector<StructTable>& out) {
  if (e.role.is("Table")) {
    StructTable table;
    table_rows(e, numbers, table);
    const bool has_cell =
        std::any_of(table.rows.begin(), table.rows.end(), [](const auto& r) { return !r.empty(); });
    if (table.rows.size() >= 2 && has_cell) out.push_back(std::move(table));
    // The search does not go below a table, even a rejected one; the content of a table nested in
    // a cell belongs to that cell.
    return;
  }
  for (const auto& child : e.children) find_tables(child, numbers, out);
}

// Counts MCIDs with no page as well, so the sum can exceed what the page maps hold.
std::size_t mcids_in(const StructElement& e) {
  std::size_t n = e.mcids.size();
  for (const auto& child : e.children) n += mcids_in(child);
  return n;
}

}  // namespace

const std::vector<std::string_view>& standard_struct_types() {
  static const std::vector<std::string_view> kTypes = {
      "Document", "Part",  "Art",   "Sect",      "Div",     "BlockQuote", "Caption",
      "TOC",      "TOCI",  "Index", "NonStruct", "Private", "H",          "H1",
      "H2",       "H3",    "H4",    "H5",        "H6",      "P",          "L",
      "LI",       "Lbl",   "LBody", "Table",     "TR",      "TH",         "TD",
      "THead",    "TBody", "TFoot", "Span",      "Quote",   "Note",       "Reference",
      "BibEntry", "Code",  "Link",  "Annot",     "Figure",  "Formula",    "Form",
      "Ruby",     "RB",    "RT",    "RP",        "Warichu", "WT",         "WP"};
  return kTypes;
}

bool is_standard_struct_type(std::string_view name) {
  const auto& types = standard_struct_types();
  return std::find(types.begin(), types.end(), name) != types.end();
}

// Standard names are tested before the map, so a role map cannot redefine them. With A to B and B
// to P, A gives P; if B is not mapped, the result is B marked as other.
StructRole resolve_struct_role(std::string_view name, const RoleMap& role_map) {
  std::string current(name);
  int lookups = 0;
  for (;;) {
    if (is_standard_struct_type(current)) return StructRole{current, false};
    if (role_map.empty()) return StructRole{current, true};
    ++lookups;
    const auto it = role_map.find(current);
    if (it == role_map.end()) return StructRole{current, true};
    current = it->second;
    // Ends cycles such as A to B to A, giving back the original name. The target of the eighth
    // lookup is not tested, so a standard type has to be reached within seven.
    if (lookups == 8) return StructRole{std::string(name), true};
  }
}

std::optional<std::vector<StructElement>> load_structure_tree(const object::Document& document) {
  const Object catalog = document.catalog();
  if (!catalog.is_dictionary()) return std::nullopt;
  const Object root = catalog.get("/StructTreeRoot");
  if (!root.is_dictionary()) return std::nullopt;

  RoleMap roles;
  const Object map = root.get("/RoleMap");
  if (map.is_dictionary()) {
    for (const auto& key : map.keys()) {
      const Object v = map.get(key);
      if (v.reference() || !v.is_name()) continue;
      roles[lossy_utf8(std::string_view(key).substr(1))] = name_text(v);
    }
  }
  const bool logging = ostrel::base::log_enabled();
  if (logging) debug(fmt::format("structure tree: {} role map entries", roles.size()));

  Walker walk(std::move(roles));
  // With the root on the path, a kid that points back to it is seen as a cycle.
  if (const auto id = root.reference()) walk.ancestors.insert(*id);
  const std::optional<ObjectId> start_page = root.get("/Pg").reference();
  std::vector<StructElement> top;
  const Object k = root.get("/K");
  if (k.is_array()) {
    const std::size_t n = k.array_size();
    for (std::size_t i = 0; i < n; ++i) {
      if (walk.node_budget == 0 || walk.stopped || walk.traversal_budget == 0) {
        walk.truncated = true;
        break;
      }
      --walk.traversal_budget;
      walk.read_top_kid(k.array_item(i), start_page, top);
    }
  } else if (!k.is_null()) {
    walk.read_top_kid(k, start_page, top);
  }
  if (logging) debug(fmt::format("structure tree: {} top-level elements", top.size()));
  if (walk.truncated) {
    ostrel::base::log(
        LogLevel::Warn, kTarget,
        fmt::format(
            "structure tree parsing was truncated (node budget of {} or traversal budget of {} reached, a "
            "`/K` reference cycle, or the max nesting depth of {}); tagged roles/tables may be incomplete "
            "(likely a very large or malformed tagged PDF)",
            kNodeBudget, kTraversalBudget, kMaxDepth));
  }
  // A tree from which nothing could be read is reported like a document without one.
  if (top.empty()) return std::nullopt;
  return top;
}

McidRoleMap mcid_roles_by_page(const std::vector<StructElement>& elements,
                               const std::vector<ObjectId>& pages) {
  const PageNumbers numbers = page_numbers(pages);
  McidRoleMap out;
  for (const auto& e : elements) roles_of(e, numbers, out);
  return out;
}

std::vector<StructTable> collect_tagged_tables(const std::vector<StructElement>& elements,
                                               const std::vector<ObjectId>& pages) {
  const PageNumbers numbers = page_numbers(pages);
  std::vector<StructTable> out;
  for (const auto& e : elements) find_tables(e, numbers, out);
  return out;
}

std::size_t count_mcids(const std::vector<StructElement>& elements) {
  std::size_t n = 0;
  for (const auto& e : elements) n += mcids_in(e);
  return n;
}

}  // namespace pagesift::structure_tree
