// The class parser: one token of lookahead, each statement applied to the
// model at once. Namespace bodies nest through an explicit stack.
#include "diagrams/class/class.h"
#include "error/errors.h"
#include "util/unicode.h"

namespace orvane::diagrams::classes {

namespace {

// Reads the token list from lex_class and builds a ClassModel by calling the model operations
// statement by statement. parse_class_source sets up the model and the tokens, parse_class_tokens
// runs the loop, and P holds the grammar rules. The rules share one position, the parser's index,
// and move it only past tokens they have accepted. The first error is handed up through the
// expected results and ends the parse; changes made until then stay in the model, which
// parse_class_source then drops.
constexpr std::string_view kStatementList =
    "'acc_title', 'acc_descr', 'acc_descr_multiline_value', 'NAMESPACE', 'ANNOTATION_START', 'CLASS', "
    "'MEMBER', 'NOTE_FOR', 'NOTE', 'CLASSDEF', 'direction_tb', 'CALLBACK', 'LINK', 'CLICK', 'STYLE', "
    "'CSSCLASS', 'ALPHA', 'MINUS', 'BQUOTE_STR'";
// These lists are only wording for error messages. They do not steer the parser, so a change in
// what a rule accepts must be made in the rule as well as here.
constexpr std::string_view kClassNameList = "'UNICODE_TEXT', 'NUM', 'ALPHA', 'MINUS', 'BQUOTE_STR'";
constexpr std::string_view kWordList = "'UNICODE_TEXT', 'NUM', 'ALPHA', 'MINUS'";
constexpr std::string_view kStyleList =
    "'ALPHA', 'NUM', 'COLON', 'UNIT', 'SPACE', 'BRKT', 'STYLE', 'PCT', 'LABEL'";
constexpr std::string_view kBodyList = "'STRUCT_STOP', 'MEMBER'";
constexpr std::string_view kRelationList =
    "'AGGREGATION', 'EXTENSION', 'COMPOSITION', 'DEPENDENCY', 'LOLLIPOP', 'LINE', 'DOTTED_LINE'";
constexpr std::string_view kNamespaceList = "'NAMESPACE', 'CLASS', 'NOTE_FOR', 'NOTE'";

using Fail = std::unexpected<CompileError>;
template <class T>
using Result = std::expected<T, CompileError>;

// Holds references only, so copying it does not fork the position: a step made here is seen by the
// owner of the ClassParser, and the other way round.
struct P {
  ClassParser& p;
  ClassModel& model;

  // Reading past the last token yields kEnd, so the rules can look ahead without checking bounds.
  std::uint8_t kind(std::size_t ahead = 0) const {
    const std::size_t i = p.index + ahead;
    return i < p.tokens->size() ? (*p.tokens)[i].kind : std::uint8_t{kEnd};
  }
  std::string_view text() const { return p.index < p.tokens->size() ? (*p.tokens)[p.index].text : ""; }
  // Reports the token at the current index, so it must be called before stepping over the
  // offending token.
  Fail fail(std::string_view list) const { return Fail(class_parse_error(p, list)); }
  // Takes the text before stepping, as text() always reads the current token. On a mismatch the
  // index stays put.
  Result<std::string_view> expect(std::uint8_t k) {
    if (kind() != k) return fail("'" + std::string(class_token_name(k)) + "'");
    const std::string_view t = text();
    ++p.index;
    return t;
  }
  // For optional tokens: false means that nothing was consumed.
  bool accept(std::uint8_t k) {
    if (kind() != k) return false;
    ++p.index;
    return true;
  }
  static bool is_part(std::uint8_t k) { return k == kAlpha || k == kMinus || k == kUnicodeText; }

  // Joins adjacent name tokens, so the parts "a", "." and "b" give "a.b". After a dot another part
  // is required, or the rule fails. A backquoted part ends the name at once.
  Result<std::string> class_name(bool generics) {
    std::string name;
    while (true) {
      const std::uint8_t k = kind();
      if (k == kBquoteStr) {
        name += text();
        ++p.index;
        break;
      }
      if (!is_part(k)) return fail(kClassNameList);
      name += text();
      ++p.index;
      if (kind() == kDot) {
        name += '.';
        ++p.index;
        continue;
      }
      if (!is_part(kind()) && kind() != kBquoteStr) break;
    }
    // The generic part goes back between tildes, the form that split_generic takes apart. With
    // generics false the token is left for the next rule to reject.
    if (generics && kind() == kGenericType) {
      name += '~';
      name += text();
      name += '~';
      ++p.index;
    }
    return name;
  }

