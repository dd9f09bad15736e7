// Statement parser (first pass) and model building (second pass).
#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "diagrams/sequence/lexer.h"
#include "diagrams/sequence/sequence.h"
#include "error/errors.h"
#include "preprocess/json_reader.h"
#include "util/js_number.h"
#include "util/unicode.h"
#include "yaml/yaml.h"

namespace orvane::diagrams::sequence {
namespace {

using util::ConfigValue;

// ---- statements ----
struct SignalSt {
  // Absent for block ends; the second pass turns that into an empty string.
  std::optional<std::string> text;
  // 2 means the text had no wrap prefix, so SequenceModel::resolve_wrap falls back to the
  // defaults.
  std::uint8_t wrap = 2;
  std::uint8_t line_type = 0;
};
struct BoxEndSt {};
struct BoxStartSt {
  BoxStart box;
};
struct ActivationSt {
  std::string name;
  std::uint8_t line_type = 0;
};
struct LinkSt {
  std::string name;
  std::string text;
  std::uint8_t kind = 0;  // 0 link, 1 details, 2 links, 3 properties
};
struct MessageSt {
  std::string from;
  std::string text;
  std::uint8_t wrap = 2;
  std::string to;
  // 0 for a plain arrow, otherwise 59, 60 or 61 for a circle at the target, the source or both
  // ends.
  std::uint8_t central = 0;
  bool activate = false;
  std::uint8_t line_type = 0;
};
struct NoteSt {
  std::string text;
  std::uint8_t wrap = 2;
  std::vector<std::string> targets;
  NotePlacement placement = NotePlacement::over;
};
// Covers explicit declarations as well as names that merely occur in a message, note or link. The
// latter leave metadata, description and kind empty, which tells the second pass not to overwrite
// a participant it already has.
struct ParticipantSt {
  std::string name;
  std::optional<std::string> metadata;
  std::optional<WrapText> description;
  std::optional<std::string> kind;
  std::uint8_t role = 0;  // 0 declare, 1 create, 2 destroy
};
struct AutonumberSt {
  AutonumberParams params;
};
using Statement = std::variant<SignalSt, BoxEndSt, BoxStartSt, ActivationSt, LinkSt, MessageSt, NoteSt,
                               ParticipantSt, AutonumberSt>;

// The order is fixed by the ends table in Parser::statement, which is indexed by these values.
enum Block : std::uint8_t { kBox, kLoop, kRect, kOpt, kBreak, kAlt, kPar, kCritical };

constexpr std::string_view kKind = "sequence";

// The kind must lie between 53 and 78, which message() checks before it calls this, because the
// table has just those 26 slots. Kind 55 reads slot 2 and gives 0, the solid line; kind 56 reads
// slot 3 and gives 33.
std::uint8_t arrow_line_type(std::uint8_t kind) {
  static constexpr std::uint8_t table[26] = {5,  6,  0,  33, 1,  34, 3,  4,  24, 25, 41, 42, 43,
                                             44, 51, 52, 53, 54, 45, 46, 47, 48, 55, 56, 57, 58};
  return table[kind - tok::solid_open_arrow];
}

// Recursive descent over the token list with one token of lookahead, two for the word link. A
// method that fails returns the error at once and nothing is retried, so i_ still marks the
// offending token. Titles and accessibility texts go straight into the model; all else becomes a
// Statement for the Builder.
class Parser {
 public:
  Parser(std::string_view source, std::vector<SequenceToken> tokens, SequenceModel& model)
      : source_(source), tokens_(std::move(tokens)), model_(model) {}

  // Call it once per Parser, since the result is moved out of out_. Every turn of the loop
  // consumes at least one token or returns, which is what makes it end.
  std::expected<std::vector<Statement>, CompileError> run() {
    while (kind() == tok::newline) ++i_;
    if (auto r = expect(tok::sd); !r) return std::unexpected(std::move(r.error()));
    for (;;) {
      const std::uint8_t k = kind();
      // Inside a box only declarations, destroy, blank lines and the closing end are accepted, so
      // messages and nested blocks fail here before statement() can see them.
      if (!blocks_.empty() && blocks_.back() == kBox) {
        if (k == tok::newline) {
          ++i_;
        } else if (k == tok::kw_end) {
          ++i_;
          blocks_.pop_back();
          out_.push_back(BoxEndSt{});
        } else if (k == tok::participant || k == tok::participant_actor || k == tok::destroy) {
          if (auto r = participant(false); !r) return std::unexpected(std::move(r.error()));
        } else {
          return fail("'end', 'NEWLINE', 'participant', 'participant_actor', 'destroy'");
        }
        continue;
      }
      if (k == tok::end) {
        // The source may stop only when every block is closed: a loop without its end fails here.
        // An open box has already failed in the branch above.
        if (!blocks_.empty()) return fail("'end'");
        return std::move(out_);
      }
      auto r = statement(k);
      if (!r) return std::unexpected(std::move(r.error()));
    }
  }

