/*
 * Parses a grammar in one of four notations and fills a railroad diagram with nodes and named
 * rules. EBNF, ABNF and PEG rule bodies first become a syntax tree held in one vector, and that
 * tree is lowered to diagram nodes after the last rule has parsed; the railroad notation writes
 * diagram nodes directly. The body parsers keep open brackets on an explicit stack, so nesting
 * depth does not use the call stack. Parsers share one token cursor, and nodes refer to each other
 * by index because the vectors grow during the work. The header must be read first, then the title
 * and accessibility statements, then the rules.
 */
#include <cmath>
#include <limits>

#include "diagrams/railroad/railroad.h"
#include "util/token_stream.h"
#include "util/unicode.h"

namespace orvane::diagrams::railroad {
namespace {

using Fail = std::unexpected<CompileError>;
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Default closer of the bottom frame, which no bracket opened. close_frame leaves that frame by
// stack size and expects the semicolon instead, so this value is not matched against a token.
constexpr std::uint16_t kTopLevel = 0xFFFE;

// Rows of the four tables that the parsers name.
namespace rr {
// The values are row numbers in the table that railroad_rules returns, so a change of order here
// must go with the same change there. Row 0 is the header in each table. The same name differs
// between namespaces: kTitle is 14 here, 12 in peg, 8 in abnf and 16 in ebnf, so a row may only be
// compared under its own notation.
enum : std::uint16_t {
  kNonterminal = 1,
  kZeroOrMore,
  kOneOrMore,
  kSequence,
  kOptional,
  kTerminal,
  kSpecial,
  kChoice,
  kEquals,
  kSemicolon,
  kOpen,
  kComma,
  kClose,
  kTitle,
  kAccTitle,
  kAccDescr,
  kId,
  kString
};
}
namespace peg {
enum : std::uint16_t {
  kArrow = 1,
  kSemicolon,
  kSlash,
  kAnd,
  kNot,
  kQuestion,
  kStar,
  kPlus,
  kOpen,
  kClose,
  kDot,
  kTitle,
  kAccTitle,
  kAccDescr,
  kId,
  kString
};
}
namespace abnf {
enum : std::uint16_t {
  kEquals = 1,
  kSemicolon,
  kSlash,
  kOpen,
  kClose,
  kOpenOption,
  kCloseOption,
  kTitle,
  kAccTitle,
  kAccDescr,
  kRulename,
  kString,
  kNumval,
  kRepeat,
  kExactRepeat
};
}
namespace ebnf {
enum : std::uint16_t {
  kDefine = 1,
  kEquals,
  kSemicolon,
  kBar,
  kComma,
  kOpen,
  kClose,
  kOpenOption,
  kCloseOption,
  kOpenRepeat,
  kCloseRepeat,
  kQuestion,
  kStar,
  kPlus,
  kMinus,
  kTitle,
  kAccTitle,
  kAccDescr,
  kId,
  kString,
  kSpecialSequence
};
}

// Shared by the three notations that build a tree. Repetition has two meanings: in EBNF it is a
// bracket pair, in ABNF it wraps every element and carries the optional count as its text.
enum class Syn : std::uint8_t {
  Alternation,
  Concatenation,
  Group,
  Option,
  Repetition,
  Name,
  Terminal,
  Special,
  NumVal,
  Operated,
  Dot,
  Predicate,
  Suffixed,
};

struct SynNode {
  Syn kind;
  // Empty optional and empty string differ: without a value, a Repetition, Suffixed or Predicate
  // node passes its child through unchanged.
  std::optional<std::string> text;
  // Indices into Parser::syn. Each node has at most one parent, so lowering visits it once.
  std::vector<std::uint32_t> children;
  std::vector<std::uint8_t> ops;  // operated nodes: 1 "+", 2 "?", 3 "*", 0 exception
};

struct Parser {
  util::TokenStream st;
  RailroadNotation notation;
  // Owned by the caller and filled in place.
  RailroadDiagram& diagram;
  std::vector<SynNode> syn;
  // Rule name and root. The root is an index into diagram.nodes for the railroad notation and into
  // syn for the others, so only the latter may go through lower().
  std::vector<std::pair<std::string, std::uint32_t>> rules;
  // Diagram node index for each syntax node, at the same position as in syn.
  std::vector<std::uint32_t> lowered;

