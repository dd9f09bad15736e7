// The use-case statement parser: recursive descent over the token list,
// recording what was written; the first mismatch ends the parse.
#include "diagrams/usecase/usecase.h"
#include "util/unicode.h"

namespace orvane::diagrams::usecase {
namespace {

using K = UseCaseTokenKind;
using Err = std::unexpected<CompileError>;
using Tokens = std::vector<error::UsecaseToken>;

// Tokens carry their kind as a plain 16-bit number, so enumerators pass through here before being
// compared with one.
std::uint16_t u(K k) { return static_cast<std::uint16_t>(k); }
// Both ends are inclusive and the test relies on the declaration order of UseCaseTokenKind. Moving
// or inserting an enumerator there can change what counts as a label word, an arrow or a style
// value.
bool in_range(std::uint16_t k, K a, K b) { return k >= u(a) && k <= u(b); }
bool is_arrow(std::uint16_t k) { return in_range(k, K::ForwardSolid, K::MarkerlessSolid); }

// One cursor, pos, moves over the tokens, and each grammar method starts at the cursor and leaves
// it after what it has read. A failure travels up as a CompileError without rewinding, because
// nothing resumes after it. Results go straight into r, so r is meaningful only when the whole
// parse succeeds. The token list must not be empty, since the lookups compute size() - 1, and both
// toks and r are borrowed and must outlive the parser.
struct Parser {
  std::string_view src;
  const Tokens& toks;
  UseCaseParseResult& r;
  std::size_t pos = 0;
  // Index into r.boundaries of the boundary whose body is being read, empty elsewhere. An index
  // stays valid when the vector grows, which a pointer would not.
  std::optional<std::size_t> boundary;

  // Lookahead is clamped to the last token, so peeking past the end repeats it instead of reading
  // out of range. With 5 tokens and pos 4, kind(2) takes min(6, 4) and looks at token 4.
  std::uint16_t kind(std::size_t ahead = 0) const {
    const std::size_t i = std::min(pos + ahead, toks.size() - 1);
    return toks[i].kind;
  }
  bool is(K k, std::size_t ahead = 0) const { return kind(ahead) == u(k); }
  const error::UsecaseToken& tok(std::size_t ahead = 0) const {
    return toks[std::min(pos + ahead, toks.size() - 1)];
  }
  // Returns an empty view when either end of the token would split a UTF-8 sequence, so callers
  // never get half a character.
  std::string_view text(const error::UsecaseToken& t) const {
    if (!util::is_char_boundary(src, t.start) || !util::is_char_boundary(src, t.end)) return {};
    return src.substr(t.start, t.end - t.start);
  }
  // Errors are reported at the current pos, so the cursor has to stand on the offending token when
  // one of the error helpers is called.
  error::UsecaseParserState state() const { return {src, &toks, pos}; }
  CompileError type_error(K k) const {
    return error::expecting_token_of_type_error(state(), usecase_token_name(u(k)));
  }
  CompileError one_of(std::initializer_list<K> ks) const {
    std::vector<std::uint16_t> v;
    for (K k : ks) v.push_back(u(k));
    return error::expected_one_of_error(state(), v, usecase_token_name);
  }
  // Advances only on a match; on a mismatch pos stays on the wrong token, which is where the error
  // is then reported. The token is returned by value.
  std::expected<error::UsecaseToken, CompileError> consume(K k) {
    if (!is(k)) return Err(type_error(k));
    return toks[pos++];
  }
  std::expected<void, CompileError> end_of_statement() {
    if (is(K::Newline)) {
      ++pos;
      return {};
    }
    // Eof is accepted but not consumed, so the main loop still sees it and stops there.
    if (is(K::Eof)) return {};
    return Err(one_of({K::Newline, K::Eof}));
  }

  // start and end are byte offsets of the inner text, without its delimiters, so text always
  // equals that slice of the source.
  struct Label {
    std::string text;
    std::size_t start = 0, end = 0;
    bool markdown = false;
  };
  // Drops one delimiter byte per side from a plain string and two from a markdown string: a plain
  // token at [10,17) gives the label [11,16), a markdown token at [10,18) gives [12,16). A token
  // too short to hold both delimiters gives an empty label rather than an underflowing length.
  Label string_label(const error::UsecaseToken& t) const {
    const std::size_t strip = t.kind == u(K::MarkdownString) ? 2 : t.kind == u(K::PlainString) ? 1 : 0;
    Label l;
    l.start = t.start + strip;
    l.end = t.end >= t.start + 2 * strip ? t.end - strip : l.start;
    l.text = std::string(src.substr(l.start, l.end - l.start));
    l.markdown = t.kind == u(K::MarkdownString);
    return l;
  }

  // Reads either one quoted string or a run of bare words and symbols.
  std::expected<Label, CompileError> label() {
    if (is(K::PlainString) || is(K::MarkdownString)) return string_label(toks[pos++]);
    if (!in_range(kind(), K::Usecase, K::LabelSymbol))
      return Err(
          error::usecase_token_sequences_error(state(), {"PLAIN_STRING", "MARKDOWN_STRING", "LABEL_TEXT"}));
    Label l;
    // Bare text is cut from the source between the first token's start and the last token's end,
    // not joined from the tokens, so the spacing between words stays as written.
    l.start = tok().start;
    while (in_range(kind(), K::Usecase, K::LabelSymbol)) l.end = toks[pos++].end;
    l.text = std::string(src.substr(l.start, l.end - l.start));
    return l;
  }