 private:
  std::string_view source_;
  std::vector<SequenceToken> tokens_;
  SequenceModel& model_;
  std::size_t i_ = 0;
  std::vector<Statement> out_;
  // Open blocks, innermost last. Dividers and end are checked against the last entry alone.
  std::vector<std::uint8_t> blocks_;

  using Step = std::expected<void, CompileError>;

  // Past the last token this falls back to that token, so an error at the end of input still has a
  // position. It is null only for an empty token list.
  const SequenceToken* current() const {
    if (tokens_.empty()) return nullptr;
    return i_ < tokens_.size() ? &tokens_[i_] : &tokens_.back();
  }
  // Reading past the list yields tok::end, so callers can look ahead without checking bounds.
  std::uint8_t kind() const { return i_ < tokens_.size() ? tokens_[i_].kind : tok::end; }
  std::uint8_t kind_at(std::size_t k) const { return k < tokens_.size() ? tokens_[k].kind : tok::end; }
  std::string_view text() const { return i_ < tokens_.size() ? tokens_[i_].text : std::string_view{}; }

  // Takes the expected tokens as an already quoted list and reports the current token as the one
  // found, so it must run before i_ moves past the culprit.
  CompileError error(std::string_view list) const {
    const SequenceToken* t = current();
    const std::size_t pos = t ? t->pos : source_.size();
    const std::uint8_t k = t ? t->kind : tok::end;
    std::string msg = "Expecting ";
    msg += list;
    msg += ", got '";
    msg += sequence_token_name(k);
    msg += "'";
    return error::parse_error_at_line(kKind, source_, pos, msg, k == tok::lex_failure);
  }
  std::unexpected<CompileError> fail(std::string_view list) const { return std::unexpected(error(list)); }

  // Consumes the token only on a match. Do not pass tok::end: kind() also reports it past the
  // list, where there is no element to read.
  std::expected<std::string_view, CompileError> expect(std::uint8_t k) {
    if (kind() != k) {
      std::string list = "'";
      list += sequence_token_name(k);
      list += "'";
      return fail(list);
    }
    return tokens_[i_++].text;
  }
  std::expected<std::string, CompileError> name() {
    // The word link is a keyword to the lexer but also a legal participant name, so both kinds are
    // accepted and the token's text is used.
    if (kind() != tok::actor && kind() != tok::link) return fail("'ACTOR'");
    return std::string(tokens_[i_++].text);
  }
  // Text of a TXT token: trimmed, the ":" dropped, the wrap prefix split.
  std::expected<WrapText, CompileError> txt() {
    auto t = expect(tok::txt);
    if (!t) return std::unexpected(std::move(t.error()));
    std::string_view s = util::js_trim(*t);
    // Drops one whole code point, not one byte, so a multi-byte character is not cut in half. For
    // ": wrap: Hi" this leaves " wrap: Hi", which splits into "Hi" with wrap 1.
    if (!s.empty()) s.remove_prefix(util::decode_utf8(s, 0).len);
    return split_wrap_prefix(s);
  }
  // Queued ahead of the statement that mentions the name, so the second pass finds the participant
  // in place. For a name it already knows this changes neither its text nor its type.
  void ensure_participant(const std::string& n) { out_.push_back(ParticipantSt{n, {}, {}, {}, 0}); }