  // Past the last token this yields the end row, so the parsers can look ahead without a bounds
  // check.
  std::uint16_t row() const {
    return st.cursor < st.tokens.size() ? st.tokens[st.cursor].rule : util::kEndRule;
  }
  // The clamp lets a cursor past the end read the last token; it relies on there being at least
  // one token.
  std::string_view text() const { return st.text(st.tokens[std::min(st.cursor, st.tokens.size() - 1)]); }
  CompileError expected(std::string_view what) const { return util::expected_but_found_error(st, what); }
  std::expected<std::string_view, CompileError> expect(std::uint16_t r) { return util::expect_token(st, r); }

  // Returns an index rather than a reference, since a later push_back may move the whole vector.
  std::uint32_t add_syn(Syn kind, std::optional<std::string> t = std::nullopt,
                        std::vector<std::uint32_t> c = {}) {
    syn.push_back(SynNode{kind, std::move(t), std::move(c), {}});
    return static_cast<std::uint32_t>(syn.size() - 1);
  }
  // Children are added before their parent in both the direct and the lowered path, so a child's
  // index is smaller than its parent's.
  std::uint32_t add_node(RailroadNode n) {
    diagram.nodes.push_back(std::move(n));
    return static_cast<std::uint32_t>(diagram.nodes.size() - 1);
  }

  // A bracket level of the EBNF, ABNF and PEG bodies.
  struct Frame {
    // Row of the token that must end this bracket.
    std::uint16_t closer = kTopLevel;
    // Kind of the node that wraps the finished bracket.
    Syn kind = Syn::Group;
    std::vector<std::uint32_t> alternatives;
    // Elements of the alternative being read. There is at least one when an alternative ends,
    // because after an opening bracket or a separator the body parsers insist on an element.
    std::vector<std::uint32_t> items;
    bool operand = false;               // EBNF: the next element follows "-"
    std::optional<std::string> prefix;  // ABNF repeat count, PEG predicate
  };

  // The items so far become one alternative of the frame.
  void end_alternative(Frame& f) {
    f.alternatives.push_back(add_syn(Syn::Concatenation, std::nullopt, std::move(f.items)));
    // A moved-from vector has an unspecified state, so it is cleared before the next alternative
    // uses it.
    f.items.clear();
  }

  // A separator `bar` at the cursor ends the alternative.
  bool next_alternative(Frame& f, std::uint16_t n, std::uint16_t bar) {
    // On a match the separator is consumed; otherwise neither the cursor nor the frame changes.
    if (n != bar) return false;
    ++st.cursor;
    end_alternative(f);
    return true;
  }

  std::uint32_t finish_alternation(Frame& f) {
    end_alternative(f);
    return add_syn(Syn::Alternation, std::nullopt, std::move(f.alternatives));
  }

  // An opening bracket at the cursor starts a frame that `closer` ends.
  void open_frame(std::vector<Frame>& stack, std::uint16_t closer, Syn kind) {
    ++st.cursor;
    Frame f;
    f.closer = closer;
    f.kind = kind;
    // The push may reallocate the stack, so references to frames taken earlier must not be used
    // afterwards. The body parsers fetch stack.back() anew on each pass.
    stack.push_back(std::move(f));
  }

  // Closes the innermost frame at a token that continues nothing: the rule's
  // end, or the bracket's closer. Returns the finished element of a bracket.
  std::expected<std::optional<std::uint32_t>, CompileError> close_frame(std::vector<Frame>& stack,
                                                                        std::uint16_t semicolon,
                                                                        std::uint32_t& root) {
    Frame& f = stack.back();
    const std::uint32_t alt = finish_alternation(f);
    // Only the rule's own frame is left, so the rule must end here. An empty optional tells the
    // caller that root is set and the body is complete.
    if (stack.size() == 1) {
      if (auto t = expect(semicolon); !t) return Fail(std::move(t.error()));
      root = alt;
      return std::nullopt;
    }
    if (auto t = expect(f.closer); !t) return Fail(std::move(t.error()));
    // The kind is read before the pop, which destroys the frame behind f.
    const std::uint32_t wrap = add_syn(f.kind, std::nullopt, {alt});
    stack.pop_back();
    return wrap;
  }