  // Takes exactly one token, unlike class_name, which joins several.
  Result<std::string_view> word() {
    if (!is_part(kind())) return fail(kWordList);
    const std::string_view t = text();
    ++p.index;
    return t;
  }

  // Tokens up to a comma are glued together into one declaration: "a", ":", "b", comma, "c" gives
  // "a:b" and "c". Since each round needs at least one token, a comma at the end is an error.
  Result<std::vector<std::string>> style_list() {
    std::vector<std::string> out;
    while (true) {
      std::string decl;
      auto in_decl = [](std::uint8_t k) {
        return k == kAlpha || k == kLabel || k == kStyle || k == kColon || k == kBrkt || k == kPct;
      };
      if (!in_decl(kind())) return fail(kStyleList);
      while (in_decl(kind())) {
        decl += text();
        ++p.index;
      }
      out.push_back(std::move(decl));
      if (!accept(kComma)) break;
    }
    return out;
  }

  // Expects the opening brace to be consumed already. An empty body is fine. The members are only
  // collected here, so a body that lacks its closing brace adds none of them to the model.
  Result<std::vector<std::string_view>> body() {
    std::vector<std::string_view> members;
    if (accept(kStructStop)) return members;
    if (kind() != kMember) return fail(kBodyList);
    while (kind() == kMember) {
      members.push_back(text());
      ++p.index;
    }
    if (!accept(kStructStop)) return fail(kBodyList);
    return members;
  }

  // Returns the name with its generic part, which namespace_statement collects for
  // close_namespace. After the optional label comes a body, a style name or an annotation; the
  // last two may be followed by a body of their own.
  Result<std::string> class_statement() {
    ++p.index;  // CLASS
    auto name = class_name(true);
    if (!name) return name;
    // The class exists from here on, even when nothing follows its name.
    const std::size_t at = ensure_class(model, *name);
    if (kind() == kSqs) {
      ++p.index;
      auto label = expect(kStr);
      if (!label) return Fail(label.error());
      if (auto e = expect(kSqe); !e) return Fail(e.error());
      // Set only once the closing bracket has been seen.
      model.classes[at].label = std::string(*label);
    }
    auto apply_body = [&]() -> Result<void> {
      auto members = body();
      if (!members) return Fail(members.error());
      for (std::string_view m : *members) add_member(model, *name, m);
      return {};
    };
    if (accept(kStructStart)) {
      if (auto r = apply_body(); !r) return Fail(r.error());
    } else if (accept(kStyleSeparator)) {
      auto w = word();
      if (!w) return Fail(w.error());
      add_css_class(model, *name, *w);
      if (accept(kStructStart))
        if (auto r = apply_body(); !r) return Fail(r.error());
    } else if (accept(kAnnotationStart)) {
      auto w = word();
      if (!w) return Fail(w.error());
      if (auto e = expect(kAnnotationEnd); !e) return Fail(e.error());
      add_annotation(model, *name, *w);
      if (accept(kStructStart))
        if (auto r = apply_body(); !r) return Fail(r.error());
    }
    return name;
  }

  // The caller has already seen kNote or kNoteFor, so what is not kNote can be stepped over
  // unchecked. Returns the id of the note for the namespace's list.
  Result<std::string> note_statement() {
    if (accept(kNote)) {
      auto t = expect(kStr);
      if (!t) return Fail(t.error());
      return add_note(model, *t, std::nullopt);
    }
    ++p.index;  // NOTE_FOR
    auto name = class_name(true);
    if (!name) return name;
    auto t = expect(kStr);
    if (!t) return Fail(t.error());
    return add_note(model, *t, std::string_view(*name));
  }