  // Here k is the kind of the current, still unconsumed token. On success the whole statement has
  // been consumed, though not always the newline after it; run() skips a newline left over.
  Step statement(std::uint8_t k) {
    switch (k) {
      case tok::newline:
      case tok::invalid:
        ++i_;
        return {};
      case tok::participant:
      case tok::participant_actor:
      case tok::destroy:
        return participant(false);
      case tok::create: {
        ++i_;
        const std::uint8_t n = kind();
        if (n != tok::participant && n != tok::participant_actor && n != tok::destroy)
          return fail("'participant', 'participant_actor', 'destroy'");
        // The create keyword is already consumed, so participant() starts on the keyword after it,
        // just as it does for a plain declaration.
        return participant(true);
      }
      case tok::box: {
        ++i_;
        auto r = expect(tok::rest_of_line);
        if (!r) return std::unexpected(std::move(r.error()));
        out_.push_back(BoxStartSt{box_colour_and_title(*r)});
        // From here on run() takes its restricted box branch until it meets the matching end.
        blocks_.push_back(kBox);
        return {};
      }
      case tok::loop:
      case tok::rect:
      case tok::opt:
      case tok::alt:
      case tok::par:
      case tok::par_over:
      case tok::critical:
      case tok::brk: {
        struct Start {
          std::uint8_t token, code, block;
        };
        // Each row gives the token, the line code of the start event and the block to open. Both
        // par forms open kPar, so they share the same divider and the same end code.
        static constexpr Start starts[] = {{tok::loop, 10, kLoop},         {tok::rect, 22, kRect},
                                           {tok::opt, 15, kOpt},           {tok::alt, 12, kAlt},
                                           {tok::par, 19, kPar},           {tok::par_over, 32, kPar},
                                           {tok::critical, 27, kCritical}, {tok::brk, 30, kBreak}};
        const Start* s = nullptr;
        // The rows match the case labels above one for one, so s is always set. A new label
        // without a row would leave it null, and s->code would then dereference it.
        for (const Start& x : starts)
          if (x.token == k) s = &x;
        ++i_;
        auto r = expect(tok::rest_of_line);
        if (!r) return std::unexpected(std::move(r.error()));
        WrapText w = split_wrap_prefix(*r);
        out_.push_back(SignalSt{std::move(w.text), w.wrap, s->code});
        blocks_.push_back(s->block);
        return {};
      }
      case tok::else_:
      case tok::and_:
      case tok::option: {
        // A divider fits only its own kind of block and only the innermost one: else needs alt,
        // and needs par, option needs critical. An else in a loop that sits inside an alt is
        // therefore an error. The check comes before the token is consumed so that the error
        // points at the divider.
        const std::uint8_t need = k == tok::else_ ? kAlt : k == tok::and_ ? kPar : kCritical;
        if (blocks_.empty() || blocks_.back() != need) return fail("'end'");
        ++i_;
        auto r = expect(tok::rest_of_line);
        if (!r) return std::unexpected(std::move(r.error()));
        WrapText w = split_wrap_prefix(*r);
        const std::uint8_t code = k == tok::else_ ? 13 : k == tok::and_ ? 20 : 28;
        out_.push_back(SignalSt{std::move(w.text), w.wrap, code});
        return {};
      }
      case tok::kw_end: {
        if (blocks_.empty()) return fail("'NEWLINE', 'EOF'");
        ++i_;
        const std::uint8_t b = blocks_.back();
        blocks_.pop_back();
        // Indexed by Block: kLoop is 1 and gives 11, kCritical is 7 and gives 29. Slot 0 stands
        // for kBox, which does not read the table.
        static constexpr std::uint8_t ends[] = {0, 11, 23, 16, 31, 14, 21, 29};
        if (b == kBox)
          out_.push_back(BoxEndSt{});
        else
          out_.push_back(SignalSt{std::nullopt, 2, ends[b]});
        return {};
      }
      case tok::autonumber:
        return autonumber();
      case tok::activate:
      case tok::deactivate: {
        ++i_;
        auto n = name();
        if (!n) return std::unexpected(std::move(n.error()));
        if (auto r = expect(tok::newline); !r) return std::unexpected(std::move(r.error()));
        out_.push_back(
            ActivationSt{std::move(*n), k == tok::activate ? line::activate_start : line::activate_end});
        return {};
      }
      case tok::title:
      case tok::legacy_title: {
        std::string_view t = text();
        // Cuts the keyword by length, 5 or 6 bytes, then one separating character. "title Login"
        // becomes " Login" and then "Login"; further spaces are kept. The min keeps a shorter text
        // from being cut past its end.
        t.remove_prefix(std::min<std::size_t>(t.size(), k == tok::title ? 5 : 6));
        if (!t.empty()) t.remove_prefix(util::decode_utf8(t, 0).len);
        // Written in the first pass, so the last title wins, and it stays set even if a later
        // statement fails.
        model_.title = std::string(t);
        ++i_;
        return {};
      }
      case tok::acc_title: {
        ++i_;
        auto r = expect(tok::acc_title_value);
        if (!r) return std::unexpected(std::move(r.error()));
        model_.acc_title = std::string(util::js_trim(*r));
        return {};
      }
      case tok::acc_descr: {
        ++i_;
        auto r = expect(tok::acc_descr_value);
        if (!r) return std::unexpected(std::move(r.error()));
        set_acc_descr(util::js_trim(*r));
        return {};
      }
      case tok::acc_descr_multiline_value:
        set_acc_descr(util::js_trim(text()));
        ++i_;
        return {};
      case tok::note:
        return note();
      case tok::links:
      case tok::properties:
      case tok::details: {
        auto r = link(k == tok::links ? 2 : k == tok::properties ? 3 : 1);
        if (!r) return r;
        return newline();
      }
      case tok::link: {
        // Only the next token tells the two uses of the word apart. Followed by a name it is the
        // link command; followed by anything else, such as an arrow, it is a participant called
        // link that sends a message.
        const std::uint8_t n = kind_at(i_ + 1);
        if (n == tok::actor || n == tok::link) {
          auto r = link(0);
          if (!r) return r;
          return newline();
        }
        std::string sender(text());
        ++i_;
        auto r = message(std::move(sender));
        if (!r) return r;
        return newline();
      }
      case tok::actor: {
        std::string sender(text());
        ++i_;
        auto r = message(std::move(sender));
        if (!r) return r;
        return newline();
      }
      default:
        return fail("'NEWLINE', 'ACTOR', 'participant', 'note', 'end'");
    }
  }

