// The ER model operations and the statement parser over the token list.
#include <cstdint>

#include "diagrams/chart_text.h"
#include "diagrams/er/er.h"
#include "error/errors.h"
#include "util/unicode.h"

namespace orvane::diagrams::er {

// ---- model operations ----

std::size_t get_or_add_entity(ErDiagram& d, std::string_view name, std::string_view alias) {
  // Returns an index rather than a reference, because a later push_back may move the entities in
  // memory. Entities are only appended here, so the index stays right.
  if (auto it = d.entity_index.find(std::string(name)); it != d.entity_index.end()) {
    ErEntity& e = d.entities[it->second];
    // The first non-empty alias is kept. A later mention with another alias does not replace it,
    // and one without an alias does not clear it.
    if (!alias.empty() && e.alias.empty()) e.alias = alias;
    return it->second;
  }
  ErEntity e;
  e.name = name;
  e.alias = alias;
  // The number is the count of entities before this one is added: the first entity A gets
  // "entity-A-0", and a B after it "entity-B-1". The order of creation is therefore part of the
  // ids.
  const std::uint64_t n = std::min<std::uint64_t>(d.entities.size(), 4294967295u);
  e.id = "entity-" + e.name + "-" + std::to_string(n);
  d.entities.push_back(std::move(e));
  d.entity_index.emplace(std::string(name), d.entities.size() - 1);
  return d.entities.size() - 1;
}

void add_entity_attributes(ErDiagram& d, std::string_view name, std::vector<ErAttribute> rows) {
  // Creates the entity if it is new. Rows are appended, so a second block for the same name adds
  // to the first.
  ErEntity& e = d.entities[get_or_add_entity(d, name, "")];
  for (ErAttribute& r : rows) e.attributes.push_back(std::move(r));
}

std::string entity_ref_id(ErDiagram& d, std::string_view name) {
  // A subgraph name wins over an entity name, but only once the subgraph is closed, since
  // close_subgraph fills this index. Before its end the same name resolves to an entity id.
  if (d.subgraph_index.contains(std::string(name))) return std::string(name);
  return d.entities[get_or_add_entity(d, name, "")].id;
}

void add_relationship(ErDiagram& d, std::string_view a, std::string_view role, std::string_view b,
                      RelSpec spec) {
  ErRelationship r;
  r.entity_a = entity_ref_id(d, a);
  r.entity_b = entity_ref_id(d, b);
  r.role = role;
  r.rel_spec = spec;
  d.relationships.push_back(std::move(r));
}

void apply_classes(ErDiagram& d, const std::vector<std::string>& names,
                   const std::vector<std::string>& classes) {
  for (const std::string& n : names) {
    // Unknown names are skipped and nothing is created, so callers must add the entity first. A
    // name that is both an entity and a subgraph gets the classes on the entity only.
    if (auto it = d.entity_index.find(n); it != d.entity_index.end()) {
      for (const std::string& c : classes) d.entities[it->second].css_classes += " " + c;
    } else if (auto s = d.subgraph_index.find(n); s != d.subgraph_index.end()) {
      for (const std::string& c : classes) d.subgraphs[s->second].classes.push_back(c);
    }
  }
}

void apply_styles(ErDiagram& d, const std::vector<std::string>& names,
                  const std::vector<std::string>& decls) {
  for (const std::string& n : names) {
    if (auto it = d.entity_index.find(n); it != d.entity_index.end()) {
      // Declarations are added after those already there, so repeated style statements accumulate
      // in source order.
      auto& list = d.entities[it->second].css_styles;
      list.insert(list.end(), decls.begin(), decls.end());
    } else if (auto s = d.subgraph_index.find(n); s != d.subgraph_index.end()) {
      auto& list = d.subgraphs[s->second].styles;
      list.insert(list.end(), decls.begin(), decls.end());
    }
  }
}

void define_classes(ErDiagram& d, const std::vector<std::string>& ids,
                    const std::vector<std::string>& decls) {
  for (const std::string& id : ids) {
    // Defining an id again extends the existing definition instead of replacing it.
    auto it = d.class_def_index.find(id);
    if (it == d.class_def_index.end()) {
      d.class_defs.push_back(ErClassDef{id, {}, {}});
      it = d.class_def_index.emplace(id, d.class_defs.size() - 1).first;
    }
    ErClassDef& c = d.class_defs[it->second];
    for (const std::string& decl : decls) {
      // The test finds "color" anywhere in the text. Such a declaration is also stored as a text
      // style, with its first "fill" renamed: "fill-color:red" is kept as it is in styles and as
      // "bgFill-color:red" in text_styles.
      if (decl.find("color") != std::string::npos) {
        std::string copy = decl;
        if (auto f = copy.find("fill"); f != std::string::npos) copy.replace(f, 4, "bgFill");
        c.text_styles.push_back(std::move(copy));
      }
      c.styles.push_back(decl);
    }
  }
}

void close_subgraph(ErDiagram& d, std::string_view id, std::string_view label,
                    const std::vector<std::string>& items, std::optional<std::string> direction) {
  ErSubgraph s;
  s.id = util::js_trim(id);
  s.label = util::js_trim(label);
  std::set<std::string> taken;
  for (const std::string& item : items) {
    std::string m(util::js_trim(item));
    // A member belongs to the first subgraph that closes with it. Inner subgraphs close before
    // outer ones, so an entity named in both stays with the inner one. Empty names and repeats
    // within the list are dropped here too.
    if (m.empty() || taken.contains(m) || d.claimed_members.contains(m)) continue;
    // The name has to be recorded before the next line moves it away.
    taken.insert(m);
    s.members.push_back(std::move(m));
  }
  for (const std::string& m : s.members) d.claimed_members.insert(m);
  s.direction = std::move(direction);
  d.subgraphs.push_back(std::move(s));
  // With a repeated id both subgraphs stay in the list, but lookups by name find the latest.
  d.subgraph_index[d.subgraphs.back().id] = d.subgraphs.size() - 1;
}

// ---- parser ----

namespace {

constexpr std::string_view kStatementList =
    "'EOF', 'NEWLINE', 'title', 'acc_title', 'acc_descr', 'acc_descr_multiline_value', 'SUBGRAPH', "
    "'direction_tb', 'direction_bt', 'direction_rl', 'direction_lr', 'CLASSDEF', 'CLASS', 'STYLE', "
    "'UNICODE_TEXT', 'NUM', 'ENTITY_NAME', 'DECIMAL_NUM', 'ENTITY_ONE'";
constexpr std::string_view kNameKinds = "'UNICODE_TEXT', 'NUM', 'ENTITY_NAME', 'DECIMAL_NUM', 'ENTITY_ONE'";
constexpr std::string_view kTerminators = "'EOF', 'NEWLINE', 'SEMI'";
constexpr std::string_view kCardinalities =
    "'ZERO_OR_ONE', 'ZERO_OR_MORE', 'ONE_OR_MORE', 'ONLY_ONE', 'MD_PARENT'";

// An entry is either a member name or, when direction is set, a direction statement with empty
// text. Both wait in the frame until its "end".
struct Item {
  std::string text;
  std::optional<std::string> direction;
};
// An open subgraph. The first frame in Parser::run stands for the top level and is not popped, so
// a size above 1 means the parser is inside a subgraph.
struct Frame {
  std::string id;
  std::vector<Item> items;
  std::string label;
};

bool is_name_kind(std::uint8_t k) {
  return k == kUnicodeText || k == kNum || k == kEntityName || k == kDecimalNum || k == kEntityOne;
}
bool is_cardinality(std::uint8_t k) {
  return k == kZeroOrOne || k == kZeroOrMore || k == kOneOrMore || k == kOnlyOne || k == kMdParent;
}
// Expects a kind that passed is_cardinality; the default branch stands for kOnlyOne.
Cardinality cardinality_of(std::uint8_t k) {
  switch (k) {
    case kMdParent:
      return Cardinality::MD_PARENT;
    case kOneOrMore:
      return Cardinality::ONE_OR_MORE;
    case kZeroOrMore:
      return Cardinality::ZERO_OR_MORE;
    case kZeroOrOne:
      return Cardinality::ZERO_OR_ONE;
    default:
      return Cardinality::ONLY_ONE;
  }
}

// Walks the tokens with a single cursor and does not back up. The offsets in the tokens are only
// meaningful for the same text as src.
struct Parser {
  std::string_view src;
  std::vector<ErToken> tokens;
  std::size_t cursor = 0;