  Result<void> namespace_header() {
    ++p.index;  // NAMESPACE
    auto name = class_name(false);
    if (!name) return Fail(name.error());
    std::optional<std::string_view> label;
    if (accept(kSqs)) {
      auto l = expect(kStr);
      if (!l) return Fail(l.error());
      if (auto e = expect(kSqe); !e) return Fail(e.error());
      label = *l;
    }
    // Pushes onto the model's namespace stack, so each successful header needs one
    // close_namespace.
    open_namespace(model, *name, label);
    if (auto e = expect(kStructStart); !e) return Fail(e.error());
    accept(kNewline);
    return {};
  }

  // Keeps one Body per open namespace, in step with model.namespace_stack, so nesting depth costs
  // no recursion. For B inside A with class C in B, the first closing brace hands C to B and the
  // second closes A with empty lists: a class is listed only in its innermost namespace.
  Result<void> namespace_statement() {
    struct Body {
      std::vector<std::string> classes, notes;
    };
    std::vector<Body> open;
    if (auto r = namespace_header(); !r) return r;
    open.emplace_back();
    // True when a statement must come next. A fresh body starts that way, so a namespace with
    // nothing in it is rejected.
    bool need_statement = true;
    while (!open.empty()) {
      if (need_statement) {
        const std::uint8_t k = kind();
        if (k == kClass) {
          auto n = class_statement();
          if (!n) return Fail(n.error());
          open.back().classes.push_back(std::move(*n));
        } else if (k == kNote || k == kNoteFor) {
          auto n = note_statement();
          if (!n) return Fail(n.error());
          open.back().notes.push_back(std::move(*n));
        } else if (k == kNamespace) {
          if (auto r = namespace_header(); !r) return r;
          open.emplace_back();
          // Goes straight to the first statement of the inner body, skipping the check for a
          // closing brace.
          continue;
        } else {
          return fail(kNamespaceList);
        }
      }
      need_statement = false;
      if (kind() == kNewline) {
        // Looks past the newline to tell whether the body goes on. The newline is consumed either
        // way, and without a further statement the closing brace must follow.
        const std::uint8_t next = kind(1);
        ++p.index;
        if (next == kNamespace || next == kClass || next == kNoteFor || next == kNote) {
          need_statement = true;
          continue;
        }
      }
      if (auto e = expect(kStructStop); !e) return Fail(e.error());
      close_namespace(model, open.back().classes, open.back().notes);
      // The loop now goes on in the parent body, where need_statement is false, so a newline or
      // the closing brace may follow.
      open.pop_back();
    }
    return {};
  }

  // Consumes a token only if it is an end marker; an empty result means a plain end, not an error.
  std::optional<RelationEnd> end_token() {
    switch (kind()) {
      case kAggregation:
        ++p.index;
        return RelationEnd::Aggregation;
      case kExtension:
        ++p.index;
        return RelationEnd::Extension;
      case kComposition:
        ++p.index;
        return RelationEnd::Composition;
      case kDependency:
        ++p.index;
        return RelationEnd::Dependency;
      case kLollipop:
        ++p.index;
        return RelationEnd::Lollipop;
      default:
        return std::nullopt;
    }
  }

  // Drops the first character and trims the rest. The token text must not be empty, since
  // substr(1) throws on an empty view.
  static std::string label_text(std::string_view t) { return std::string(util::js_trim(t.substr(1))); }

  // Reads a name and lets the next token decide: a label makes it a member, a title or relation
  // token starts a relation. The relation's parts come as title, end, line, end, title, name,
  // label, and only the line and the second name are required.
  Result<void> relation_or_member() {
    auto a = class_name(true);
    if (!a) return Fail(a.error());
    const std::uint8_t k = kind();
    if (k == kLabel) {
      add_member(model, *a, label_text(text()));
      ++p.index;
      return {};
    }
    // The range test relies on the relation tokens having consecutive kinds from kAggregation to
    // kDottedLine; a kind placed between them would count as a relation too. For other tokens
    // nothing is consumed, and the loop in parse_class_tokens stops there and reports them.
    if (k != kStr && !(k >= kAggregation && k <= kDottedLine)) {
      // A name alone on its line declares the class.
      if (k == kNewline || k == kEof || k == kEnd) ensure_class(model, *a);
      return {};
    }
    std::optional<std::string_view> t1, t2;
    if (kind() == kStr) {
      t1 = text();
      ++p.index;
    }
    const auto e1 = end_token();
    bool dotted = false;
    if (accept(kDottedLine))
      dotted = true;
    else if (!accept(kLine))
      return fail(kRelationList);
    const auto e2 = end_token();
    if (kind() == kStr) {
      t2 = text();
      ++p.index;
    }
    auto b = class_name(true);
    if (!b) return Fail(b.error());
    std::optional<std::string> label;
    if (kind() == kLabel) {
      label = label_text(text());
      ++p.index;
    }
    // Called once the whole statement has been read, so a broken relation leaves no classes
    // behind.
    add_relation(model, *a, *b, t1, t2, std::move(label), e1, e2, dotted);
    return {};
  }