  Step newline() {
    if (auto r = expect(tok::newline); !r) return std::unexpected(std::move(r.error()));
    return {};
  }

  // Removes the indentation of continuation lines but keeps the line break: "a\n   b" is stored as
  // "a\nb". A later description replaces an earlier one.
  void set_acc_descr(std::string_view t) {
    std::string out;
    for (std::size_t p = 0; p < t.size();) {
      const char c = t[p];
      out.push_back(c);
      ++p;
      if (c == '\n') p = util::skip_js_whitespace(t, p);
    }
    model_.acc_descr = std::move(out);
  }

  // Expects i_ on the participant, actor or destroy keyword and consumes the closing newline
  // itself. The destroy form takes a bare name, with neither config nor alias.
  Step participant(bool create) {
    const std::uint8_t k = kind();
    ++i_;
    ParticipantSt st;
    if (k == tok::destroy) {
      auto n = name();
      if (!n) return std::unexpected(std::move(n.error()));
      if (auto r = newline(); !r) return r;
      st.name = std::move(*n);
      st.role = create ? 1 : 2;
      out_.push_back(std::move(st));
      return {};
    }
    // Must be read before name() moves on. A config block is accepted only after an ordinary name,
    // so one after the name link ends in the 'AS', 'NEWLINE' error below.
    const bool from_actor = kind() == tok::actor;
    auto n = name();
    if (!n) return std::unexpected(std::move(n.error()));
    st.name = std::move(*n);
    if (kind() == tok::config_start && from_actor) {
      ++i_;
      auto c = expect(tok::config_content);
      if (!c) return std::unexpected(std::move(c.error()));
      st.metadata = std::string(util::js_trim(*c));
      if (auto e = expect(tok::config_end); !e) return std::unexpected(std::move(e.error()));
    }
    if (kind() == tok::newline) {
      ++i_;
    } else if (kind() == tok::as) {
      ++i_;
      auto r = expect(tok::rest_of_line);
      if (!r) return std::unexpected(std::move(r.error()));
      st.description = split_wrap_prefix(*r);
      if (auto e = newline(); !e) return e;
    } else {
      return fail("'AS', 'NEWLINE'");
    }
    st.kind = k == tok::participant ? "participant" : "actor";
    st.role = create ? 1 : 0;
    out_.push_back(std::move(st));
    return {};
  }

  // Starts on the token after the sender and stops before the newline, which the caller consumes.
  // Nothing is queued until the whole message has parsed.
  Step message(std::string sender) {
    bool source_circle = false, target_circle = false, plus = false, minus = false;
    if (kind() == tok::circle) {
      ++i_;
      source_circle = true;
    }
    // Keeps arrow_line_type inside its table.
    const std::uint8_t a = kind();
    if (a < tok::solid_open_arrow || a > tok::stick_arrow_bottom_reverse_dotted)
      return fail(
          "'SOLID_OPEN_ARROW', 'DOTTED_OPEN_ARROW', 'SOLID_ARROW', 'DOTTED_ARROW', 'SOLID_CROSS', "
          "'DOTTED_CROSS', 'SOLID_POINT', 'DOTTED_POINT'");
    ++i_;
    // A circle, a plus and a minus exclude one another here. If the sender had a circle, a plus or
    // minus is left unread and name() then rejects it.
    if (kind() == tok::circle) {
      ++i_;
      target_circle = true;
    } else if (!source_circle && kind() == tok::plus) {
      ++i_;
      plus = true;
    } else if (!source_circle && kind() == tok::minus) {
      ++i_;
      minus = true;
    }
    auto receiver = name();
    if (!receiver) return std::unexpected(std::move(receiver.error()));
    auto t = txt();
    if (!t) return std::unexpected(std::move(t.error()));
    ensure_participant(sender);
    ensure_participant(*receiver);
    MessageSt m;
    m.from = sender;
    m.to = *receiver;
    m.text = std::move(t->text);
    m.wrap = t->wrap;
    m.line_type = arrow_line_type(a);
    // A circle at the target sets the flag just as a plus does. The flag is only stored with the
    // event; the activation counts change through the separate ActivationSt below.
    m.activate = plus || target_circle;
    m.central = source_circle && target_circle ? 61 : source_circle ? 60 : target_circle ? 59 : 0;
    out_.push_back(std::move(m));
    // The activation follows the message so that its event comes directly after it. A solid arrow
    // with a plus from A to B queues participant A, participant B, the message, then an activation
    // of B with code 17. The circle codes 59 and 60 produce events but leave the activation counts
    // alone.
    if (source_circle && !target_circle) {
      out_.push_back(ActivationSt{sender, line::central_source});
    } else if (source_circle && target_circle) {
      out_.push_back(ActivationSt{*receiver, line::central_target});
      out_.push_back(ActivationSt{sender, line::central_source});
    } else if (target_circle) {
      out_.push_back(ActivationSt{*receiver, line::central_target});
    } else if (plus) {
      out_.push_back(ActivationSt{*receiver, line::activate_start});
    } else if (minus) {
      // A minus ends the activation of the sender, not of the receiver: a reply from B to A marked
      // with a minus closes B.
      out_.push_back(ActivationSt{sender, line::activate_end});
    }
    return {};
  }