  // Square brackets are accepted only when allow_brackets is set, which declaration does not do
  // for actors; parentheses are accepted for every identifier.
  std::expected<NodeReference, CompileError> node_reference(bool allow_brackets) {
    NodeReference ref;
    if (is(K::PlainString) || is(K::MarkdownString)) {
      const Label l = string_label(toks[pos++]);
      ref.label = l.text;
      ref.label_start = l.start;
      ref.label_end = l.end;
      ref.label_markdown = l.markdown;
      // A quoted name has no identifier of its own, so one is derived from the label and marked as
      // generated. Its span is that of the label, since that is the only text to point at.
      ref.name = id_from_label(l.text);
      ref.start = l.start;
      ref.end = l.end;
      ref.generated = true;
      return ref;
    }
    if (!is(K::Identifier)) return Err(one_of({K::Identifier, K::PlainString, K::MarkdownString}));
    const auto t = toks[pos++];
    ref.name = std::string(text(t));
    ref.start = t.start;
    ref.end = t.end;
    if (is(K::LParen) || (allow_brackets && is(K::LBracket))) {
      const bool paren = is(K::LParen);
      ++pos;
      auto l = label();
      if (!l) return Err(std::move(l.error()));
      if (auto c = consume(paren ? K::RParen : K::RBracket); !c) return Err(std::move(c.error()));
      // 0 records parentheses and 1 square brackets. The code further down tests for 2 to find a
      // name written with neither.
      ref.bracket = paren ? 0 : 1;
      ref.label = l->text;
      ref.label_start = l->start;
      ref.label_end = l->end;
      ref.label_markdown = l->markdown;
    } else {
      // Without a bracket the name doubles as the label, and both share the same source span.
      ref.label = ref.name;
      ref.label_start = t.start;
      ref.label_end = t.end;
    }
    return ref;
  }

  // Reads one key, a colon and a value. The unquoted tokens True and False are stored as bool,
  // while a quoted "true" stays text.
  std::expected<MetadataProperty, CompileError> metadata_property() {
    MetadataProperty p;
    if (!is(K::Identifier) && !is(K::PlainString)) return Err(one_of({K::Identifier, K::PlainString}));
    const auto key = toks[pos++];
    if (key.kind == u(K::PlainString)) {
      const Label l = string_label(key);
      p.key = l.text;
      p.start = l.start;
      p.end = l.end;
    } else {
      p.key = std::string(text(key));
      p.start = key.start;
      p.end = key.end;
    }
    if (auto c = consume(K::Colon); !c) return Err(std::move(c.error()));
    if (is(K::True) || is(K::False)) {
      p.value = is(K::True);
      ++pos;
    } else if (is(K::Identifier)) {
      p.value = std::string(text(toks[pos++]));
    } else if (is(K::PlainString)) {
      p.value = string_label(toks[pos++]).text;
    } else {
      return Err(one_of({K::Identifier, K::PlainString, K::True, K::False}));
    }
    return p;
  }

  // Reads properties separated by commas, newlines or both, and allows a trailing comma before the
  // closing brace. An empty block returns an empty list, which still counts as metadata for
  // has_content.
  std::expected<std::vector<MetadataProperty>, CompileError> metadata_block() {
    if (auto c = consume(K::MetadataStart); !c) return Err(std::move(c.error()));
    std::vector<MetadataProperty> out;
    while (is(K::Newline)) ++pos;
    auto key_like = [&](std::size_t a) { return is(K::Identifier, a) || is(K::PlainString, a); };
    if (key_like(0)) {
      auto p = metadata_property();
      if (!p) return Err(std::move(p.error()));
      out.push_back(std::move(*p));
      for (;;) {
        // Decides by lookahead alone whether another property follows, looking at most two tokens
        // past the current one. In "{ a: b, }" the comma is followed by the brace, so go stays
        // false, the loop ends, and the comma is taken as a trailing one below. Once go is true a
        // property is required, and metadata_property reports the error if none is there.
        bool go = false;
        if (is(K::Newline))
          go = ((key_like(1) || is(K::Comma, 1)) ||
                (is(K::Newline, 1) && (key_like(2) || is(K::Comma, 2) || is(K::Newline, 2))));
        else if (is(K::Comma))
          go = key_like(1) || (is(K::Newline, 1) && (key_like(2) || is(K::Newline, 2)));
        if (!go) break;
        if (is(K::Comma)) {
          ++pos;
        } else {
          while (is(K::Newline)) ++pos;
          // A comma may stand on a line after the property it follows, so it is looked for again
          // once the newlines are skipped.
          if (is(K::Comma)) ++pos;
        }
        while (is(K::Newline)) ++pos;
        auto q = metadata_property();
        if (!q) return Err(std::move(q.error()));
        out.push_back(std::move(*q));
      }
    }
    if (is(K::Comma)) ++pos;
    while (is(K::Newline)) ++pos;
    if (auto c = consume(K::RBrace); !c) return Err(std::move(c.error()));
    return out;
  }