  // Shared by the link and click statements. The second string, if present, is the tooltip, and
  // the target comes last. set_link fills in the default when no target is given.
  Result<void> link_tail(const std::string& name) {
    auto url = expect(kStr);
    if (!url) return Fail(url.error());
    std::optional<std::string_view> tooltip, target;
    if (kind() == kStr) {
      tooltip = text();
      ++p.index;
    }
    if (kind() == kLinkTarget) {
      target = text();
      ++p.index;
    }
    set_link(model, name, *url, target);
    if (tooltip) set_tooltip(model, name, *tooltip);
    return {};
  }

  // Parses one statement and leaves the newline after it to the caller.
  Result<void> statement() {
    const std::uint8_t k = kind();
    switch (k) {
      case kAccTitle: {
        ++p.index;
        auto v = expect(kAccTitleValue);
        if (!v) return Fail(v.error());
        model.acc_title = std::string(util::js_trim(*v));
        return {};
      }
      case kAccDescr: {
        ++p.index;
        auto v = expect(kAccDescrValue);
        if (!v) return Fail(v.error());
        set_acc_descr(model, util::js_trim(*v));
        return {};
      }
      case kAccDescrMultilineValue:
        // The text is used before the index moves on, as text() reads the current token.
        set_acc_descr(model, util::js_trim(text()));
        ++p.index;
        return {};
      case kDirectionTb:
      case kDirectionBt:
      case kDirectionRl:
      case kDirectionLr: {
        static constexpr std::string_view kDirs[] = {"TB", "BT", "RL", "LR"};
        // The table follows the order of the direction kinds, which must stay consecutive:
        // kDirectionBt minus kDirectionTb is 1 and selects "BT".
        model.direction = std::string(kDirs[k - kDirectionTb]);
        ++p.index;
        return {};
      }
      case kClass: {
        auto r = class_statement();
        if (!r) return Fail(r.error());
        return {};
      }
      // A member token outside a body is skipped without effect.
      case kMember:
        ++p.index;
        return {};
      case kNoteFor:
      case kNote: {
        auto r = note_statement();
        if (!r) return Fail(r.error());
        return {};
      }
      case kNamespace:
        return namespace_statement();
      case kAnnotationStart: {
        ++p.index;
        auto w = word();
        if (!w) return Fail(w.error());
        if (auto e = expect(kAnnotationEnd); !e) return Fail(e.error());
        auto name = class_name(true);
        if (!name) return Fail(name.error());
        add_annotation(model, *name, *w);
        return {};
      }
      case kClassDef: {
        ++p.index;
        std::vector<std::string> names;
        auto first = expect(kAlpha);
        if (!first) return Fail(first.error());
        names.emplace_back(*first);
        // Names and declarations are read in full before add_style_def runs, so a syntax error
        // stores no part of the definition.
        while (accept(kComma)) {
          auto n = expect(kAlpha);
          if (!n) return Fail(n.error());
          names.emplace_back(*n);
        }
        auto decls = style_list();
        if (!decls) return Fail(decls.error());
        add_style_def(model, names, *decls);
        // The sum runs over the whole diagram and is tested after each definition, when that
        // definition's copies are already made. Styles added through add_styles are not counted in
        // it.
        if (model.style_copy_bytes > kStyleCopyBudget) {
          CompileError e =
              CompileError::make(kErrorRefused, "Diagram output is longer than the limit of " +
                                                    std::to_string(kStyleCopyBudget) + " characters.");
          e.kind = "class";
          return Fail(std::move(e));
        }
        return {};
      }
      case kStyle: {
        ++p.index;
        auto id = expect(kAlpha);
        if (!id) return Fail(id.error());
        auto decls = style_list();
        if (!decls) return Fail(decls.error());
        add_styles(model, *id, *decls);
        return {};
      }
      case kCssClass: {
        ++p.index;
        // One string may hold several ids, which add_css_class splits at commas.
        auto ids = expect(kStr);
        if (!ids) return Fail(ids.error());
        auto cls = expect(kAlpha);
        if (!cls) return Fail(cls.error());
        add_css_class(model, *ids, *cls);
        return {};
      }
      case kCallback: {
        ++p.index;
        auto name = class_name(true);
        if (!name) return Fail(name.error());
        // The function name must be there but is not stored; the model only learns that the class
        // is clickable.
        if (auto f = expect(kStr); !f) return Fail(f.error());
        set_clickable(model, *name);
        if (kind() == kStr) {
          set_tooltip(model, *name, text());
          ++p.index;
        }
        return {};
      }
      case kLink: {
        ++p.index;
        auto name = class_name(true);
        if (!name) return Fail(name.error());
        return link_tail(*name);
      }
      case kClick: {
        ++p.index;
        auto name = class_name(true);
        if (!name) return Fail(name.error());
        // From here the statement reads like a link. Otherwise a callback name is required, and
        // its arguments may follow; neither is kept.
        if (accept(kHref)) return link_tail(*name);
        if (auto cb = expect(kCallbackName); !cb) return Fail(cb.error());
        accept(kCallbackArgs);
        set_clickable(model, *name);
        if (kind() == kStr) {
          set_tooltip(model, *name, text());
          ++p.index;
        }
        return {};
      }
      case kAlpha:
      case kMinus:
      case kUnicodeText:
      case kBquoteStr:
        return relation_or_member();
      default:
        return fail(kStatementList);
    }
  }
};

}  // namespace

// At the end of the tokens the position is the length of the source, so the error points behind
// the last character. For a kInvalid token the list of expected tokens is left out, since the text
// itself could not be read.
CompileError class_parse_error(const ClassParser& parser, std::string_view expected) {
  const bool inside = parser.index < parser.tokens->size();
  const std::uint8_t kind = inside ? (*parser.tokens)[parser.index].kind : std::uint8_t{kEnd};
  const std::size_t position = inside ? (*parser.tokens)[parser.index].position : parser.source.size();
  if (kind == kInvalid) return error::parse_error_at_line("class", parser.source, position, "", true);
  std::string message = "Expecting ";
  message += expected;
  message += ", got '";
  message += class_token_name(kind);
  message += "'";
  return error::parse_error_at_line("class", parser.source, position, message, false);
}

// The header is optional. With it, kEof must come before kEnd; without it, kEnd must follow the
// statements directly.
std::expected<void, CompileError> parse_class_tokens(ClassParser& parser, ClassModel& model) {
  P p{parser, model};
  bool header = false;
  if (p.accept(kClassDiagram)) {
    header = true;
    if (auto e = p.expect(kNewline); !e) return std::unexpected(e.error());
  }
  // A header alone (or followed by blank lines) holds no statement.
  while (p.kind() != kEof && p.kind() != kEnd) {
    if (auto r = p.statement(); !r) return r;
    // A statement not followed by a newline ends the loop. If tokens remain, the expect calls
    // below turn the first of them into the error.
    if (p.kind() != kNewline) break;
    ++parser.index;
    if (p.kind() == kEnd || p.kind() == kEof) break;
  }
  if (header)
    if (auto e = p.expect(kEof); !e) return std::unexpected(e.error());
  if (auto e = p.expect(kEnd); !e) return std::unexpected(e.error());
  return {};
}

// An empty title counts as none. It fills model.title, while a title statement in the source fills
// acc_title, so neither replaces the other.
std::expected<ClassModel, CompileError> parse_class_source(std::string_view source,
                                                           const std::optional<std::string>& title) {
  ClassModel model;
  if (title && !title->empty()) model.title = *title;
  const std::vector<ClassToken> tokens = lex_class(source);
  // The parser only points to the tokens, so the vector has to live until parsing is done.
  ClassParser parser{source, &tokens, 0};
  if (auto r = parse_class_tokens(parser, model); !r) return std::unexpected(std::move(r.error()));
  return model;
}

}  // namespace orvane::diagrams::classes