  // A side note has one target, a note over has two. Each name is registered as a participant
  // before the note is queued.
  Step note() {
    ++i_;
    NoteSt st;
    const std::uint8_t k = kind();
    if (k == tok::left_of || k == tok::right_of) {
      ++i_;
      auto n = name();
      if (!n) return std::unexpected(std::move(n.error()));
      ensure_participant(*n);
      auto t = txt();
      if (!t) return std::unexpected(std::move(t.error()));
      st.text = std::move(t->text);
      st.wrap = t->wrap;
      st.targets = {std::move(*n)};
      st.placement = k == tok::left_of ? NotePlacement::left_of : NotePlacement::right_of;
      out_.push_back(std::move(st));
      return newline();
    }
    if (k == tok::over) {
      ++i_;
      auto a = name();
      if (!a) return std::unexpected(std::move(a.error()));
      ensure_participant(*a);
      // With a single name both targets are that name, so a note over A alone runs from A to A.
      std::string b = *a;
      if (kind() == tok::comma) {
        ++i_;
        auto bn = name();
        if (!bn) return std::unexpected(std::move(bn.error()));
        ensure_participant(*bn);
        b = std::move(*bn);
      }
      auto t = txt();
      if (!t) return std::unexpected(std::move(t.error()));
      st.text = std::move(t->text);
      st.wrap = t->wrap;
      st.targets = {std::move(*a), std::move(b)};
      st.placement = NotePlacement::over;
      out_.push_back(std::move(st));
      return newline();
    }
    return fail("'over', 'left_of', 'right_of'");
  }

  // Consumes the keyword, the name and the text but not the newline, which both callers check
  // afterwards.
  Step link(std::uint8_t link_kind) {
    ++i_;
    auto n = name();
    if (!n) return std::unexpected(std::move(n.error()));
    ensure_participant(*n);
    auto t = txt();
    if (!t) return std::unexpected(std::move(t.error()));
    out_.push_back(LinkSt{std::move(*n), std::move(t->text), link_kind});
    return {};
  }

  // Alone it turns numbering on without start or step; with 10 it gives start 10, step 1; with 10
  // 5 it gives start 10, step 5; off makes it invisible. A number that does not parse counts as 0.
  Step autonumber() {
    ++i_;
    AutonumberSt st;
    if (kind() == tok::off) {
      ++i_;
      st.params.visible = false;
    } else if (kind() == tok::num) {
      st.params.start = util::parse_js_number(text()).value_or(0);
      ++i_;
      st.params.visible = true;
      if (kind() == tok::num) {
        st.params.step = util::parse_js_number(text()).value_or(0);
        ++i_;
      } else {
        st.params.step = 1;
      }
    } else {
      st.params.visible = true;
    }
    if (kind() != tok::newline) return fail("'NEWLINE', 'NUM', 'off'");
    ++i_;
    out_.push_back(std::move(st));
    return {};
  }
};

// ---- second pass ----
CompileError content_error(std::string message) {
  // Statements carry no source position, so these errors name the participant or the rule instead
  // of a line.
  CompileError e = CompileError::make(kErrorContent, std::move(message));
  e.kind = kKind;
  return e;
}

// Decimal text of n, held at 4294967295 for anything larger, so ids beyond that point are no
// longer distinct.
std::string capped_index(std::size_t n) {
  std::string s;
  util::format_u64(s, std::min<std::uint64_t>(n, 4294967295u));
  return s;
}

// JavaScript truthiness: false, null, 0, NaN and the empty string fail, while arrays and objects
// pass even when empty.
bool truthy(const ConfigValue& v) {
  switch (v.tag) {
    case ConfigValue::Tag::boolean:
      return v.boolean;
    case ConfigValue::Tag::number:
      // NaN differs from itself, so the second comparison rejects it.
      return v.number != 0 && v.number == v.number;
    case ConfigValue::Tag::string:
      return !v.string.empty();
    case ConfigValue::Tag::array:
    case ConfigValue::Tag::object:
      return true;
    case ConfigValue::Tag::null:
      return false;
  }
  return false;
}

// Replays the statements in source order, one on() overload for each Statement type. Order
// matters, because boxes, pending creations and activation counts left by one statement decide how
// the next is treated.
class Builder {
 public:
  explicit Builder(SequenceModel& m) : m_(m) {}