  // The outer loop reads the start of an element and the inner loop attaches a finished element to
  // the innermost frame. A closing bracket yields a new element, so the inner loop goes round
  // again with it: in "((a))" both closers are handled without returning to the outer loop.
  std::expected<std::uint32_t, CompileError> ebnf_body() {
    using namespace ebnf;
    std::vector<Frame> stack(1);
    std::uint32_t root = 0;
    auto item_start = [](std::uint16_t r) {
      return r == kOpen || r == kOpenOption || r == kOpenRepeat || r == kId || r == kString ||
             r == kSpecialSequence;
    };
    for (;;) {
      const std::uint16_t r = row();
      std::uint32_t element;
      if (r == kOpen || r == kOpenOption || r == kOpenRepeat) {
        open_frame(stack,
                   r == kOpen         ? kClose
                   : r == kOpenOption ? kCloseOption
                                      : kCloseRepeat,
                   r == kOpen         ? Syn::Group
                   : r == kOpenOption ? Syn::Option
                                      : Syn::Repetition);
        continue;
      }
      if (r == kId) {
        element = add_syn(Syn::Name, std::string(text()));
      } else if (r == kString) {
        element = add_syn(Syn::Terminal, unquote_string(text()));
      } else if (r == kSpecialSequence) {
        const std::string_view t = text();
        // Drops one delimiter character at each end, then the surrounding white space.
        element = add_syn(Syn::Special, std::string(util::js_trim(t.substr(1, t.size() - 2))));
      } else {
        return Fail(expected("a terminal, a name, or an opening bracket"));
      }
      ++st.cursor;
      for (;;) {
        Frame& f = stack.back();
        // The flag belongs to the frame, so in "a - (b)" it waits in the outer frame while the
        // bracket is parsed, and the finished group becomes the operand.
        if (f.operand) {
          // The operand joins the existing Operated node instead of making a new item. "a* - b"
          // gives children {a, b} and ops {3, 0}.
          syn[f.items.back()].children.push_back(element);
          syn[f.items.back()].ops.push_back(0);
          f.operand = false;
        } else {
          f.items.push_back(add_syn(Syn::Operated, std::nullopt, {element}));
        }
        // Operators are stored in source order, and lowering applies them in that order.
        for (std::uint16_t p = row(); p == kQuestion || p == kStar || p == kPlus; p = row()) {
          syn[f.items.back()].ops.push_back(p == kPlus ? 1 : p == kQuestion ? 2 : 3);
          ++st.cursor;
        }
        const std::uint16_t n = row();
        // Leaving the inner loop makes the outer one demand an element, so "a - ;" fails. A
        // trailing comma fails in the same way.
        if (n == kMinus) {
          ++st.cursor;
          f.operand = true;
          break;
        }
        if (n == kComma) {
          ++st.cursor;
          break;
        }
        // The start of another element continues the sequence without a comma, so "a b" parses
        // like "a, b". That token is left for the outer loop, whereas a bar is consumed by
        // next_alternative.
        if (item_start(n) || next_alternative(f, n, kBar)) break;
        auto closed = close_frame(stack, kSemicolon, root);
        if (!closed) return Fail(std::move(closed.error()));
        if (!*closed) return root;
        element = **closed;
      }
    }
  }