  // The first step skips a token without checking it, so the caller must already have seen the
  // ClassSeparator. Every separator needs an identifier after it, which makes a trailing comma an
  // error.
  std::expected<std::vector<std::string>, CompileError> class_list() {
    std::vector<std::string> out;
    do {
      ++pos;  // the ":::" or a comma
      auto id = consume(K::Identifier);
      if (!id) return Err(std::move(id.error()));
      out.emplace_back(text(*id));
    } while (is(K::Comma));
    return out;
  }

  // Reads a name and then its optional parts in a fixed order: metadata, stereotype, classes. A
  // part written out of order is left unread and fails in whatever the caller expects next.
  // Nothing is recorded here; the callers decide whether the declaration goes into r.
  std::expected<DeclarationStatement, CompileError> declaration(bool is_actor) {
    DeclarationStatement d;
    d.is_actor = is_actor;
    // Copies the enclosing boundary index, so membership is known from the declaration itself.
    d.boundary = boundary;
    auto ref = node_reference(!is_actor);
    if (!ref) return Err(std::move(ref.error()));
    d.reference = std::move(*ref);
    // An actor gets 2 even when its label was in parentheses; d.reference.bracket still keeps the
    // form that was written.
    d.bracket = is_actor ? 2 : d.reference.bracket;
    if (is(K::MetadataStart)) {
      auto m = metadata_block();
      if (!m) return Err(std::move(m.error()));
      d.metadata = std::move(*m);
    }
    if (is(K::StereotypeStart)) {
      ++pos;
      auto t = consume(K::StereotypeText);
      if (!t) return Err(std::move(t.error()));
      if (auto e = consume(K::StereotypeEnd); !e) return Err(std::move(e.error()));
      d.stereotype = std::string(util::js_trim(text(*t)));
    }
    if (is(K::ClassSeparator)) {
      auto c = class_list();
      if (!c) return Err(std::move(c.error()));
      d.classes = std::move(*c);
    }
    return d;
  }

  static std::uint32_t dashes(std::string_view t) {
    std::uint32_t n = 0;
    for (char c : t) n += c == '-';
    return n;
  }
  // One less than the number of dashes, but at least 1: "-->" has two dashes and gives 1, "--->"
  // has three and gives 2.
  std::uint32_t arrow_length(const error::UsecaseToken& t) const {
    const std::uint32_t n = dashes(text(t));
    return n > 2 ? n - 1 : 1;
  }

  // A label written inside the arrow: the tokens after the opening one,
  // up to a closing token.
  bool label_form_ahead(bool markerless) const {
    // Settles whether the text after an opening arrow is a label or the target, without moving the
    // cursor. In "A -- uses --> B" the scan meets an arrow after "uses", so that word is a label.
    // In "A -- B" it meets the end of the line first, so B is the target.
    if (!in_range(kind(), K::Usecase, K::MarkdownString)) return false;
    for (std::size_t a = 1;; ++a) {
      const std::uint16_t k = kind(a);
      if (markerless ? (k == u(K::ForwardSolid) || k == u(K::ForwardCircle) || k == u(K::ForwardCross) ||
                        k == u(K::MarkerlessSolid))
                     : k == u(K::MarkerlessSolid))
        return true;
      // kind() repeats the last token past the end, so the position test is what guarantees that
      // the scan stops.
      if (!in_range(k, K::Usecase, K::MarkdownString) || pos + a >= toks.size()) return false;
    }
  }