  // The statement is taken by mutable reference because some overloads move strings out of it, so
  // apply each one once. A new Statement type without an on() overload does not compile.
  std::expected<void, CompileError> apply(Statement& st) {
    return std::visit([this](auto& s) { return this->on(s); }, st);
  }

 private:
  SequenceModel& m_;
  using Step = std::expected<void, CompileError>;

  // The pointer leads into the participants vector and is not valid after a participant is
  // appended.
  SequenceParticipant* find(const std::string& name) {
    auto it = m_.participant_index.find(name);
    return it == m_.participant_index.end() ? nullptr : &m_.participants[it->second];
  }

  // Shared by messages, block markers and activations. The activation check runs before anything
  // is appended, so a rejected signal leaves no event behind.
  Step add_signal(std::optional<std::string> from, std::optional<std::string> to, std::string text,
                  std::uint8_t wrap, std::uint8_t type, bool activate, std::uint8_t central) {
    if (type == line::activate_start && from && !from->empty()) ++m_.activation_counts[*from];
    if (type == line::activate_end && from && !from->empty()) {
      auto it = m_.activation_counts.find(*from);
      // Each deactivation needs an open activation. Activating A once and deactivating it twice
      // fails on the second, when the count is back at 0, so counts never go negative.
      if (it == m_.activation_counts.end() || it->second <= 0)
        return std::unexpected(content_error("Trying to inactivate an inactive participant (" + *from + ")"));
      --it->second;
    }
    SequenceEvent e;
    e.content = std::move(text);
    // Taken before the push, so the id equals the event's own index.
    e.id = capped_index(m_.events.size());
    e.from = std::move(from);
    e.to = std::move(to);
    e.central = central;
    e.line_type = type;
    e.wrap = m_.resolve_wrap(wrap);
    e.activate = activate;
    m_.events.push_back(std::move(e));
    return {};
  }

  Step on(SignalSt& s) {
    return add_signal(std::nullopt, std::nullopt, s.text.value_or(std::string()), s.wrap, s.line_type, false,
                      0);
  }
  Step on(BoxEndSt&) {
    m_.current_box.reset();
    return {};
  }
  Step on(BoxStartSt& s) {
    // The size before the push is the index the new box gets below.
    m_.current_box = m_.boxes.size();
    SequenceBox b;
    b.color = std::move(s.box.color);
    b.title = std::move(s.box.title);
    b.wrap = m_.resolve_wrap(s.box.wrap);
    m_.boxes.push_back(std::move(b));
    return {};
  }
  Step on(ActivationSt& s) {
    // The participant travels in from, where add_signal looks for the name to count; to stays
    // empty.
    return add_signal(s.name, std::nullopt, std::string(), 2, s.line_type, false, 0);
  }

  Step on(LinkSt& s) {
    SequenceParticipant* p = find(s.name);
    if (!p) return {};
    if (s.kind == 1) {
      p->details = s.text;
      return {};
    }
    if (s.kind == 0) {
      const std::u16string u = util::to_utf16(s.text);
      const std::size_t at = u.find(u'@');
      const std::int64_t k = at == std::u16string::npos ? -1 : static_cast<std::int64_t>(at);
      const std::string label(util::js_trim(js_slice(s.text, 0, k - 1)));
      const std::string target(util::js_trim(js_slice(s.text, k + 1, std::nullopt)));
      p->links.insert(label, ConfigValue::make_string(target));
      return {};
    }
    // Text that is not valid JSON, or has anything but whitespace after the value, is ignored
    // without an error and the participant keeps what it had.
    preprocess::JsonCursor cur{s.text, 0};
    auto v = preprocess::parse_json_value(cur);
    if (!v) return {};
    for (std::size_t i = cur.pos; i < s.text.size(); ++i) {
      const char c = s.text[i];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return {};
    }
    auto& target = s.kind == 2 ? p->links : p->properties;
    if (v->is_object()) {
      // Keys add up over several statements; a repeated key takes the new value but keeps its old
      // place.
      for (auto& e : v->object) target.insert(e.key, std::move(e.value));
    } else if (v->is_array()) {
      for (std::size_t i = 0; i < v->array.size(); ++i)
        target.insert(capped_index(i), std::move(v->array[i]));
    } else if (v->is_string()) {
      // A JSON string is spread into one entry per code point, keyed by position: "hi" gives 0
      // with h and 1 with i.
      std::size_t n = 0;
      for (std::size_t p2 = 0; p2 < v->string.size(); ++n) {
        const std::size_t len = util::decode_utf8(v->string, p2).len;
        target.insert(capped_index(n), ConfigValue::make_string(v->string.substr(p2, len)));
        p2 += len;
      }
    }
    return {};
  }