  // Uses the same two loops as ebnf_body, but elements are joined by position alone and a count
  // may stand before each one.
  std::expected<std::uint32_t, CompileError> abnf_body() {
    using namespace abnf;
    std::vector<Frame> stack(1);
    std::uint32_t root = 0;
    auto item_start = [](std::uint16_t r) {
      return r == kOpen || r == kOpenOption || r == kRulename || r == kString || r == kNumval ||
             r == kRepeat || r == kExactRepeat;
    };
    for (;;) {
      std::uint16_t r = row();
      if (r == kRepeat || r == kExactRepeat) {
        // Kept in the current frame. If a bracket follows, its own frame starts without a prefix,
        // and the count is applied once the bracket has closed, to the group as a whole.
        stack.back().prefix = std::string(text());
        ++st.cursor;
        // Only one count is taken; a second one in a row is no element and ends in the error
        // below.
        r = row();
      }
      std::uint32_t element;
      if (r == kOpen || r == kOpenOption) {
        open_frame(stack, r == kOpen ? kClose : kCloseOption, r == kOpen ? Syn::Group : Syn::Option);
        continue;
      }
      if (r == kRulename) {
        element = add_syn(Syn::Name, std::string(text()));
      } else if (r == kString) {
        const std::string_view t = text();
        element = add_syn(Syn::Terminal, std::string(t.substr(1, t.size() - 2)));
      } else if (r == kNumval) {
        element = add_syn(Syn::NumVal, std::string(text()));
      } else {
        return Fail(expected("a string, a number, a name, or an opening bracket"));
      }
      ++st.cursor;
      for (;;) {
        Frame& f = stack.back();
        f.items.push_back(add_syn(Syn::Repetition, std::move(f.prefix), {element}));
        // Moving from an optional leaves it engaged. Without the reset the next element would
        // carry an empty count, which lowers to a repeat of 0 to 0.
        f.prefix.reset();
        const std::uint16_t n = row();
        if (item_start(n) || next_alternative(f, n, kSlash)) break;
        auto closed = close_frame(stack, kSemicolon, root);
        if (!closed) return Fail(std::move(closed.error()));
        if (!*closed) return root;
        element = **closed;
      }
    }
  }

  // Wraps each element twice, with the suffix inside and the predicate outside, so "!a*" becomes a
  // Predicate "!" over a Suffixed "*" over the name a.
  std::expected<std::uint32_t, CompileError> peg_body() {
    using namespace peg;
    std::vector<Frame> stack(1);
    std::uint32_t root = 0;
    auto item_start = [](std::uint16_t r) {
      return r == kAnd || r == kNot || r == kOpen || r == kDot || r == kId || r == kString;
    };
    for (;;) {
      std::uint16_t r = row();
      if (r == kAnd || r == kNot) {
        // As with the ABNF count, a predicate before a bracket waits in the outer frame until the
        // group is complete.
        stack.back().prefix = std::string(text());
        ++st.cursor;
        r = row();
      }
      std::uint32_t element;
      if (r == kOpen) {
        open_frame(stack, kClose, Syn::Group);
        continue;
      }
      if (r == kId) {
        element = add_syn(Syn::Name, std::string(text()));
      } else if (r == kString) {
        element = add_syn(Syn::Terminal, unquote_string(text()));
      } else if (r == kDot) {
        element = add_syn(Syn::Dot, std::string("."));
      } else {
        return Fail(expected("a literal, a name, a dot, or an opening parenthesis"));
      }
      ++st.cursor;
      for (;;) {
        Frame& f = stack.back();
        std::optional<std::string> suffix;
        // At most one suffix is read. In "a?*" the star starts no element and is no separator, so
        // close_frame rejects it.
        if (const std::uint16_t s = row(); s == kQuestion || s == kStar || s == kPlus) {
          suffix = std::string(text());
          ++st.cursor;
        }
        const std::uint32_t suffixed = add_syn(Syn::Suffixed, std::move(suffix), {element});
        f.items.push_back(add_syn(Syn::Predicate, std::move(f.prefix), {suffixed}));
        // A moved-from optional still holds a value, so without this the next element would count
        // as a predicate too.
        f.prefix.reset();
        const std::uint16_t n = row();
        if (item_start(n) || next_alternative(f, n, kSlash)) break;
        auto closed = close_frame(stack, kSemicolon, root);
        if (!closed) return Fail(std::move(closed.error()));
        if (!*closed) return root;
        element = **closed;
      }
    }
  }