  // Reads an optional "id@", the arrow with its label, and the target. It writes nothing to r: the
  // target declaration waits in pending_target until the caller has checked the end of the
  // statement and calls record_relationship.
  std::expected<RelationshipStatement, CompileError> relationship_tail() {
    RelationshipStatement rel;
    rel.start = tok().start;
    if (is(K::Identifier) && is(K::At, 1)) {
      rel.id = std::string(text(tok()));
      rel.id_start = tok().start;
      rel.id_end = tok().end;
      pos += 2;
    }
    // Kept so that an unsuitable token can be reported at its own position, after the cursor has
    // already moved past it.
    const std::size_t arrow_pos = pos;
    const auto a = tok();
    const std::uint16_t k = a.kind;
    ++pos;
    const std::uint32_t n = dashes(text(a));
    // The kinds assigned here are 1 for extend, 2 for generalization and 3 for include; the other
    // arrows leave kind at its default.
    if (k == u(K::Generalization)) {
      rel.kind = 2;
    } else if (k == u(K::DependencyArrow)) {
      // A dependency must name its sort, and the label is that keyword in fixed spelling, with the
      // span pointing at the keyword in the source.
      if (auto c = consume(K::Colon); !c) return Err(std::move(c.error()));
      if (!is(K::Include) && !is(K::Extend)) return Err(one_of({K::Include, K::Extend}));
      rel.kind = is(K::Include) ? 3 : 1;
      rel.label = is(K::Include) ? "include" : "extend";
      rel.label_start = tok().start;
      rel.label_end = tok().end;
      ++pos;
    } else if (k == u(K::ForwardSolid)) {
      // Same rule as arrow_length: "->" has one dash, which gives 0 and is raised to 1, while
      // "--->" gives 2.
      rel.length = std::max<std::uint32_t>(n > 0 ? n - 1 : 1, 1);
    } else if (k == u(K::BackwardSolid) || k == u(K::MarkerlessSolid) || k == u(K::BackwardCircle) ||
               k == u(K::BackwardCross)) {
      // The arrow codes are 0 forward, 1 backward, 2 no head, 3 and 4 forward circle and cross, 5
      // and 6 backward circle and cross.
      rel.arrow = k == u(K::BackwardSolid)     ? 1
                  : k == u(K::MarkerlessSolid) ? 2
                  : k == u(K::BackwardCircle)  ? 5
                                               : 6;
      if (k == u(K::BackwardSolid) || k == u(K::MarkerlessSolid))
        rel.length = std::max<std::uint32_t>(n > 0 ? n - 1 : 1, 1);
      const bool markerless = k == u(K::MarkerlessSolid);
      // Only the short openers can hold a label: a headless arrow of exactly two dashes, a
      // backward arrow three bytes long, or a backward circle or cross. A longer one such as "---"
      // is already a complete arrow, so the next name is its target.
      const bool form = (markerless && n == 2) || (k == u(K::BackwardSolid) && a.end - a.start == 3) ||
                        k == u(K::BackwardCircle) || k == u(K::BackwardCross);
      if (form && label_form_ahead(markerless)) {
        auto l = label();
        if (!l) return Err(std::move(l.error()));
        rel.label = l->text;
        rel.label_start = l->start;
        rel.label_end = l->end;
        rel.label_markdown = l->markdown;
        // With a headless opener the closing token decides both head and length, replacing what
        // was set above. "A -- uses ---> B" starts as arrow 2 with length 1 and ends as arrow 0
        // with length 2.
        if (markerless) {
          const std::uint16_t c = kind();
          if (c == u(K::ForwardSolid)) {
            rel.arrow = 0;
            rel.length = arrow_length(tok());
          } else if (c == u(K::ForwardCircle)) {
            rel.arrow = 3;
            rel.length = 1;
          } else if (c == u(K::ForwardCross)) {
            rel.arrow = 4;
            rel.length = 1;
          } else if (c == u(K::MarkerlessSolid)) {
            rel.arrow = 2;
            rel.length = arrow_length(tok());
          } else {
            // The lookahead found a closing token somewhere ahead, but a quoted label ends after a
            // single token, so what follows it still has to be checked.
            return Err(one_of({K::ForwardSolid, K::MarkerlessSolid, K::ForwardCircle, K::ForwardCross}));
          }
          ++pos;
        } else {
          // A backward opener already fixed the head, so only a headless arrow can close it. "A
          // <-- uses --- B" keeps arrow 1 and takes length 2 from the three closing dashes.
          auto c = consume(K::MarkerlessSolid);
          if (!c) return Err(std::move(c.error()));
          rel.length = k == u(K::BackwardSolid) ? arrow_length(*c) : 1;
        }
      }
    } else if (k == u(K::ForwardCircle) || k == u(K::ForwardCross)) {
      rel.arrow = k == u(K::ForwardCircle) ? 3 : 4;
    } else {
      // Steps back so the error names the token that should have been an arrow, not the one after
      // it.
      pos = arrow_pos;
      return Err(one_of({K::DependencyArrow, K::Generalization, K::ForwardSolid, K::BackwardSolid,
                         K::MarkerlessSolid, K::ForwardCircle, K::BackwardCircle, K::ForwardCross,
                         K::BackwardCross}));
    }
    // The target is parsed as a full declaration, because it may carry its own label, metadata,
    // stereotype and classes.
    auto target = declaration(false);
    if (!target) return Err(std::move(target.error()));
    rel.target.reference = target->reference;
    rel.target.has_classes = !target->classes.empty();
    // pos - 1 is the last token of the target, so the span runs from the edge id or arrow to the
    // end of everything attached to the target.
    rel.end = toks[pos - 1].end;
    pending_target = std::move(*target);
    return rel;
  }
  // Hands the target declaration from relationship_tail to record_relationship; it is empty
  // between statements.
  std::optional<DeclarationStatement> pending_target;

  // Tells a name that declares something from a mere mention. Classes do not count: "B:::hot" as
  // an endpoint creates no declaration and shows up only in has_classes.
  static bool has_content(const DeclarationStatement& d) {
    return d.reference.bracket != 2 || d.metadata.has_value() || d.stereotype.has_value();
  }
  // Adds the target's declaration, if it has content, and then the relationship. declared says
  // whether the caller has already recorded the source, so source declarations must be pushed
  // before this call to stay ahead of the target's.
  void record_relationship(RelationshipStatement rel, const DeclarationStatement& source, bool declared) {
    rel.source.reference = source.reference;
    rel.source.has_classes = !source.classes.empty();
    rel.source.declared = declared;
    if (pending_target && has_content(*pending_target)) {
      DeclarationStatement t = std::move(*pending_target);
      // A target without brackets is recorded as if it had been written in parentheses.
      if (t.bracket == 2) t.bracket = 0;
      r.declarations.push_back(std::move(t));
      rel.target.declared = true;
    }
    // Moving out of an optional leaves it engaged, so it has to be cleared explicitly or the
    // target would linger into the next relationship.
    pending_target.reset();
    r.relationships.push_back(std::move(rel));
  }