  Step on(MessageSt& s) {
    // The first message after a create must go to the new participant: after creating B, a message
    // from A to C fails. Notes and activations in between do not count. If a destroy is pending as
    // well, it waits for the following message.
    if (m_.pending_create) {
      const std::string name = std::move(*m_.pending_create);
      m_.pending_create.reset();
      if (s.to != name)
        return std::unexpected(content_error(
            "The created participant " + name +
            " does not have an associated creating message after its declaration. Please check the sequence "
            "diagram."));
    } else if (m_.pending_destroy) {
      const std::string name = std::move(*m_.pending_destroy);
      m_.pending_destroy.reset();
      // For a destroy the participant may be on either end of the message.
      if (s.to != name && s.from != name)
        return std::unexpected(content_error(
            "The destroyed participant " + name +
            " does not have an associated destroying message after its declaration. Please check the "
            "sequence diagram."));
    }
    return add_signal(s.from, s.to, std::move(s.text), s.wrap, s.line_type, s.activate, s.central);
  }

  Step on(NoteSt& s) {
    SequenceNote n;
    // Copied here because the event below takes the same string by move; swapping the two would
    // leave the note empty.
    n.text = s.text;
    n.targets = s.targets;
    n.wrap = m_.resolve_wrap(s.wrap);
    n.placement = s.placement;
    SequenceEvent e;
    e.content = std::move(s.text);
    e.id = capped_index(m_.events.size());
    // The parser gives every note at least one target, so front() is valid. A side note has just
    // one, which then serves as both from and to.
    e.from = s.targets.front();
    e.to = s.targets.size() > 1 ? s.targets[1] : s.targets.front();
    e.placement = s.placement;
    e.line_type = line::note;
    e.wrap = n.wrap;
    m_.notes.push_back(std::move(n));
    m_.events.push_back(std::move(e));
    return {};
  }

  Step on(ParticipantSt& s) {
    if (s.role == 2) {
      m_.pending_destroy = s.name;
      m_.destroyed.insert(s.name, m_.events.size());
      return {};
    }
    if (s.role == 1) {
      // Any earlier appearance of the name counts, including one that was only mentioned in a
      // message or note.
      if (m_.participant_index.count(s.name))
        return std::unexpected(content_error(
            "It is not possible to have actors with the same id, even if one is destroyed before the next is "
            "created. Use 'AS' aliases to simulate the behavior"));
      m_.pending_create = s.name;
      if (auto r = add_participant(s); !r) return r;
      m_.created.insert(s.name, m_.events.size());
      return {};
    }
    return add_participant(s);
  }

  Step on(AutonumberSt& s) {
    SequenceEvent e;
    e.content = s.params;
    e.id = capped_index(m_.events.size());
    e.line_type = line::autonumber;
    e.wrap = false;
    m_.events.push_back(std::move(e));
    return {};
  }

  // An untitled box shows up as the word undefined in the message about conflicting boxes.
  std::string box_title(std::optional<std::size_t> box) const {
    if (!box || *box >= m_.boxes.size() || !m_.boxes[*box].title) return "undefined";
    return *m_.boxes[*box].title;
  }