  // Past the last token this answers kEnd, so loops that wait for a certain kind run into an error
  // rather than reading out of range.
  std::uint8_t kind() const { return cursor < tokens.size() ? tokens[cursor].kind : std::uint8_t{kEnd}; }
  std::string_view text() const {
    if (cursor >= tokens.size()) return {};
    return src.substr(tokens[cursor].start, tokens[cursor].end - tokens[cursor].start);
  }
  std::string_view take() {
    std::string_view t = text();
    ++cursor;
    return t;
  }
  std::string name_text() {
    // The kind must be read before take() advances the cursor. Only kEntityName carries quotes,
    // which are cut off here so that "A" in quotes and a bare A name the same entity.
    const bool quoted = kind() == kEntityName;
    std::string_view t = take();
    if (quoted && t.size() >= 2) t = t.substr(1, t.size() - 2);
    return std::string(t);
  }

  CompileError error(std::string_view expected) const {
    // kInvalid means the lexer could not read the character, so the message lists no expected
    // tokens and only the position is passed on.
    if (cursor < tokens.size() && tokens[cursor].kind == kInvalid)
      return error::parse_error_at_line("er", src, tokens[cursor].start, "", true);
    std::string found = "$end";
    std::size_t at = src.size();
    if (cursor < tokens.size()) {
      at = tokens[cursor].start;
      // A stray character is shown as itself, other tokens by kind name, as in: Expecting 'COLON',
      // got 'NEWLINE'.
      found = tokens[cursor].kind == kChar ? std::string(text())
                                           : std::string(er_token_name(tokens[cursor].kind));
    }
    std::string msg = "Expecting ";
    msg += expected;
    msg += ", got '" + found + "'";
    return error::parse_error_at_line("er", src, at, msg, false);
  }
  std::expected<std::string_view, CompileError> expect(std::uint8_t k) {
    // kind() also gives kEnd past the list, so the cursor is checked as well before a token is
    // taken.
    if (kind() != k || cursor >= tokens.size())
      return std::unexpected(error("'" + std::string(er_token_name(k)) + "'"));
    return take();
  }
  std::expected<std::vector<std::string>, CompileError> name_list() {
    std::vector<std::string> out;
    while (true) {
      if (kind() != kUnicodeText && kind() != kStyleText)
        return std::unexpected(error("'UNICODE_TEXT', 'STYLE_TEXT'"));
      out.emplace_back(take());
      // The list ends at the first token that is not a comma, without consuming it. After a comma
      // the loop demands another name, so a trailing comma is an error.
      if (kind() != kComma) return out;
      ++cursor;
    }
  }
  std::expected<std::optional<std::vector<ErAttribute>>, CompileError> attribute_block();
  std::expected<void, CompileError> run(ErDiagram& d);
};

std::expected<std::optional<std::vector<ErAttribute>>, CompileError> Parser::attribute_block() {
  if (kind() != kBlockStart) return std::nullopt;
  // An empty block gives the same result as no block: the caller still adds the entity but no
  // rows.
  if (cursor + 1 < tokens.size() && tokens[cursor + 1].kind == kBlockStop) {
    cursor += 2;
    return std::nullopt;
  }
  ++cursor;
  std::vector<ErAttribute> rows;
  // An unclosed block cannot loop forever, since expect fails on the token at the end.
  while (kind() != kBlockStop) {
    ErAttribute row;
    auto type = expect(kAttributeWord);
    if (!type) return std::unexpected(type.error());
    row.type_name = *type;
    // In block mode '?' is a plain kChar, so "string? name" arrives as three tokens and the mark
    // is joined back onto the type.
    if (kind() == kChar && text() == "?") {
      ++cursor;
      row.type_name += "?";
    }
    if (kind() != kAttributeWord)
      return std::unexpected(
          error(row.type_name.ends_with('?') ? "'ATTRIBUTE_WORD'" : "'ATTRIBUTE_WORD', '?'"));
    row.name = take();
    if (kind() == kAttributeKey) {
      row.keys.emplace_back(take());
      // Commas are compared by text because the block rules emit them as kChar, not kComma.
      while (kind() == kChar && text() == ",") {
        ++cursor;
        auto key = expect(kAttributeKey);
        if (!key) return std::unexpected(key.error());
        row.keys.emplace_back(*key);
      }
    }
    if (kind() == kComment) {
      std::string_view c = take();
      row.comment = c.size() >= 2 ? c.substr(1, c.size() - 2) : std::string_view();
    }
    rows.push_back(std::move(row));
  }
  ++cursor;
  return rows;
}

// Statements change the diagram as they are read. When a later one fails, what the earlier ones
// added remains in d.
std::expected<void, CompileError> Parser::run(ErDiagram& d) {
  std::vector<Frame> frames(1);
  auto add_item = [&](std::string text, std::optional<std::string> dir = std::nullopt) {
    // At the top level this does nothing; only subgraphs keep a list of what was named inside
    // them.
    if (frames.size() > 1) frames.back().items.push_back(Item{std::move(text), std::move(dir)});
  };
  auto statement_error = [&]() {
    return std::unexpected(
        error(frames.size() > 1 ? "'END', " + std::string(kStatementList) : std::string(kStatementList)));
  };
  // The header has to be the first token, and even a blank line before it would put a kNewline
  // there and fail.
  if (auto h = expect(kErDiagram); !h) return std::unexpected(h.error());
  while (true) {
    if (cursor >= tokens.size()) return statement_error();
    const std::uint8_t k = kind();
    switch (k) {
      case kEof:
        ++cursor;
        // Reaching the end with more than one frame means a subgraph was left open, so "end" is
        // listed among the expected tokens.
        if (frames.size() == 1) return {};
        return std::unexpected(error("'END', " + std::string(kStatementList)));
      case kNewline:
        ++cursor;
        break;
      case kAccTitle: {
        ++cursor;
        auto v = expect(kAccTitleValue);
        if (!v) return std::unexpected(v.error());
        d.acc_title = std::string(util::js_trim(*v));
        break;
      }
      case kAccDescr:
      case kAccDescrMultiline: {
        std::string_view v;
        if (k == kAccDescr) {
          ++cursor;
          auto t = expect(kAccDescrValue);
          if (!t) return std::unexpected(t.error());
          v = *t;
        } else {
          v = take();
        }
        d.acc_descr = chart::finish_acc_descr(util::js_trim(v));
        break;
      }
      case kDirectionTb:
      case kDirectionBt:
      case kDirectionRl:
      case kDirectionLr: {
        ++cursor;
        static constexpr std::string_view codes[] = {"TB", "BT", "RL", "LR"};
        const std::string code(codes[k - kDirectionTb]);
        // At the top level the direction applies at once. Inside a subgraph it is stored as an
        // item and used when the subgraph closes.
        if (frames.size() == 1)
          d.direction = code;
        else
          add_item("", code);
        break;
      }
      case kClassDef:
      case kStyle: {
        ++cursor;
        auto names = name_list();
        if (!names) return std::unexpected(names.error());
        std::vector<std::string> decls;
        while (true) {
          std::string decl;
          // Pieces are joined without the whitespace between them: "stroke: red" arrives as three
          // tokens and becomes "stroke:red". A comma starts the next declaration.
          while (kind() == kColon || kind() == kStyleText || kind() == kNum || kind() == kBrkt)
            decl += take();
          if (decl.empty()) return std::unexpected(error("'STYLE_TEXT', 'COLON', 'NUM', 'BRKT'"));
          decls.push_back(std::move(decl));
          if (kind() != kComma) break;
          ++cursor;
        }
        if (kind() != kEof && kind() != kNewline && kind() != kSemi)
          return std::unexpected(error(kTerminators));
        ++cursor;
        if (k == kClassDef)
          define_classes(d, *names, decls);
        else
          apply_styles(d, *names, decls);
        break;
      }
      case kClass: {
        ++cursor;
        auto names = name_list();
        if (!names) return std::unexpected(names.error());
        // No separator stands between the two lists. In "class A,B big" the first ends at "big"
        // because no comma precedes it, and the second call starts there.
        auto classes = name_list();
        if (!classes) return std::unexpected(classes.error());
        apply_classes(d, *names, *classes);
        break;
      }
      case kSubgraph: {
        ++cursor;
        if (!is_name_kind(kind())) return std::unexpected(error(kNameKinds));
        Frame f;
        f.id = name_text();
        f.label = f.id;
        if (kind() == kSqs) {
          ++cursor;
          if (!is_name_kind(kind())) return std::unexpected(error(kNameKinds));
          f.label = name_text();
          if (auto e = expect(kSqe); !e) return std::unexpected(e.error());
        }
        if (kind() != kEof && kind() != kNewline && kind() != kSemi)
          return std::unexpected(error(kTerminators));
        ++cursor;
        frames.push_back(std::move(f));
        break;
      }
      case kEndKeyword: {
        if (frames.size() == 1) return statement_error();
        ++cursor;
        Frame f = std::move(frames.back());
        frames.pop_back();
        std::vector<std::string> texts;
        std::optional<std::string> dir;
        // If a subgraph holds several direction statements, the last one wins; the other items
        // keep their order.
        for (Item& it : f.items) {
          if (it.direction)
            dir = std::move(it.direction);
          else
            texts.push_back(std::move(it.text));
        }
        const std::string id(util::js_trim(f.id));
        close_subgraph(d, id, util::js_trim(f.label), texts, std::move(dir));
        // The frame was popped above, so this adds the closed subgraph as a member of its parent,
        // or does nothing at the top level.
        add_item(id);
        break;
      }
      default: {
        if (!is_name_kind(k)) return statement_error();
        const std::string first = name_text();
        std::string alias;
        std::optional<std::vector<std::string>> classes;
        bool aliased = false;
        if (kind() == kSqs) {
          aliased = true;
          ++cursor;
          if (!is_name_kind(kind())) return std::unexpected(error(kNameKinds));
          alias = name_text();
          if (auto e = expect(kSqe); !e) return std::unexpected(e.error());
        }
        if (kind() == kStyleSeparator) {
          ++cursor;
          auto c = name_list();
          if (!c) return std::unexpected(c.error());
          classes = std::move(*c);
        }
        // After an alias in brackets a relationship is not tried, so a cardinality there is left
        // over and fails as the start of a new statement.
        if (!aliased && is_cardinality(kind())) {
          RelSpec spec;
          spec.card_a = cardinality_of(kind());
          ++cursor;
          if (kind() != kNonIdentifying && kind() != kIdentifying)
            return std::unexpected(error("'NON_IDENTIFYING', 'IDENTIFYING'"));
          // For "A ||--o{ B : has" the three tokens give card_a ONLY_ONE, identifying true and
          // card_b ZERO_OR_MORE.
          spec.identifying = kind() == kIdentifying;
          ++cursor;
          if (!is_cardinality(kind())) return std::unexpected(error(kCardinalities));
          spec.card_b = cardinality_of(kind());
          ++cursor;
          if (!is_name_kind(kind())) return std::unexpected(error(kNameKinds));
          const std::string second = name_text();
          std::optional<std::vector<std::string>> classes_b;
          if (kind() == kStyleSeparator) {
            ++cursor;
            auto c = name_list();
            if (!c) return std::unexpected(c.error());
            classes_b = std::move(*c);
          }
          if (auto e = expect(kColon); !e) return std::unexpected(e.error());
          if (kind() != kUnicodeText && kind() != kEntityName && kind() != kWord)
            return std::unexpected(error("'UNICODE_TEXT', 'ENTITY_NAME', 'WORD'"));
          // Only a bare word comes without quotes. For kEntityName and kWord the outer pair is
          // removed, and "" leaves an empty role.
          const bool strip = kind() != kUnicodeText;
          std::string_view role = take();
          if (strip) role = role.size() >= 2 ? role.substr(1, role.size() - 2) : std::string_view();
          // Both entities are created first, left before right, which fixes the numbers in their
          // ids. It also lets apply_classes find the names, as it skips unknown ones.
          get_or_add_entity(d, first, "");
          get_or_add_entity(d, second, "");
          add_relationship(d, first, role, second, spec);
          if (classes) apply_classes(d, {first}, *classes);
          if (classes_b) apply_classes(d, {second}, *classes_b);
          add_item(first);
          add_item(second);
          break;
        }
        // No terminator is needed after an entity statement, so the next one may follow on the
        // same line.
        auto block = attribute_block();
        if (!block) return std::unexpected(block.error());
        get_or_add_entity(d, first, alias);
        if (*block) add_entity_attributes(d, first, std::move(**block));
        if (classes) apply_classes(d, {first}, *classes);
        add_item(first);
        break;
      }
    }
  }
}

}  // namespace

// On failure the diagram may already hold part of the model, so a caller should not use it as a
// complete one.
std::expected<void, CompileError> parse_er_diagram(std::string_view source, ErDiagram& diagram) {
  Parser p;
  p.src = source;
  p.tokens = lex_er_diagram(source);
  return p.run(diagram);
}

}  // namespace orvane::diagrams::er