  // Reads keyword, opening bracket, string and closing bracket. The caller has already matched the
  // keyword, so it is skipped unchecked.
  std::expected<std::string, CompileError> string_call() {
    ++st.cursor;
    if (auto t = expect(rr::kOpen); !t) return Fail(std::move(t.error()));
    auto s = expect(rr::kString);
    if (!s) return Fail(std::move(s.error()));
    std::string out = unquote_string(*s);
    if (auto t = expect(rr::kClose); !t) return Fail(std::move(t.error()));
    return out;
  }

  // The railroad notation builds its nodes while it parses.
  std::expected<std::uint32_t, CompileError> railroad_expression() {
    using namespace rr;
    // A call whose closing bracket is still to come. Only sequence and choice collect children
    // here; the other calls take exactly one expression.
    struct Open {
      std::uint16_t word;
      std::vector<std::uint32_t> children;
    };
    std::vector<Open> stack;
    for (;;) {
      const std::uint16_t r = row();
      std::uint32_t element;
      if (r == kNonterminal || r == kTerminal || r == kSpecial) {
        auto s = string_call();
        if (!s) return Fail(std::move(s.error()));
        RailroadNode n;
        n.tag = r == kNonterminal ? NodeTag::Nonterminal
                : r == kTerminal  ? NodeTag::Terminal
                                  : NodeTag::Special;
        n.text = std::move(*s);
        element = add_node(std::move(n));
      } else if (r == kZeroOrMore || r == kOneOrMore || r == kOptional || r == kSequence || r == kChoice) {
        ++st.cursor;
        if (auto t = expect(kOpen); !t) return Fail(std::move(t.error()));
        stack.push_back(Open{r, {}});
        continue;
      } else {
        return Fail(expected("an expression"));
      }
      for (;;) {
        // The outermost expression is done. The semicolon stays at the cursor for rule() to check.
        if (stack.empty()) return element;
        Open& top = stack.back();
        if (top.word == kSequence || top.word == kChoice) {
          // For a sequence of terminal a and optional nonterminal b, an empty diagram receives a
          // as 0, b as 1, the Optional over 1 as 2, and the Sequence over {0, 2} as 3.
          top.children.push_back(element);
          if (row() == kComma) {
            ++st.cursor;
            // Back to the outer loop, which requires another expression, so a comma directly
            // before the closing bracket is an error.
            break;
          }
          if (auto t = expect(kClose); !t) return Fail(std::move(t.error()));
          // A list of one is replaced by its only child, as push_list does for the other
          // notations.
          if (top.children.size() > 1) {
            RailroadNode n;
            n.tag = top.word == kSequence ? NodeTag::Sequence : NodeTag::Choice;
            n.children = std::move(top.children);
            element = add_node(std::move(n));
          } else {
            element = top.children[0];
          }
        } else {
          if (auto t = expect(kClose); !t) return Fail(std::move(t.error()));
          RailroadNode n;
          n.tag = top.word == kOptional ? NodeTag::Optional : NodeTag::Repeat;
          n.children = {element};
          n.max = kInfinity;
          n.min = top.word == kOneOrMore ? 1 : 0;
          element = add_node(std::move(n));
        }
        // Must come after the last use of top. The finished node is then handed to the enclosing
        // call on the next pass.
        stack.pop_back();
      }
    }
  }

  std::uint32_t push_optional_node(std::uint32_t child) {
    RailroadNode n;
    n.tag = NodeTag::Optional;
    n.children = {child};
    return add_node(std::move(n));
  }
  // The maximum comes before the minimum; both are doubles, so the compiler will not catch swapped
  // arguments.
  std::uint32_t push_repeat(std::uint32_t child, double max, double min) {
    RailroadNode n;
    n.tag = NodeTag::Repeat;
    n.children = {child};
    n.max = max;
    n.min = min;
    return add_node(std::move(n));
  }
  std::uint32_t push_leaf(NodeTag tag, std::string text) {
    RailroadNode n;
    n.tag = tag;
    n.text = std::move(text);
    return add_node(std::move(n));
  }
  std::uint32_t push_list(NodeTag tag, const std::vector<std::uint32_t>& kids) {
    // One child needs no wrapper, so plain brackets around a single name leave no trace in the
    // diagram.
    if (kids.size() == 1) return kids[0];
    RailroadNode n;
    n.tag = tag;
    n.children = kids;
    return add_node(std::move(n));
  }