  // An identifier counts because an edge id may come before the arrow. As a result "A B" enters
  // relationship_tail and is reported as a missing arrow, not as a missing newline.
  bool tail_start() const {
    const std::uint16_t k = kind();
    return k == u(K::Identifier) || k == u(K::Generalization) || k == u(K::DependencyArrow) || is_arrow(k);
  }

  // Reads one actor with an optional relationship, or a comma list without one: in "actor A, B -->
  // C" the arrow fails the end-of-statement check. Declarations are added only after that check.
  std::expected<void, CompileError> actor_statement(bool allow_relationship) {
    ++pos;
    std::vector<DeclarationStatement> decls;
    auto d = declaration(true);
    if (!d) return Err(std::move(d.error()));
    decls.push_back(std::move(*d));
    std::optional<RelationshipStatement> rel;
    if (is(K::Comma)) {
      while (is(K::Comma)) {
        ++pos;
        auto more = declaration(true);
        if (!more) return Err(std::move(more.error()));
        decls.push_back(std::move(*more));
      }
    } else if (allow_relationship && tail_start()) {
      auto t = relationship_tail();
      if (!t) return Err(std::move(t.error()));
      rel = std::move(*t);
    }
    if (auto e = end_of_statement(); !e) return e;
    // Copied rather than moved, because decls.front() is still read as the source of the
    // relationship.
    for (const auto& x : decls) r.declarations.push_back(x);
    if (rel) record_relationship(std::move(*rel), decls.front(), true);
    return {};
  }

  // A statement without an arrow always yields one declaration. With an arrow, the source is
  // declared only when it has content: "A --> B" records just the relationship, while "A(Log in)
  // --> B" also records a declaration for A.
  std::expected<void, CompileError> node_statement(bool allow_relationship) {
    auto d = declaration(false);
    if (!d) return Err(std::move(d.error()));
    std::optional<RelationshipStatement> rel;
    if (allow_relationship && tail_start()) {
      auto t = relationship_tail();
      if (!t) return Err(std::move(t.error()));
      rel = std::move(*t);
    }
    if (auto e = end_of_statement(); !e) return e;
    if (!rel) {
      if (d->bracket == 2) d->bracket = 0;
      r.declarations.push_back(std::move(*d));
      return {};
    }
    bool declared = false;
    if (has_content(*d)) {
      // Works on a copy, since the original is needed again as the relationship's source.
      DeclarationStatement s = *d;
      if (s.bracket == 2) s.bracket = 0;
      r.declarations.push_back(std::move(s));
      declared = true;
    }
    record_relationship(std::move(*rel), *d, declared);
    return {};
  }

  // Builds the token sequences listed in the error for an unusable statement start. The order of
  // the pushes is the order of the list: 11 single tokens, 12 metadata sequences, 2 bracket forms,
  // 42 name pairs, then the 12 metadata sequences once more, 79 in all.
  static std::vector<std::string> statement_alternatives() {
    std::vector<std::string> out = {"ACC_TITLE_LINE",
                                    "ACC_DESCR_LINE",
                                    "ACC_DESCR_BLOCK",
                                    "DIRECTION",
                                    "ACTOR",
                                    "SYSTEM_BOUNDARY",
                                    "NOTE",
                                    "JSON_DECLARATION_START",
                                    "CLASS_DEF",
                                    "CLASS",
                                    "STYLE"};
    static constexpr std::string_view kNames[] = {"IDENTIFIER", "PLAIN_STRING", "MARKDOWN_STRING"};
    auto metadata = [&] {
      for (auto n : kNames)
        for (std::string_view x : {"NEWLINE", "IDENTIFIER", "PLAIN_STRING", "RBRACE"})
          out.push_back(std::string(n) + ", METADATA_START, " + std::string(x));
    };
    metadata();
    out.emplace_back("IDENTIFIER, LPAREN");
    out.emplace_back("IDENTIFIER, LBRACKET");
    for (auto n : kNames)
      for (std::string_view x :
           {"STEREOTYPE_START", "CLASS_SEPARATOR", "IDENTIFIER", "DEPENDENCY_ARROW", "GENERALIZATION",
            "FORWARD_SOLID", "BACKWARD_SOLID", "MARKERLESS_SOLID", "FORWARD_CIRCLE", "BACKWARD_CIRCLE",
            "FORWARD_CROSS", "BACKWARD_CROSS", "NEWLINE", "EOF"})
        out.push_back(std::string(n) + ", " + std::string(x));
    metadata();
    return out;
  }

  // Tokens that may follow a name at the start of a node statement. Opening brackets are missing
  // on purpose: they are valid after an identifier but not after a quoted string, so the
  // identifier branch tests them itself.
  bool continuation(std::uint16_t k) const {
    return k == u(K::Eof) || k == u(K::Identifier) || k == u(K::Newline) || k == u(K::Generalization) ||
           k == u(K::DependencyArrow) || k == u(K::StereotypeStart) || k == u(K::ClassSeparator) ||
           is_arrow(k);
  }

