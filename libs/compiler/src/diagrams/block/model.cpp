/*
 * Turns lists of parsed statements into the final block tree. Edges, class definitions, styling
 * and column settings are applied to the model and left out of the tree, while other blocks are
 * labelled, registered by id and placed under their parent. The id table ties this together:
 * styling can reach a block before or after its declaration, and a repeated id updates the block
 * already registered. Statements take effect in list order, with a composite's content handled
 * before its next sibling.
 */
#include <cmath>

#include "diagrams/block/block.h"
#include "util/unicode.h"

namespace orvane::diagrams::block {
namespace {

std::string trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && util::is_js_whitespace(util::decode_utf8(s, b).cp)) b += util::decode_utf8(s, b).len;
  while (e > b) {
    const util::Decoded d = util::decode_utf8_before(s, e);
    if (!util::is_js_whitespace(d.cp)) break;
    e -= d.len;
  }
  return std::string(s.substr(b, e - b));
}

// Empty fields are kept: "a,,b" gives three pieces, and an empty string gives one empty piece.
std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> out;
  for (std::size_t p = 0;;) {
    const std::size_t q = s.find(sep, p);
    out.emplace_back(s.substr(p, q == std::string_view::npos ? std::string_view::npos : q - p));
    if (q == std::string_view::npos) break;
    p = q + 1;
  }
  return out;
}

// The search resumes after the inserted text, so a replacement that contains the search text is
// not expanded again. The search text must not be empty.
std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
  return s;
}

void register_block_id(BlockDiagram& m, const std::string& id, std::size_t index) {
  auto it = m.id_map.find(id);
  if (it != m.id_map.end()) {
    m.id_entries[it->second].second = index;
    return;
  }
  m.id_map.emplace(id, m.id_entries.size());
  m.id_entries.emplace_back(id, index);
}

// An unknown id gets a placeholder of type "na" that is registered but placed under no parent. Its
// mark in referenced_ids lets build_block_model swap in the real block later. The push can
// reallocate m.blocks, so Block references taken before the call must not be used after it.
std::size_t find_or_create_block(BlockDiagram& m, const std::string& id) {
  if (auto i = block_index(m, id)) return *i;
  Block b;
  b.type = "na";
  b.id = id;
  b.children = std::vector<std::size_t>{};
  m.blocks.push_back(std::move(b));
  const std::size_t idx = m.blocks.size() - 1;
  register_block_id(m, id, idx);
  m.referenced_ids.insert(id);
  return idx;
}

CompileError space_limit_error() {
  CompileError e = CompileError::make(0, "A block diagram can hold at most 100000 space blocks.");
  e.kind = "block";
  return e;
}

}  // namespace

// The root takes slot 0 but is not registered here, so block_index does not find it.
BlockDiagram new_block_diagram() {
  BlockDiagram m;
  Block root;
  root.id = "root";
  root.type = "composite";
  root.columns = -1;
  root.children = std::vector<std::size_t>{};
  m.blocks.push_back(std::move(root));
  return m;
}

std::optional<std::size_t> block_index(const BlockDiagram& m, std::string_view id) {
  auto it = m.id_map.find(id);
  if (it == m.id_map.end()) return std::nullopt;
  return m.id_entries[it->second].second;
}