  // A predicate is shown as one text leaf rather than a subtree. "!a" and "!(a)" both give "!a",
  // since the group collapses to its name, while "!a*" gives "!(...)". The child's own node stays
  // in diagram.nodes without a parent.
  std::string predicate_label(std::uint32_t child) const {
    const RailroadNode& n = diagram.nodes[child];
    if (n.tag == NodeTag::Nonterminal || n.tag == NodeTag::Special) return n.text;
    if (n.tag == NodeTag::Terminal) return "\"" + n.text + "\"";
    return "(...)";
  }

  std::uint32_t lower_peg_node(std::uint32_t i, const std::vector<std::uint32_t>& kids) {
    const SynNode& s = syn[i];
    switch (s.kind) {
      case Syn::Name:
        return push_leaf(NodeTag::Nonterminal, *s.text);
      case Syn::Terminal:
        return push_leaf(NodeTag::Terminal, *s.text);
      case Syn::Dot:
        return push_leaf(NodeTag::Special, ".");
      case Syn::Alternation:
        return push_list(NodeTag::Choice, kids);
      case Syn::Concatenation:
        return push_list(NodeTag::Sequence, kids);
      case Syn::Suffixed:
        if (!s.text) return kids[0];
        if (*s.text == "?") return push_optional_node(kids[0]);
        return push_repeat(kids[0], kInfinity, *s.text == "+" ? 1 : 0);
      case Syn::Predicate:
        if (!s.text) return kids[0];
        return push_leaf(NodeTag::Special, *s.text + predicate_label(kids[0]));
      // Group ends up here and stands for its single child.
      default:
        return kids.empty() ? push_list(NodeTag::Sequence, kids) : kids[0];
    }
  }

  std::uint32_t lower_abnf_node(std::uint32_t i, const std::vector<std::uint32_t>& kids) {
    const SynNode& s = syn[i];
    switch (s.kind) {
      case Syn::Name:
        return push_leaf(NodeTag::Nonterminal, *s.text);
      case Syn::Terminal:
      case Syn::NumVal:
        return push_leaf(NodeTag::Terminal, *s.text);
      case Syn::Option:
        return push_optional_node(kids[0]);
      case Syn::Alternation:
        return push_list(NodeTag::Choice, kids);
      case Syn::Concatenation:
        return push_list(NodeTag::Sequence, kids);
      // Count texts map to ranges: "2*5" gives 2 to 5, "1*" gives 1 to infinity, "*" gives 0 to
      // infinity and "3" gives 3 to 3.
      case Syn::Repetition: {
        if (!s.text) return kids[0];
        const std::string& t = *s.text;
        auto number = [&](std::size_t from, std::size_t to, double absent) {
          std::size_t e = from;
          while (e < to && t[e] >= '0' && t[e] <= '9') ++e;
          // No digits on this side of the star, so the bound takes its default: 0 for the minimum,
          // infinity for the maximum.
          if (e == from) return absent;
          return std::strtod(t.substr(from, e - from).c_str(), nullptr);
        };
        double min, max;
        if (const std::size_t star = t.find('*'); star != std::string::npos) {
          min = number(0, star, 0);
          max = number(star + 1, t.size(), kInfinity);
        } else {
          min = max = number(0, t.size(), 0);
        }
        // "*1" and "0*1" mean the same as an option and get the same node.
        if (max == 1 && min == 0) return push_optional_node(kids[0]);
        return push_repeat(kids[0], max, min);
      }
      default:
        return kids[0];
    }
  }