  // Reads one "property: value" pair and returns it as source text, spacing included.
  std::expected<std::string, CompileError> style_declaration() {
    const std::size_t start = tok().start;
    if (in_range(kind(), K::Usecase, K::Identifier) || is(K::CssIdentifier)) {
      ++pos;
    } else if (is(K::MarkerlessSolid)) {
      // A property name may start with two dashes, as CSS custom properties do; the dashes arrive
      // as an arrow token and must be followed by a word.
      ++pos;
      if (!in_range(kind(), K::Usecase, K::Identifier))
        return Err(error::expecting_token_of_type_error(state(), "WORD"));
      ++pos;
    } else {
      return Err(
          error::usecase_token_sequences_error(state(), {"WORD", "CSS_IDENTIFIER", "MARKERLESS_SOLID"}));
    }
    if (auto c = consume(K::Colon); !c) return Err(std::move(c.error()));
    // An unescaped comma is not in this set, so it ends the declaration and lets
    // style_declarations start the next one. An escaped comma is a token of its own and belongs to
    // the value.
    auto value_token = [&](std::uint16_t k) {
      return in_range(k, K::Usecase, K::Identifier) || k == u(K::Number) || k == u(K::At) ||
             k == u(K::Colon) || k == u(K::HashColor) || k == u(K::CssIdentifier) ||
             k == u(K::CssEscapedComma) || k == u(K::Dash) || k == u(K::Dot) || k == u(K::Percent) ||
             k == u(K::CssPunctuation) || k == u(K::PlainString) || k == u(K::MarkerlessSolid) ||
             in_range(k, K::LBrace, K::RParen);
    };
    // At least one value token is required, which also means the loop below runs at least once and
    // moves end beyond start.
    if (!value_token(kind()))
      return Err(error::usecase_parse_error(
          state(),
          "Expecting: expecting at least one iteration which starts with one of these possible Token "
          "sequences::\n  <[WORD] ,[PLAIN_STRING] ,[NUMBER] ,[HASH_COLOR] ,[CSS_IDENTIFIER] "
          ",[CSS_ESCAPED_COMMA] ,[DASH] ,[DOT] ,[PERCENT] ,[CSS_PUNCTUATION] ,[COLON] ,[LPAREN] ,[RPAREN] "
          ",[LBRACKET] ,[RBRACKET] ,[LBRACE] ,[RBRACE] ,[AT] ,[MARKERLESS_SOLID]>\nbut found: '" +
              std::string(text(tok())) + "'"));
    std::size_t end = start;
    while (value_token(kind())) end = toks[pos++].end;
    std::string d(src.substr(start, end - start));
    std::string out;
    for (std::size_t i = 0; i < d.size(); ++i) {
      // Drops the backslash of an escaped comma and keeps the comma, so "font: a\,b" becomes
      // "font: a,b". Other backslashes are kept.
      if (d[i] == '\\' && i + 1 < d.size() && d[i + 1] == ',') continue;
      out.push_back(d[i]);
    }
    return out;
  }
  std::expected<std::vector<std::string>, CompileError> style_declarations() {
    std::vector<std::string> out;
    for (;;) {
      auto d = style_declaration();
      if (!d) return Err(std::move(d.error()));
      out.push_back(std::move(*d));
      if (!is(K::Comma)) return out;
      ++pos;
    }
  }
  // Takes a comma only when an identifier follows, leaving a stray one for the next check to
  // reject. In "class A,B x,y" the first call stops before x, as no comma precedes it, and a
  // second call reads x and y. Tokens are returned instead of strings because some callers need
  // the spans.
  std::expected<std::vector<error::UsecaseToken>, CompileError> identifier_list() {
    std::vector<error::UsecaseToken> out;
    auto first = consume(K::Identifier);
    if (!first) return Err(std::move(first.error()));
    out.push_back(*first);
    while (is(K::Comma) && is(K::Identifier, 1)) {
      ++pos;
      out.push_back(toks[pos++]);
    }
    return out;
  }