  // Resolves the config first, then the box, then stores the record. A known participant without a
  // new description only picks up a box if it had none; with a description its record is rebuilt
  // at the same index, so participant_index stays correct.
  Step add_participant(const ParticipantSt& s) {
    std::optional<WrapText> description = s.description;
    std::optional<std::string> meta_kind;
    if (s.metadata) {
      std::string text;
      // Config on one line is wrapped in braces to make it a YAML flow mapping, so "type: queue,
      // alias: Q" becomes a map of two keys. Config with line breaks is parsed as it stands.
      if (s.metadata->find('\n') != std::string::npos) {
        text = *s.metadata + "\n";
      } else {
        text = "{\n" + *s.metadata + "\n}";
      }
      auto v = yaml::parse_yaml_document(text);
      if (!v) {
        CompileError e = CompileError::make(
            kErrorParse, "Config of participant \"" + s.name + "\" is not valid YAML. " + v.error());
        e.kind = kKind;
        return std::unexpected(std::move(e));
      }
      if (v->is_object()) {
        if (const ConfigValue* t = v->find("type"); t && !t->is_null()) meta_kind = util::value_js_string(*t);
        if (const ConfigValue* a = v->find("alias"); a && truthy(*a)) {
          // The alias yields to a real description from the as clause and applies only if there is
          // none or it just repeats the name. The wrap setting given with that description is
          // kept.
          if (!description || description->text == s.name) {
            const bool given = description.has_value();
            const std::uint8_t wrap = given ? description->wrap : 2;
            description = WrapText{util::value_js_string(*a), wrap};
          }
        }
      }
    }
    std::optional<std::size_t> box = m_.current_box;
    auto it = m_.participant_index.find(s.name);
    if (it != m_.participant_index.end()) {
      SequenceParticipant& p = m_.participants[it->second];
      // A participant may be named again in its own box or outside any box, but not in a second
      // box.
      if (m_.current_box && p.box && *p.box != *m_.current_box)
        return std::unexpected(content_error(
            "A same participant should only be defined in one Box: " + s.name + " can't be in '" +
            box_title(p.box) + "' and in '" + box_title(m_.current_box) + "' at the same time."));
      if (!p.box) p.box = m_.current_box;
      box = p.box;
      if (!description) return {};
    }
    SequenceParticipant rec;
    rec.box = box;
    const std::uint8_t wrap = description ? description->wrap : 2;
    rec.description = description ? description->text : s.name;
    rec.name = s.name;
    // The type in the config wins over the keyword, and a name that was only mentioned becomes a
    // participant.
    rec.type = meta_kind ? *meta_kind : s.kind ? *s.kind : std::string("participant");
    rec.prev = m_.last_participant;
    rec.wrap = m_.resolve_wrap(wrap);
    if (it != m_.participant_index.end()) {
      m_.participants[it->second] = std::move(rec);
    } else {
      m_.participant_index.emplace(s.name, m_.participants.size());
      m_.participants.push_back(std::move(rec));
    }
    if (m_.last_participant)
      if (SequenceParticipant* last = find(*m_.last_participant)) last->next = s.name;
    if (m_.current_box) m_.boxes[*m_.current_box].members.push_back(s.name);
    m_.last_participant = s.name;
    return {};
  }
};

}  // namespace

// Yields wrap 1 for "wrap:", 0 for "nowrap:" and 2 for neither. A leading colon is dropped only
// together with a prefix: ":wrap: hi" gives "hi" with 1, while ":hi" stays ":hi" with 2.
WrapText split_wrap_prefix(std::string_view text) {
  const std::string_view t = util::js_trim(text);
  const std::size_t i = !t.empty() && t[0] == ':' ? 1 : 0;
  if (t.size() >= i + 5 && t.substr(i, 5) == "wrap:") return {std::string(util::js_trim(t.substr(i + 5))), 1};
  if (t.size() >= i + 7 && t.substr(i, 7) == "nowrap:")
    return {std::string(util::js_trim(t.substr(i + 7))), 0};
  return {std::string(t), 2};
}

// Positions count UTF-16 units, not bytes. A negative end counts from the back, but a negative
// start is raised to 0: "hello" from 1 to -1 gives "ell". An end at or before the start gives an
// empty string.
std::string js_slice(std::string_view text, std::int64_t start, std::optional<std::int64_t> end) {
  const std::u16string u = util::to_utf16(text);
  const auto len = static_cast<std::int64_t>(u.size());
  const std::int64_t s = std::clamp<std::int64_t>(start, 0, len);
  std::int64_t e = end ? *end : len;
  if (e < 0) e = std::max<std::int64_t>(len + e, 0);
  e = std::min(e, len);
  if (e <= s) return {};
  return util::from_utf16(
      std::u16string_view(u).substr(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s)));
}

// The whole source is parsed before anything is built, so a syntax error on the last line is
// reported ahead of a content error on the first. On failure the model may be partly filled.
// Tokens are views into source, which must outlive the parser.
std::expected<void, CompileError> parse_sequence(std::string_view source, SequenceModel& model) {
  Parser parser(source, tokenize_sequence(source), model);
  auto statements = parser.run();
  if (!statements) return std::unexpected(std::move(statements.error()));
  Builder builder(model);
  for (Statement& st : *statements)
    if (auto r = builder.apply(st); !r) return r;
  return {};
}

}  // namespace orvane::diagrams::sequence