  std::uint32_t lower_ebnf_node(std::uint32_t i, const std::vector<std::uint32_t>& kids) {
    const SynNode& s = syn[i];
    switch (s.kind) {
      case Syn::Name:
        return push_leaf(NodeTag::Nonterminal, *s.text);
      case Syn::Terminal:
        return push_leaf(NodeTag::Terminal, *s.text);
      case Syn::Special:
        return push_leaf(NodeTag::Special, *s.text);
      case Syn::Option:
        return push_optional_node(kids[0]);
      // Here the kind comes from a repeat bracket, so the range is fixed, unlike the counted ABNF
      // node.
      case Syn::Repetition:
        return push_repeat(kids[0], kInfinity, 0);
      case Syn::Alternation:
        return push_list(NodeTag::Choice, kids);
      case Syn::Concatenation:
        return push_list(NodeTag::Sequence, kids);
      case Syn::Operated: {
        std::uint32_t cur = kids[0];
        // Child 0 is the base. Each exception operator uses up the next child, so "a - b - c" with
        // ops {0, 0} nests to the left: the sequence of a, "-" and b becomes the first part of the
        // sequence with "-" and c.
        std::size_t operand = 1;
        for (std::uint8_t op : s.ops) {
          if (op == 1) {
            cur = push_repeat(cur, kInfinity, 1);
          } else if (op == 2) {
            cur = push_optional_node(cur);
          } else if (op == 3) {
            cur = push_repeat(cur, kInfinity, 0);
          } else if (operand < kids.size()) {
            const std::uint32_t dash = push_leaf(NodeTag::Terminal, "-");
            cur = push_list(NodeTag::Sequence, {cur, dash, kids[operand++]});
          }
        }
        return cur;
      }
      default:
        return kids[0];
    }
  }

  // Children first, from first to last, without recursion.
  std::uint32_t lower(std::uint32_t top) {
    // A node in progress and the position of its next child to visit. The node is lowered once no
    // child is left.
    struct Visit {
      std::uint32_t node;
      std::size_t next;
    };
    // One buffer for all rules: sized once to the whole syntax tree.
    lowered.resize(syn.size(), 0);
    std::vector<Visit> stack{{top, 0}};
    std::vector<std::uint32_t> kids;
    while (!stack.empty()) {
      Visit& v = stack.back();
      const SynNode& s = syn[v.node];
      if (v.next < s.children.size()) {
        // The position advances before the push, because the push may reallocate the stack and
        // leave v dangling.
        const std::uint32_t c = s.children[v.next++];
        stack.push_back(Visit{c, 0});
        continue;
      }
      kids.clear();
      for (std::uint32_t c : s.children) kids.push_back(lowered[c]);
      // All children have been lowered by now, so their entries in the buffer are valid. Lowering
      // adds no syntax nodes, which keeps s valid too.
      const std::uint32_t n = v.node;
      switch (notation) {
        case RailroadNotation::Peg:
          lowered[n] = lower_peg_node(n, kids);
          break;
        case RailroadNotation::Abnf:
          lowered[n] = lower_abnf_node(n, kids);
          break;
        default:
          lowered[n] = lower_ebnf_node(n, kids);
          break;
      }
      stack.pop_back();
    }
    return lowered[top];
  }