  // Dispatches on the first token. top is false inside a boundary body, where just comments, blank
  // lines, actors and nodes are possible and relationships are not. Some branches record before
  // checking the end of the statement, which does no harm because a failed parse discards r.
  std::expected<void, CompileError> statement(bool top) {
    const std::uint16_t k = kind();
    if (k == u(K::Comment)) {
      ++pos;
      return end_of_statement();
    }
    if (k == u(K::Newline)) {
      ++pos;
      return {};
    }
    if (k == u(K::Actor)) return actor_statement(top);
    // Has to stay ahead of the keyword branches, as this is what keeps them out of boundary
    // bodies.
    if (!top) return node_statement(false);
    if (k == u(K::Direction)) {
      ++pos;
      if (!(is(K::Td) || is(K::Tb) || is(K::Bt) || is(K::Lr) || is(K::Rl)))
        return Err(one_of({K::Td, K::Tb, K::Bt, K::Lr, K::Rl}));
      // TD and TB are the same direction and both become "TB". A later direction statement
      // replaces an earlier one.
      r.direction = is(K::Td) || is(K::Tb) ? "TB" : is(K::Bt) ? "BT" : is(K::Lr) ? "LR" : "RL";
      ++pos;
      return end_of_statement();
    }
    if (k == u(K::AccTitleLine) || k == u(K::AccDescrLine) || k == u(K::AccDescrBlock)) {
      const std::string_view t = text(toks[pos++]);
      std::string_view inner;
      // The block text lies between the first opening and the last closing brace, so braces inside
      // it survive. Missing or reversed braces give empty text.
      if (k == u(K::AccDescrBlock)) {
        const std::size_t a = t.find('{'), b = t.rfind('}');
        inner = a != std::string_view::npos && b != std::string_view::npos && b > a
                    ? t.substr(a + 1, b - a - 1)
                    : "";
      } else {
        // Cuts at the first colon, so further colons stay part of the text.
        const std::size_t c = t.find(':');
        inner = c == std::string_view::npos ? "" : t.substr(c + 1);
      }
      (k == u(K::AccTitleLine) ? r.acc_title : r.acc_description) = std::string(util::js_trim(inner));
      return end_of_statement();
    }
    if (k == u(K::SystemBoundary)) {
      ++pos;
      BoundaryStatement b;
      auto ref = node_reference(true);
      if (!ref) return Err(std::move(ref.error()));
      b.reference = std::move(*ref);
      // Held back until the closing end has been read, then recorded as a metadata statement aimed
      // at the boundary's name.
      std::optional<std::vector<MetadataProperty>> meta;
      if (is(K::MetadataStart)) {
        auto m = metadata_block();
        if (!m) return Err(std::move(m.error()));
        meta = std::move(*m);
      }
      if (is(K::ClassSeparator)) {
        auto c = class_list();
        if (!c) return Err(std::move(c.error()));
        b.classes = std::move(*c);
      }
      if (auto e = end_of_statement(); !e) return e;
      // Copied before b is moved into the result, since the name and its span are needed after the
      // body.
      const NodeReference name = b.reference;
      r.boundaries.push_back(std::move(b));
      // Set after the push so that it indexes the new boundary; each declaration in the body
      // copies it.
      boundary = r.boundaries.size() - 1;
      // Admits just the tokens a body statement can start with. Anything else, Eof included,
      // leaves the loop and must then be the closing end.
      while (is(K::Actor) || is(K::Identifier) || is(K::PlainString) || is(K::MarkdownString) ||
             is(K::Comment) || is(K::Newline))
        if (auto s = statement(false); !s) return s;
      // Cleared so that declarations after the boundary are not counted as its members.
      boundary.reset();
      if (auto c = consume(K::End); !c) return Err(std::move(c.error()));
      if (auto e = end_of_statement(); !e) return e;
      if (meta) r.metadata_statements.push_back({std::move(*meta), name.name, name.start, name.end});
      return {};
    }
    if (k == u(K::Note)) {
      ++pos;
      if (auto f = consume(K::For); !f) return Err(std::move(f.error()));
      auto target = consume(K::Identifier);
      if (!target) return Err(std::move(target.error()));
      auto l = label();
      if (!l) return Err(std::move(l.error()));
      r.notes.push_back(
          {l->text, l->start, l->end, l->markdown, std::string(text(*target)), target->start, target->end});
      return end_of_statement();
    }
    if (k == u(K::ClassDef)) {
      ++pos;
      auto names = identifier_list();
      if (!names) return Err(std::move(names.error()));
      auto decls = style_declarations();
      if (!decls) return Err(std::move(decls.error()));
      ClassDefStatement c;
      // One statement can define several classes, which then share the same declarations.
      for (const auto& t : *names) c.names.emplace_back(text(t));
      c.declarations = std::move(*decls);
      r.class_defs.push_back(std::move(c));
      return end_of_statement();
    }
    if (k == u(K::Class)) {
      ++pos;
      auto targets = identifier_list();
      if (!targets) return Err(std::move(targets.error()));
      auto names = identifier_list();
      if (!names) return Err(std::move(names.error()));
      ClassStatement c;
      // Targets keep their spans; the class names are stored as text alone.
      for (const auto& t : *targets) c.targets.push_back({std::string(text(t)), {t.start, t.end}});
      for (const auto& t : *names) c.classes.emplace_back(text(t));
      r.class_statements.push_back(std::move(c));
      return end_of_statement();
    }
    if (k == u(K::Style)) {
      ++pos;
      auto target = consume(K::Identifier);
      if (!target) return Err(std::move(target.error()));
      auto decls = style_declarations();
      if (!decls) return Err(std::move(decls.error()));
      r.styles.push_back({std::move(*decls), std::string(text(*target)), target->start, target->end});
      return end_of_statement();
    }
    if (k == u(K::JsonDeclarationStart)) {
      const auto decl = toks[pos++];
      auto lit = consume(K::JsonObjectLiteral);
      if (!lit) return Err(std::move(lit.error()));
      JsonStatement j;
      if (is(K::ClassSeparator)) {
        auto c = class_list();
        if (!c) return Err(std::move(c.error()));
        j.classes = std::move(*c);
      }
      // The name is part of the declaration token itself and is cut out by hand: skip four bytes,
      // then blanks, then take the run of word bytes. For a token starting at 20 with one blank, a
      // three-letter name spans [25,28).
      std::size_t i = decl.start + 4;
      while (i < decl.end && (src[i] == ' ' || src[i] == '\t')) ++i;
      const std::size_t a = i;
      while (i < decl.end && util::is_word_byte(static_cast<unsigned char>(src[i]))) ++i;
      j.name = std::string(src.substr(a, i - a));
      j.start = a;
      j.end = i;
      r.json_refs.emplace_back(r.json_statements.size(), pos - 1);
      r.json_statements.push_back(std::move(j));
      return end_of_statement();
    }
    // A name: a metadata statement or a node statement.
    const bool string = k == u(K::PlainString) || k == u(K::MarkdownString);
    // At top level a name directly followed by metadata is a statement of its own, so nothing but
    // the end of the statement may come after the block. A name with a bracketed label first goes
    // through node_statement, where metadata is part of the declaration.
    if (is(K::MetadataStart, 1)) {
      if (!(is(K::Identifier, 2) || is(K::PlainString, 2) || is(K::Newline, 2) || is(K::RBrace, 2)))
        return Err(error::usecase_alternatives_error(state(), statement_alternatives()));
      MetadataStatement m;
      if (string) {
        const Label l = string_label(tok());
        // Uses the same derivation as node_reference, so a quoted target resolves to the id its
        // declaration received.
        m.target = id_from_label(l.text);
        m.start = l.start;
        m.end = l.end;
      } else {
        m.target = std::string(text(tok()));
        m.start = tok().start;
        m.end = tok().end;
      }
      ++pos;
      auto props = metadata_block();
      if (!props) return Err(std::move(props.error()));
      m.properties = std::move(*props);
      r.metadata_statements.push_back(std::move(m));
      return end_of_statement();
    }
    if (string) {
      if (continuation(kind(1))) return node_statement(true);
      return Err(error::usecase_alternatives_error(state(), statement_alternatives()));
    }
    if (k == u(K::Identifier)) {
      std::string lower;
      for (char c : text(tok())) lower.push_back(util::ascii_lower(c));
      // These words are refused as the start of a node statement whatever their letter case, even
      // when the next token would fit.
      const bool refused = lower == "allowmixing" || lower == "newpage" || lower == "package" ||
                           lower == "rectangle" || lower == "skinparam";
      if (!refused && (continuation(kind(1)) || is(K::LParen, 1) || is(K::LBracket, 1)))
        return node_statement(true);
    }
    return Err(error::usecase_alternatives_error(state(), statement_alternatives()));
  }
};

}  // namespace

// Keeps word bytes and replaces every other code point with one underscore, or with two above
// 0xFFFF, where UTF-16 needs two units. "Log in" becomes "Log_in". Different labels can therefore
// share an id, and an empty label gives an empty one.
std::string id_from_label(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (util::is_word_byte(c)) {
      out.push_back(text[i++]);
      continue;
    }
    const auto d = util::decode_utf8(text, i);
    out += d.cp > 0xFFFF ? "__" : "_";
    // Advances by at least one byte, so a sequence that decodes to length 0 cannot stall the loop.
    i += std::max<std::size_t>(d.len, 1);
  }
  return out;
}