std::expected<void, CompileError> build_block_model(BlockDiagram& m, const std::vector<std::size_t>& top) {
  struct Frame {
    std::vector<std::size_t> list;
    std::size_t pos = 0;
    std::vector<std::size_t> out;
    std::size_t parent = 0;
  };
  // Explicit stack: composites nest as deep as the source does.
  std::vector<Frame> stack;
  stack.push_back({top, 0, {}, 0});
  while (!stack.empty()) {
    Frame& f = stack.back();
    // The finished list replaces the parent's raw children, which drops applied statements and
    // merged repeats from the tree.
    if (f.pos >= f.list.size()) {
      const std::size_t parent = f.parent;
      m.blocks[parent].children = std::move(f.out);
      stack.pop_back();
      continue;
    }
    const std::size_t idx = f.list[f.pos++];
    if (idx >= m.blocks.size()) continue;
    Block& b = m.blocks[idx];
    // Edges with the same id are told apart by a running count: two with id "A-B" become "1-A-B"
    // and "2-A-B".
    if (b.type == "edge") {
      const std::string old = b.id.value_or("");
      const std::uint32_t n = ++m.edge_counts[old];
      b.id = std::to_string(n) + "-" + old;
      m.edges.push_back(idx);
      continue;
    }
    if (b.type == "classDef") {
      const std::string name = b.id.value_or("");
      std::size_t ci = m.class_defs.size();
      for (std::size_t i = 0; i < m.class_defs.size(); ++i)
        if (m.class_defs[i].id == name) ci = i;
      if (ci == m.class_defs.size()) m.class_defs.push_back({name, {}, {}});
      for (std::string piece : split(b.css.value_or(""), ',')) {
        if (const std::size_t semi = piece.find(';'); semi != std::string::npos) piece.erase(semi, 1);
        piece = trim(piece);
        // Renaming fill has to come first; in the other order, the fill made from color would turn
        // into bgFill too. For example, "color:red" is stored as "fill:red" here and unchanged in
        // styles.
        if (piece.find("color") != std::string::npos)
          m.class_defs[ci].text_styles.push_back(
              replace_all(replace_all(piece, "fill", "bgFill"), "color", "fill"));
        m.class_defs[ci].styles.push_back(piece);
      }
      continue;
    }
    if (b.type == "applyClass") {
      const std::string cls = b.class_name.value_or("");
      for (const std::string& piece : split(b.id.value_or(""), ',')) {
        const std::size_t t = find_or_create_block(m, trim(piece));
        Block& target = m.blocks[t];
        if (!target.classes) target.classes = std::vector<std::string>{};
        target.classes->push_back(cls);
      }
      continue;
    }
    if (b.type == "applyStyles") {
      if (b.style_text && !b.style_text->empty()) {
        // Split before the lookup, which may grow m.blocks and leave b dangling. The new list
        // replaces earlier styles, whereas classes accumulate.
        const std::vector<std::string> styles = split(*b.style_text, ',');
        const std::size_t t = find_or_create_block(m, b.id.value_or(""));
        m.blocks[t].styles = styles;
      }
      continue;
    }
    if (b.type == "column-setting") {
      m.blocks[f.parent].columns = b.columns.value_or(-1);
      continue;
    }
    if (!b.id) b.id = "id-" + std::to_string(++m.id_counter);
    if ((!b.label || b.label->empty())) b.label = b.type == "composite" ? "" : *b.id;
    const std::string id = *b.id;
    bool is_new = true;
    if (auto existing = block_index(m, id)) {
      // The placeholder hands over its classes and styles, and the registration below points the
      // id at the real block. With the mark erased, a further declaration counts as a repeat.
      if (m.referenced_ids.contains(id)) {
        m.referenced_ids.erase(m.referenced_ids.find(id));
        Block& earlier = m.blocks[*existing];
        Block& self = m.blocks[idx];
        if (earlier.classes) self.classes = earlier.classes;
        if (earlier.styles) self.styles = earlier.styles;
      } else {
        // A repeat is merged into the registered block and not placed again, nor are its children
        // visited. A label equal to the id, like the default set above, leaves the earlier label
        // alone.
        Block& reg = m.blocks[*existing];
        const Block& self = m.blocks[idx];
        if (self.type != "na") reg.type = self.type;
        if (self.label != self.id) reg.label = self.label;
        is_new = false;
      }
    }
    if (!is_new) continue;
    register_block_id(m, id, idx);
    // Numbers start at 0 and are given before the content is visited, so an outer composite has a
    // lower number than those inside it.
    if (m.blocks[idx].type == "composite") m.blocks[idx].composite_number = m.composite_count++;
    if (m.blocks[idx].type == "space") {
      const double w = m.blocks[idx].space_width.value_or(1);
      // Written as a negation so that NaN is rejected too. With 60000 used, a width of 40000 still
      // fits and 40001 fails before a cell is added.
      if (!(w <= kMaxSpaceBlocks - m.space_total)) return std::unexpected(space_limit_error());
      m.space_total += w > 0 ? w : 0;
      // Space cells are light copies: id and type only.
      for (std::size_t l = 0; static_cast<double>(l) < w; ++l) {
        Block cell;
        cell.type = "space";
        cell.id = id + "-" + std::to_string(l);
        cell.label = cell.id;
        cell.space_width = 1;
        m.blocks.push_back(std::move(cell));
        register_block_id(m, *m.blocks.back().id, m.blocks.size() - 1);
        stack.back().out.push_back(m.blocks.size() - 1);
      }
      continue;
    }
    Frame& cur = stack.back();
    cur.out.push_back(idx);
    if (m.blocks[idx].children && !m.blocks[idx].children->empty()) {
      std::vector<std::size_t> kids = *m.blocks[idx].children;
      // Pushing can reallocate the stack, so neither f nor cur may be used after it.
      stack.push_back({std::move(kids), 0, {}, idx});
    }
  }
  return {};
}

}  // namespace orvane::diagrams::block