  // Parses one rule from its name through its semicolon. The entry is added only after the body
  // succeeds.
  std::expected<void, CompileError> rule() {
    std::uint16_t name_row, define_row, semicolon;
    switch (notation) {
      case RailroadNotation::Railroad:
        name_row = rr::kId, define_row = rr::kEquals, semicolon = rr::kSemicolon;
        break;
      case RailroadNotation::Peg:
        name_row = peg::kId, define_row = peg::kArrow, semicolon = peg::kSemicolon;
        break;
      case RailroadNotation::Abnf:
        name_row = abnf::kRulename, define_row = abnf::kEquals, semicolon = abnf::kSemicolon;
        break;
      default:
        name_row = ebnf::kId, define_row = ebnf::kDefine, semicolon = ebnf::kSemicolon;
        break;
    }
    auto name = expect(name_row);
    if (!name) return Fail(std::move(name.error()));
    // EBNF accepts either of two definition signs; the other notations have one.
    if (notation == RailroadNotation::Ebnf && row() == ebnf::kEquals) {
      ++st.cursor;
    } else if (auto d = expect(define_row); !d) {
      return Fail(std::move(d.error()));
    }
    std::expected<std::uint32_t, CompileError> root;
    switch (notation) {
      case RailroadNotation::Railroad:
        root = railroad_expression();
        // Only this notation checks the semicolon here; the other bodies have consumed theirs in
        // close_frame.
        if (root)
          if (auto t = expect(semicolon); !t) return Fail(std::move(t.error()));
        break;
      case RailroadNotation::Peg:
        root = peg_body();
        break;
      case RailroadNotation::Abnf:
        root = abnf_body();
        break;
      case RailroadNotation::Ebnf:
        root = ebnf_body();
        break;
    }
    if (!root) return Fail(std::move(root.error()));
    rules.emplace_back(std::string(*name), *root);
    return {};
  }
};

}  // namespace

// Returns the title and accessibility texts, while nodes and rules go into the diagram. Rules are
// appended only after the whole source has parsed, but on an error in the railroad notation the
// diagram may already hold nodes.
std::expected<ParsedGrammar, CompileError> parse_railroad_grammar(std::string_view source,
                                                                  RailroadNotation notation,
                                                                  RailroadDiagram& diagram) {
  const auto& table = railroad_rules(notation);
  auto toks = util::tokenize_with_rules(source, table, "railroad");
  if (!toks) return Fail(std::move(toks.error()));
  Parser p{util::TokenStream{std::move(*toks), source, "railroad", &table}, notation, diagram, {}, {}, {}};
  // Row 0 is the header, which must be the first token.
  if (auto h = p.expect(0); !h) return Fail(std::move(h.error()));
  // The three statement rows follow the same row in every table.
  std::uint16_t title_row = ebnf::kTitle;
  if (notation == RailroadNotation::Railroad) title_row = rr::kTitle;
  if (notation == RailroadNotation::Peg) title_row = peg::kTitle;
  if (notation == RailroadNotation::Abnf) title_row = abnf::kTitle;
  ParsedGrammar out;
  // These statements are accepted only before the first rule. When one is repeated, the later one
  // replaces the earlier.
  for (std::uint16_t r = p.row(); r == title_row || r == title_row + 1 || r == title_row + 2; r = p.row()) {
    const std::string_view t = p.text();
    ++p.st.cursor;
    if (r == title_row) {
      std::string title = util::parse_title_statement(t);
      // Quotes are removed only if both ends have the same one. The size test keeps a lone quote
      // character from counting as its own pair; the branch below turns such a title into an empty
      // one.
      if (title.size() >= 2 && (title.front() == '"' || title.front() == '\'') &&
          title.back() == title.front())
        title =
            notation == RailroadNotation::Abnf ? title.substr(1, title.size() - 2) : unquote_string(title);
      else if (title.size() == 1 && (title[0] == '"' || title[0] == '\''))
        title.clear();
      out.title = std::move(title);
    } else if (r == title_row + 1) {
      out.acc_title = util::parse_acc_title(t);
    } else {
      out.acc_descr = util::parse_acc_descr(t);
    }
  }
  // Each pass consumes at least a name or fails, so the loop ends. A source without rules succeeds
  // and adds none.
  while (p.row() != util::kEndRule) {
    if (auto r = p.rule(); !r) return Fail(std::move(r.error()));
  }
  // Lowering waits until here so that the buffer can be sized once for the full tree. Rules keep
  // their source order, and two rules of the same name both stay.
  for (auto& [name, root] : p.rules) {
    const std::uint32_t node = notation == RailroadNotation::Railroad ? root : p.lower(root);
    diagram.rules.push_back(RailroadRule{std::move(name), node});
  }
  return out;
}

}  // namespace orvane::diagrams::railroad