// Tokenizes the source, checks the header and then reads statements until Eof. The first error is
// returned in place of the result, so callers never see a partial one.
std::expected<UseCaseParseResult, CompileError> parse_usecase_statements(std::string_view source) {
  auto toks = tokenize_usecase(source);
  if (!toks) return Err(std::move(toks.error()));
  UseCaseParseResult r;
  // Initialised by position, so this list has to follow the member order of Parser: source,
  // tokens, result, cursor, boundary, pending target.
  Parser p{source, *toks, r, 0, std::nullopt, std::nullopt};
  if (!p.is(K::Usecase)) return Err(p.type_error(K::Usecase));
  ++p.pos;
  // The header keyword must stand alone on its line; a source with nothing after it is valid and
  // gives an empty result.
  if (p.is(K::Newline))
    ++p.pos;
  else if (!p.is(K::Eof))
    return Err(p.one_of({K::Newline, K::Eof}));
  // Tokens that can open a top-level statement. A new statement kind needs an entry here as well
  // as a branch in statement, or it is reported as redundant input.
  static constexpr K kStarts[] = {K::Actor,         K::SystemBoundary,
                                  K::Direction,     K::Note,
                                  K::ClassDef,      K::Class,
                                  K::Style,         K::Identifier,
                                  K::PlainString,   K::MarkdownString,
                                  K::AccDescrBlock, K::AccTitleLine,
                                  K::AccDescrLine,  K::JsonDeclarationStart};
  while (p.pos < toks->size()) {
    const std::uint16_t k = p.kind();
    bool start = k == u(K::Comment) || k == u(K::Newline);
    for (K s : kStarts) start = start || k == u(s);
    if (start) {
      // A successful statement consumes at least one token, which is what keeps this loop moving
      // forward.
      if (auto s = p.statement(true); !s) return Err(std::move(s.error()));
      continue;
    }
    if (k == u(K::Eof)) break;
    return Err(error::usecase_parse_error(
        p.state(), "Redundant input, expecting EOF but found: " + std::string(p.text(p.tok()))));
  }
  return r;
}

}  // namespace orvane::diagrams::usecase
