/*
 * Reads PDF content streams operator by operator and tallies text, fonts, glyph-like outlines,
 * images and hidden text without rendering anything. page_content joins a page's streams within
 * the limits and page_resources collects its dictionaries, nearest first. Scanner then runs over
 * them with an operand list, a stack of graphics states and a stack of frames, one for each form
 * being drawn, and gathers its results in a ContentScan. walk_shown_text is a second, lighter walk
 * on the same Lexer that hands shown strings and their fonts to a visitor. Limits stop or shorten
 * the work instead of throwing, and Scanner marks such a scan incomplete.
 */
#include "detector/content_scan.h"

#include "detector/content_mask.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string_view>

namespace pagesift::detector {
namespace {

using object::Object;
using object::ObjectId;
using Matrix = std::array<double, 6>;

// Nested forms deeper than this are not followed; real documents stay far below.
constexpr std::size_t kFormDepthLimit = 64;
// Content with endless operands and no operator would otherwise fill memory; at this count the
// operand list is emptied.
constexpr std::size_t kOperandLimit = 4096;
// Total decoded size of the forms kept for reuse. Forms that no longer fit are decoded again at
// each draw.
constexpr std::uint64_t kFormCacheLimit = 8'388'608;

bool is_space(unsigned char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
// White space is not included here, so is_regular tests for both.
bool is_delimiter(unsigned char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
         c == '/' || c == '%';
}
bool is_regular(unsigned char c) { return !is_space(c) && !is_delimiter(c); }

// The result applies m first and n second: a shift by 10 followed by a scale of 2 moves the origin
// to 20. Swapping the arguments changes the meaning.
Matrix multiply(const Matrix& m, const Matrix& n) {
  return {m[0] * n[0] + m[1] * n[2], m[0] * n[1] + m[1] * n[3],        m[2] * n[0] + m[3] * n[2],
          m[2] * n[1] + m[3] * n[3], m[4] * n[0] + m[5] * n[2] + n[4], m[4] * n[1] + m[5] * n[3] + n[5]};
}

// Bounds of the transformed rectangle. All four corners are needed because a rotation changes
// which are outermost: a quarter turn takes 0,0,2,1 to -1,0,0,2. Corners may come in any order; a
// coordinate that is not finite gives none.
std::optional<Box> transform_rect(const Box& r, const Matrix& m) {
  const double xs[4] = {r.x0, r.x1, r.x0, r.x1};
  const double ys[4] = {r.y0, r.y0, r.y1, r.y1};
  Box out{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (int i = 0; i < 4; ++i) {
    const double x = m[0] * xs[i] + m[2] * ys[i] + m[4];
    const double y = m[1] * xs[i] + m[3] * ys[i] + m[5];
    if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    out.x0 = std::min(out.x0, x);
    out.x1 = std::max(out.x1, x);
    out.y0 = std::min(out.y0, y);
    out.y1 = std::max(out.y1, y);
  }
  return out;
}

// Boxes that do not meet come out inverted, so callers must test the result before they use it.
Box intersect(const Box& a, const Box& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// An absent box means that nothing has been added yet; starting from a zero box would wrongly pull
// in the origin.
void extend(std::optional<Box>& box, const Box& b) {
  if (!box) {
    box = b;
    return;
  }
  box->x0 = std::min(box->x0, b.x0);
  box->y0 = std::min(box->y0, b.y0);
  box->x1 = std::max(box->x1, b.x1);
  box->y1 = std::max(box->y1, b.y1);
}

// The first four entries as numbers, in file order; further entries are ignored, and one entry
// that is not a number rejects all.
std::optional<std::array<double, 4>> number_quad(const Object& array) {
  if (!array.is_array() || array.array_size() < 4) return std::nullopt;
  std::array<double, 4> v{};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto n = array.array_item(i).number_value();
    if (!n) return std::nullopt;
    v[i] = *n;
  }
  return v;
}

// Scanner joins an array's strings in text, as it needs just their bytes; walk_shown_text keeps
// them in parts. The value of a number is stored by Scanner alone.
struct Operand {
  enum Kind : std::uint8_t { Number, Name, String, Array, Other } kind = Other;
  double number = 0;
  std::string text;                // name (with slash), string bytes, or an array's strings joined
  std::vector<std::string> parts;  // an array's strings, where they are kept apart
};

// A cursor over bytes it does not own: the content must outlive it and stay where it is. literal()
// and hex() expect pos on the opening bracket and leave it after the closing one.
struct Lexer {
  std::string_view s;
  std::size_t pos = 0;

  void skip_space() {
    while (pos < s.size()) {
      const auto c = static_cast<unsigned char>(s[pos]);
      if (is_space(c)) {
        ++pos;
      } else if (c == '%') {
        while (pos < s.size() && s[pos] != '\n' && s[pos] != '\r') ++pos;
      } else {
        break;
      }
    }
  }

  // Decodes a string in parentheses. Balanced inner parentheses belong to the text, so "(a(b)c)"
  // gives "a(b)c"; a string that is not closed gives what was read up to the end.
  std::string literal() {
    std::string out;
    int depth = 1;
    ++pos;
    while (pos < s.size()) {
      char c = s[pos++];
      if (c == '\\') {
        if (pos >= s.size()) break;
        c = s[pos++];
        switch (c) {
          case 'n':
            out += '\n';
            break;
          case 'r':
            out += '\r';
            break;
          case 't':
            out += '\t';
            break;
          case 'b':
            out += '\b';
            break;
          case 'f':
            out += '\f';
            break;
          case '\r':
            // A backslash before a line break joins the lines and adds nothing; carriage return
            // and line feed count as one break.
            if (pos < s.size() && s[pos] == '\n') ++pos;
            break;
          case '\n':
            break;
          default:
            if (c >= '0' && c <= '7') {
              // One to three octal digits: \101 is 64 + 1 = 65, "A". Values above 255 keep their
              // low byte, so \501 is 65 too.
              int v = c - '0';
              for (int k = 0; k < 2 && pos < s.size() && s[pos] >= '0' && s[pos] <= '7'; ++k)
                v = v * 8 + (s[pos++] - '0');
              out += static_cast<char>(v & 0xFF);
            } else {
              // An unknown escape loses its backslash; this also serves the escaped parentheses
              // and the backslash itself.
              out += c;
            }
        }
      } else if (c == '(') {
        ++depth;
        out += c;
      } else if (c == ')') {
        if (--depth == 0) break;
        out += c;
      } else {
        out += c;
      }
    }
    return out;
  }

  std::string hex() {
    std::string out;
    ++pos;
    // First digit of a pair, or -1 while none is waiting.
    int high = -1;
    while (pos < s.size() && s[pos] != '>') {
      const char c = s[pos++];
      int v = -1;
      if (c >= '0' && c <= '9')
        v = c - '0';
      else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
      // Bytes that are not hex digits are passed over, white space among them.
      if (v < 0) continue;
      if (high < 0) {
        high = v;
      } else {
        out += static_cast<char>(high * 16 + v);
        high = -1;
      }
    }
    if (pos < s.size()) ++pos;
    // An odd last digit is completed with 0: <414> gives the bytes 41 and 40 in hex.
    if (high >= 0) out += static_cast<char>(high * 16);
    return out;
  }

  // Empty when pos stands on a delimiter or white space; the caller must then step on itself.
  std::string_view regular() {
    const std::size_t start = pos;
    while (pos < s.size() && is_regular(static_cast<unsigned char>(s[pos]))) ++pos;
    return s.substr(start, pos - start);
  }
};

std::optional<double> parse_number(std::string_view t) {
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  double v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // The whole token has to be a finite number, so "12x" and "inf" give none.
  if (ec != std::errc{} || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Walks the image dictionary to just past ID, or to the end of the content. Strings are read as
// units so that an "ID" inside one is not mistaken for the keyword.
std::size_t skip_to_inline_data(Lexer& lx) {
  while (lx.pos < lx.s.size()) {
    lx.skip_space();
    if (lx.pos >= lx.s.size()) break;
    const char c = lx.s[lx.pos];
    if (c == '(') {
      lx.literal();
    } else if (c == '<') {
      lx.hex();
    } else if (is_delimiter(static_cast<unsigned char>(c))) {
      ++lx.pos;
    } else {
      const std::string_view t = lx.regular();
      if (t == "ID") return lx.pos;
      if (t.empty()) ++lx.pos;
    }
  }
  return lx.pos;
}

// Where clip-only text lies.
struct TextRegion {
  // Empty text lies outside the clip and cannot be revealed, Anywhere means its place is unknown
  // so that a paint at any place may reveal it, and Within is bounded by box.
  enum Kind : std::uint8_t { Empty, Anywhere, Within } kind = Empty;
  Box box;
  void merge(const TextRegion& o) {
    if (kind == Anywhere || o.kind == Empty) return;
    if (o.kind == Anywhere || kind == Empty) {
      *this = o;
      return;
    }
    // The box round both regions may cover ground between them that neither holds.
    box = Box{std::min(box.x0, o.box.x0), std::min(box.y0, o.box.y0), std::max(box.x1, o.box.x1),
              std::max(box.y1, o.box.y1)};
  }
};

// Text operators in clip-only mode from a closed text object. They count as hidden until something
// is painted over their region.
struct PendingClipText {
  TextRegion region;
  std::uint32_t ops = 0;
};

constexpr std::size_t kPendingClipLimit = 256;

// What q saves and Q restores. The path and the text matrices are not part of it; they live in
// Scanner and outlast both operators.
struct GState {
  Matrix ctm{1, 0, 0, 1, 0, 0};
  // Unset until a Tf gives a number; without it no text extent can be estimated.
  std::optional<double> font_size;
  double leading = 0;
  std::vector<PendingClipText> pending;
  Box clip;
  int render_mode = 0;
  bool fill_is_image_pattern = false;
  bool stroke_is_image_pattern = false;
};

// One content stream being read, the page's or a form's. The lexer views the content of its own
// frame, so it must be pointed there again whenever frames move.
struct Frame {
  std::string content;
  Lexer lexer;
  ResourceList resources;
  std::optional<ObjectId> id;
  // Number of saved states when the form began, the caller's included. A Q inside the form cannot
  // go below it.
  std::size_t base_depth = 0;
  bool page_level = false;
  // A form's own Resources lead its list; a colour space found only further
  // on ties the form's reading to where it is drawn, so it is not cached.
  bool own_resources = false;
  bool inherited_colour_space = false;
  bool cache_on_finish = false;
  std::uint64_t bytes = 0;  // a form's decoded size, blanks left unread at its end included
};

// The components of a colour space named by an inline image, through the
// resource dictionaries in order: the first that defines the name answers.
std::optional<std::uint32_t> list_colour_space(const ResourceList& list, std::size_t from,
                                               std::string_view name) {
  for (std::size_t i = from; i < list.size(); ++i) {
    // The first definition decides even when its component count cannot be known; later
    // dictionaries are not tried then.
    if (const auto v = resolve_colour_space(list[i], name)) return colour_space_components(*v);
  }
  return std::nullopt;
}

// Past an inline image whose BI was just read: its dictionary runs to ID.
std::size_t skip_inline_image(Lexer& lx, const ColourSpaceResolver& resolver) {
  const std::size_t dict_start = lx.pos;
  const std::size_t after_id = skip_to_inline_data(lx);
  // No ID was found: the rest of the content counts as part of the image and is not scanned.
  if (after_id < dict_start + 2 || lx.s.substr(after_id - 2, 2) != "ID") return lx.s.size();
  return inline_image_end(lx.s, after_id - 2, lx.s.substr(dict_start, after_id - 2 - dict_start), resolver);
}

// Operators are at most three bytes: one integer compare each instead of a
// string compare down the chain.
constexpr std::uint32_t op_key(std::string_view op) {
  // The length sits in the top byte and the characters below it: "Tj" becomes 0x02546A00. Longer
  // words give 0, which none of the operators compared in operate() has.
  if (op.size() > 3) return 0;
  std::uint32_t k = static_cast<std::uint32_t>(op.size()) << 24;
  for (std::size_t i = 0; i < op.size(); ++i)
    k |= static_cast<std::uint32_t>(static_cast<unsigned char>(op[i])) << (16 - 8 * i);
  return k;
}
// Runs one content stream and the forms drawn from it on an explicit stack of frames, not by
// recursion. The scan, shown bytes and font names are held by reference and must outlive it.
class Scanner {
 public:
  // Forms are inflated within what the document's `content` budget has left, when given.
  Scanner(ContentScan& scan, ShownBytes& shown, FontNames& fonts, bool draw_xobjects,
          bool examine_patterns = true, ContentBudget* content = nullptr)
      : scan_(scan),
        shown_(shown),
        fonts_(fonts),
        draw_xobjects_(draw_xobjects),
        examine_patterns_(examine_patterns),
        content_(content) {
    // The clip starts as the page box, so scan.page_box must be set before the Scanner is built.
    state_.clip = scan.page_box;
  }

  void run(std::string content, ResourceList resources) {
    Frame f;
    f.content = std::move(content);
    f.resources = std::move(resources);
    f.page_level = true;
    frames_.push_back(std::move(f));
    // Set after the push: short strings keep their bytes inside the object, so a view taken
    // earlier would point into the moved-from frame.
    frames_.back().lexer.s = frames_.back().content;
    loop();
  }

 private:
  ContentScan& scan_;
  ShownBytes& shown_;
  FontNames& fonts_;
  bool draw_xobjects_;
  bool examine_patterns_;
  ContentBudget* content_;
  // The stack of open forms is part of the key because names inside a pattern can resolve through
  // the dictionaries of those forms.
  std::map<std::pair<ObjectId, std::vector<ObjectId>>, bool> pattern_verdicts_;
  std::map<ObjectId, std::pair<std::string, std::uint64_t>> form_cache_;  // content, decoded size
  std::uint64_t form_cache_bytes_ = 0;
  GState state_;
  // States saved by q and one for each open form, shared by all frames; base_depth marks where a
  // form's share begins.
  std::vector<GState> saved_;
  // Count of q operators beyond the stack limit. Their Q operators use up this count first, so the
  // states below stay correctly paired.
  std::uint32_t q_overflow_ = 0;
  std::vector<Frame> frames_;
  std::vector<Operand> operands_;
  // Bounds of the current path in page coordinates before clipping; absent until a point arrives.
  std::optional<Box> path_bbox_;
  // Set by W; the clip changes only when the path is painted or ended, as PDF prescribes.
  bool clip_pending_ = false;
  // The shape of the path under construction, for glyph outlines.
  struct Subpath {
    // Start and last point in the coordinates of the operators, so that exact comparison finds
    // repeated and closing points.
    double x0 = 0, y0 = 0, lx = 0, ly = 0;
    std::uint32_t points = 0;
    bool curved = false;
    std::optional<Box> box;  // on the page
  };
  Subpath subpath_;
  std::vector<Box> path_glyphs_;  // glyph-like subpaths of the path under construction
  bool path_outline_ = false;
  std::uint32_t path_count_ = 0;
  // False from BT or ET until the next positioning operator or line move; text shown in between
  // has no known place.
  bool text_matrix_set_ = false;
  Matrix text_matrix_{1, 0, 0, 1, 0, 0};
  Matrix line_matrix_{1, 0, 0, 1, 0, 0};
  // Gathers the clip-only text of the open text object until ET moves it to the pending list.
  TextRegion clip_text_region_;
  std::uint32_t clip_text_ops_ = 0;
  // Clip-only operators that a later paint may still reveal; at 0 the painting code skips the
  // pending lists.
  std::uint32_t pending_clip_ops_ = 0;

  void loop() {
    while (!frames_.empty()) {
      // Fetched anew each round, because an operator can push a frame and invalidate references
      // into the stack. A finished form gives way to its caller, whose lexer goes on after the Do.
      Frame& f = frames_.back();
      Lexer& lx = f.lexer;
      lx.skip_space();
      if (lx.pos >= lx.s.size()) {
        finish_frame();
        continue;
      }
      const auto c = static_cast<unsigned char>(lx.s[lx.pos]);
      if (c == '(') {
        push_string(lx.literal());
      } else if (c == '<' && lx.pos + 1 < lx.s.size() && lx.s[lx.pos + 1] == '<') {
        lx.pos += 2;
        // Dictionaries are not parsed: the opener leaves a placeholder, and keys and values follow
        // as ordinary operands until the next operator clears them.
        push(Operand{});
      } else if (c == '<') {
        push_string(lx.hex());
      } else if (c == '>') {
        ++lx.pos;
      } else if (c == '[') {
        ++lx.pos;
        in_array_ = true;
        array_.clear();
      } else if (c == ']') {
        ++lx.pos;
        if (in_array_) {
          in_array_ = false;
          // Strings are joined because text accounting needs just their length and bytes; numbers
          // and names inside an array are dropped.
          push(Operand{Operand::Array, 0, std::move(array_), {}});
          array_.clear();
        }
      } else if (c == '/') {
        ++lx.pos;
        const std::string_view n = lx.regular();
        if (!in_array_) push(Operand{Operand::Name, 0, "/" + std::string(n), {}});
      } else if (c == '{' || c == '}' || c == ')') {
        ++lx.pos;
      } else {
        const std::string_view t = lx.regular();
        if (t.empty()) {
          ++lx.pos;
          continue;
        }
        if (const auto n = (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) ? parse_number(t)
                                                                                        : std::nullopt) {
          if (!in_array_) push(Operand{Operand::Number, *n, {}, {}});
        } else if (!in_array_) {
          // Copy: the operator may push a frame and move the lexer's storage.
          const std::string op(t);
          // Counted before operate(), after which f may refer to a frame that has moved.
          if (f.page_level) ++scan_.page_operators;
          operate(op);
          operands_.clear();
        }
      }
    }
  }

  bool in_array_ = false;
  std::string array_;

  void push(Operand o) {
    if (operands_.size() >= kOperandLimit) operands_.clear();
    operands_.push_back(std::move(o));
  }
  void push_string(std::string s) {
    if (in_array_) {
      // Checked before appending, so the joined text may pass the limit by one string.
      if (array_.size() < kPageContentLimit) array_ += s;
      return;
    }
    push(Operand{Operand::String, 0, std::move(s), {}});
  }

  // Counts from the end: 1 is the last operand. A missing operand or one of another kind gives
  // none.
  std::optional<double> num(std::size_t from_end) const {
    if (from_end == 0 || from_end > operands_.size()) return std::nullopt;
    const Operand& o = operands_[operands_.size() - from_end];
    if (o.kind != Operand::Number) return std::nullopt;
    return o.number;
  }
  // The last N operands in written order: "9 1 2 Td" gives 1 and 2. One that is not a number
  // rejects all.
  template <std::size_t N>
  std::optional<std::array<double, N>> nums() const {
    std::array<double, N> v{};
    for (std::size_t i = 0; i < N; ++i) {
      const auto n = num(N - i);
      if (!n) return std::nullopt;
      v[i] = *n;
    }
    return v;
  }

  // Null inside a form, so these counters describe the page's own stream. Hidden text, image area
  // and coverage go straight to the scan and include forms.
  ScanCounters* counters() { return frames_.back().page_level ? &scan_.counters : nullptr; }

  // Uses the matrix in force when the point is given, so a later cm does not move it. Points that
  // are not finite are left out of the bounds.
  void point(double x, double y) {
    const Matrix& m = state_.ctm;
    const double px = m[0] * x + m[2] * y + m[4];
    const double py = m[1] * x + m[3] * y + m[5];
    if (std::isfinite(px) && std::isfinite(py)) {
      extend(path_bbox_, Box{px, py, px, py});
      extend(subpath_.box, Box{px, py, px, py});
    }
  }

  void path_op() {
    ++path_count_;
    if (auto* c = counters()) ++c->path_ops;
  }

  void subpath_point(double x, double y) {
    Subpath& s = subpath_;
    if (s.points == 0) {
      s.x0 = x;
      s.y0 = y;
    } else if (x == s.lx && y == s.ly) {
      // A repeated point adds no corner.
      return;
    }
    s.lx = x;
    s.ly = y;
    ++s.points;
  }

  // A subpath of curves or of more than four corners could be a glyph; a
  // triangle, a box or a cell could not.
  void end_subpath() {
    Subpath& s = subpath_;
    std::uint32_t corners = s.points;
    // A closing point on the start is not a corner of its own: a box drawn with four lines has
    // five points but four corners, and so is no glyph.
    if (corners > 1 && s.lx == s.x0 && s.ly == s.y0) --corners;
    if (s.curved || corners > 4) {
      path_outline_ = true;
      // Beyond the limit the box is dropped, but the path still counts as an outline.
      if (s.box && path_glyphs_.size() < kGlyphBoxLimit) path_glyphs_.push_back(*s.box);
    }
    s = Subpath{};
  }

  // Must run before paint_path(), which ends in end_path() and clears the data read here.
  void count_outline() {
    end_subpath();
    if (!path_outline_ || !path_bbox_) return;
    const double w = path_bbox_->width(), h = path_bbox_->height();
    // Leaves out specks and large drawings: a text line of 300 by 8 passes, a shape of 200 by 150
    // does not.
    if (std::max(w, h) >= 2.0 && std::min(w, h) <= 100.0) {
      if (auto* c = counters()) c->outline_ops += path_count_;
      // Boxes are recorded inside forms too, unlike outline_ops.
      for (const Box& g : path_glyphs_) {
        if (scan_.outline_glyphs.size() >= kGlyphBoxLimit) break;
        scan_.outline_glyphs.push_back(g);
      }
    }
    path_glyphs_.clear();
  }

  // Applies one operator to the operands gathered before it. Missing or mistyped operands leave
  // the matching state as it was, and the caller clears the list afterwards.
  void operate(const std::string& op) {
    const std::uint32_t k = op_key(op);
    if (k == op_key("Tj") || k == op_key("'") || k == op_key("\"") || k == op_key("TJ")) {
      if (operands_.empty()) return;
      const Operand& o = operands_.back();
      if (k == op_key("TJ") ? o.kind != Operand::Array : o.kind != Operand::String) return;
      if (o.text.empty()) return;
      const std::size_t n = o.text.size();
      // These two operators move to the next line before they show, so the move must come ahead of
      // the text accounting.
      if (k == op_key("'") || k == op_key("\"")) next_line(0, -state_.leading);
      account_text_op(n);
      if (auto* c = counters()) {
        ++c->text_ops;
        for (const char b : o.text) {
          const auto u = static_cast<unsigned char>(b);
          // Nulls and white space do not mark a byte as shown, so strings of blanks leave the set
          // unchanged.
          if (u != 0 && u != 9 && u != 10 && u != 12 && u != 13 && u != 32) shown_.set(u);
        }
      }
    } else if (k == op_key("BT")) {
      text_matrix_set_ = false;
    } else if (k == op_key("ET")) {
      close_text_object();
    } else if (k == op_key("TL")) {
      if (const auto v = num(1)) state_.leading = *v;
    } else if (k == op_key("Td") || k == op_key("TD")) {
      if (const auto v = nums<2>()) {
        // TD also sets the leading: "0 -14 TD" makes it 14, and a later T* moves down by 14 again.
        if (k == op_key("TD")) state_.leading = -(*v)[1];
        next_line((*v)[0], (*v)[1]);
      }
    } else if (k == op_key("T*")) {
      next_line(0, -state_.leading);
    } else if (k == op_key("Tm")) {
      if (const auto m = nums<6>()) {
        text_matrix_ = line_matrix_ = *m;
        text_matrix_set_ = true;
      }
    } else if (k == op_key("sh")) {
      // A shading fills the whole clip, so it reveals pending text within it.
      if (!state_.clip.empty() && pending_clip_ops_ > 0) reveal_clip_text(state_.clip);
    } else if (k == op_key("Tf")) {
      // The size is taken even when the name is unknown; a font change counts only if a resource
      // dictionary defines the font.
      if (const auto size = num(1)) state_.font_size = *size;
      if (operands_.size() < 2) return;
      const Operand& name = operands_[operands_.size() - 2];
      if (name.kind != Operand::Name || !font_known(name.text)) return;
      if (auto* c = counters()) {
        ++c->font_changes;
        fonts_.insert(name.text);
      }
    } else if (k == op_key("Tr")) {
      const auto n = num(1);
      // Values other than whole numbers from 0 to 7 leave the mode as it was.
      if (n && *n == std::floor(*n) && *n >= 0 && *n <= 7) state_.render_mode = static_cast<int>(*n);
    } else if (k == op_key("q")) {
      if (saved_.size() >= kSaveStackLimit) {
        ++q_overflow_;
        scan_.incomplete = true;
      } else {
        saved_.push_back(state_);
        state_.pending.clear();  // the saved state owns the pending list now
      }
    } else if (k == op_key("Q")) {
      if (q_overflow_ > 0) {
        --q_overflow_;
      } else if (saved_.size() > frames_.back().base_depth) {
        // A surplus Q in a form is ignored at base_depth, so it cannot undo the caller's state.
        pop_state();
      }
    } else if (k == op_key("cm")) {
      // The new matrix goes first: it applies inside the coordinate system already in force.
      if (const auto m = nums<6>()) state_.ctm = multiply(*m, state_.ctm);
    } else if (k == op_key("m") || k == op_key("l")) {
      path_op();
      // Judges the previous subpath before its start point is replaced.
      if (k == op_key("m")) end_subpath();
      if (const auto v = nums<2>()) {
        point((*v)[0], (*v)[1]);
        subpath_point((*v)[0], (*v)[1]);
      }
    } else if (k == op_key("c")) {
      path_op();
      subpath_.curved = true;
      // Control points go into the bounds as well. A curve lies within the hull of its points, so
      // the box may be too large but does not cut the curve.
      if (const auto v = nums<6>())
        for (int i = 0; i < 6; i += 2) point((*v)[i], (*v)[i + 1]);
    } else if (k == op_key("v") || k == op_key("y")) {
      subpath_.curved = true;
      if (const auto v = nums<4>())
        for (int i = 0; i < 4; i += 2) point((*v)[i], (*v)[i + 1]);
    } else if (k == op_key("re")) {
      path_op();
      end_subpath();
      if (const auto v = nums<4>()) {
        // Only the path's bounds grow; a rectangle adds no subpath points and does not look like a
        // glyph.
        if (const auto r =
                transform_rect(Box{(*v)[0], (*v)[1], (*v)[0] + (*v)[2], (*v)[1] + (*v)[3]}, state_.ctm))
          extend(path_bbox_, *r);
      }
    } else if (k == op_key("h")) {
      path_op();
      end_subpath();
    } else if (k == op_key("S") || k == op_key("s")) {
      path_op();
      paint_path(false, true);
    } else if (k == op_key("F") || k == op_key("f") || k == op_key("f*")) {
      path_op();
      count_outline();
      paint_path(true, false);
    } else if (k == op_key("B")) {
      path_op();
      count_outline();
      paint_path(true, true);
    } else if (k == op_key("B*") || k == op_key("b") || k == op_key("b*")) {
      count_outline();
      paint_path(true, true);
    } else if (k == op_key("n")) {
      // Paints nothing, yet a clip set by W still takes effect here.
      end_path();
    } else if (k == op_key("sc") || k == op_key("scn")) {
      // False when the last operand is a number, so a plain colour also clears an earlier pattern.
      state_.fill_is_image_pattern = pattern_paint();
    } else if (k == op_key("SC") || k == op_key("SCN")) {
      state_.stroke_is_image_pattern = pattern_paint();
    } else if (k == op_key("g") || k == op_key("rg") || k == op_key("k")) {
      state_.fill_is_image_pattern = false;
    } else if (k == op_key("G") || k == op_key("RG") || k == op_key("K")) {
      state_.stroke_is_image_pattern = false;
    } else if (k == op_key("W") || k == op_key("W*")) {
      clip_pending_ = true;
    } else if (k == op_key("BI")) {
      Frame& f = frames_.back();
      f.lexer.pos = skip_inline_image(f.lexer, [&f](std::string_view name) -> std::optional<std::uint32_t> {
        std::size_t from = 0;
        if (!f.page_level) {
          if (f.own_resources) {
            // The form's own dictionary is asked first; an answer from it does not depend on where
            // the form is drawn, so the form can still be cached.
            if (const auto v = resolve_colour_space(f.resources.front(), name))
              return colour_space_components(*v);
            from = 1;
          }
          // Set even if the outer dictionaries do not know the name either, since another place of
          // drawing might.
          f.inherited_colour_space = true;
        }
        return list_colour_space(f.resources, from, name);
      });
      if (auto* c = counters()) ++c->image_count;
      place_image();
    } else if (k == op_key("Do")) {
      if (!draw_xobjects_ || operands_.empty() || operands_.back().kind != Operand::Name) return;
      draw_xobject(operands_.back().text);
    }
  }

  bool font_known(const std::string& name) const {
    for (const Object& res : frames_.back().resources) {
      const Object fonts = res.get("/Font");
      if (fonts.is_dictionary() && fonts.has(name)) return true;
    }
    return false;
  }

  void end_path() {
    if (clip_pending_) {
      // The clip is kept as a box, so it can be larger than the true shape: 0,0,100,100 with a
      // path of 50,50,150,150 leaves 50,50,100,100.
      const Box old = state_.clip;
      std::optional<Box> next;
      if (path_bbox_) {
        const Box i = intersect(state_.clip, *path_bbox_);
        if (!i.empty()) next = i;
      }
      // A clip without a path, or one that misses the old clip, shrinks to a point.
      state_.clip = next ? *next : Box{old.x0, old.y0, old.x0, old.y0};
      clip_pending_ = false;
    }
    path_bbox_.reset();
    subpath_ = Subpath{};
    path_glyphs_.clear();
    path_outline_ = false;
    path_count_ = 0;
  }

  // Needs a non-empty saved_. The replaced state's pending list is lost here, so its operators
  // leave the count first.
  void pop_state() {
    // Clip-only text still pending at this level stays hidden.
    for (const PendingClipText& p : state_.pending) pending_clip_ops_ -= std::min(pending_clip_ops_, p.ops);
    state_ = std::move(saved_.back());
    saved_.pop_back();
  }

  // Moves from the start of the current line, not from the end of the shown text; without a known
  // matrix it starts from the identity.
  void next_line(double tx, double ty) {
    const Matrix base = text_matrix_set_ ? line_matrix_ : Matrix{1, 0, 0, 1, 0, 0};
    line_matrix_ = multiply(Matrix{1, 0, 0, 1, tx, ty}, base);
    text_matrix_ = line_matrix_;
    text_matrix_set_ = true;
  }

  std::optional<Box> text_op_rect(std::size_t n) const {
    if (!state_.font_size || !text_matrix_set_) return std::nullopt;
    const double sz = std::fabs(*state_.font_size);
    // An estimate without font metrics: each byte is half the font size wide. Ten bytes at size 12
    // make a box 60 wide, from 3 below the baseline to 12 above it.
    return transform_rect(Box{0, -0.25 * sz, static_cast<double>(n) * 0.5 * sz, sz},
                          multiply(text_matrix_, state_.ctm));
  }

  void account_text_op(std::size_t n) {
    ++scan_.executed_text_ops;
    // Mode 3 is invisible for good. Mode 7 just adds to the clip, so it counts as hidden for now
    // and can be taken back by a later paint.
    if (state_.render_mode == 3) {
      ++scan_.hidden_text_ops;
    } else if (state_.render_mode == 7) {
      ++scan_.hidden_text_ops;
      ++clip_text_ops_;
      // An unknown place stays Anywhere; a known place outside the clip becomes Empty and is not
      // revealed later.
      TextRegion region{TextRegion::Anywhere, {}};
      if (const auto r = text_op_rect(n)) {
        const Box v = intersect(*r, state_.clip);
        region = v.empty() ? TextRegion{} : TextRegion{TextRegion::Within, v};
      }
      clip_text_region_.merge(region);
    } else if (pending_clip_ops_ > 0) {
      // Visible text is itself a paint and can show through earlier clip-only text; without a
      // known place it is taken to cover every pending region that is not Empty.
      if (const auto r = text_op_rect(n)) {
        const Box v = intersect(*r, state_.clip);
        if (!v.empty()) reveal_clip_text(v);
      } else {
        reveal_clip_text(std::nullopt);
      }
    }
    if (state_.font_size && text_matrix_set_) {
      // Moves along the text direction by the same half-size estimate. line_matrix_ stays put, so
      // the next line move still starts from the line's beginning.
      const double advance = std::fabs(*state_.font_size) * 0.5 * static_cast<double>(n);
      text_matrix_[4] += advance * text_matrix_[0];
      text_matrix_[5] += advance * text_matrix_[1];
    }
  }

  // Clip-only text takes effect at the end of its text object, so paints within the object do not
  // reveal it.
  void close_text_object() {
    text_matrix_set_ = false;
    if (clip_text_ops_ == 0) return;
    pending_clip_ops_ += clip_text_ops_;
    if (state_.pending.size() >= kPendingClipLimit) {
      // With the list full, the last entry absorbs the new one: the count stays right while its
      // region widens.
      state_.pending.back().ops += clip_text_ops_;
      state_.pending.back().region.merge(clip_text_region_);
    } else {
      state_.pending.push_back({clip_text_region_, clip_text_ops_});
    }
    clip_text_ops_ = 0;
    clip_text_region_ = TextRegion{};
  }

  // Removes the entries that r touches and returns their operator count. No box means a paint at
  // an unknown place, which covers all but Empty regions.
  static std::uint32_t take_covered(std::vector<PendingClipText>& list, const std::optional<Box>& r) {
    std::uint32_t taken = 0;
    std::erase_if(list, [&](const PendingClipText& p) {
      bool covered = false;
      if (!r) {
        covered = p.region.kind != TextRegion::Empty;
      } else if (p.region.kind == TextRegion::Anywhere) {
        covered = true;
      } else if (p.region.kind == TextRegion::Within) {
        const Box& e = p.region.box;
        // Boxes that share just an edge count as touching.
        covered = e.x0 <= r->x1 && r->x0 <= e.x1 && e.y0 <= r->y1 && r->y0 <= e.y1;
      }
      if (covered) taken += p.ops;
      return covered;
    });
    return taken;
  }

  void reveal_clip_text(const std::optional<Box>& r) {
    std::uint32_t revealed = take_covered(state_.pending, r);
    // Outer states are searched too, because q leaves the pending list there while the clip it
    // stands for stays in force.
    for (GState& saved : saved_) revealed += take_covered(saved.pending, r);
    // Held at 0, since the counters are unsigned and would wrap.
    scan_.hidden_text_ops -= std::min(scan_.hidden_text_ops, revealed);
    pending_clip_ops_ -= std::min(pending_clip_ops_, revealed);
  }

  void paint_path(bool fill, bool stroke) {
    if (!state_.clip.empty() && path_bbox_ && pending_clip_ops_ > 0) {
      const Box v = intersect(state_.clip, *path_bbox_);
      // Compared with <= because a horizontal or vertical line has bounds without height or width
      // and still paints.
      if (v.x0 <= v.x1 && v.y0 <= v.y1) reveal_clip_text(v);
    }
    if ((fill && state_.fill_is_image_pattern) || (stroke && state_.stroke_is_image_pattern)) {
      if (path_bbox_) {
        const Box v = intersect(*path_bbox_, state_.clip);
        if (!v.empty()) {
          scan_.image_drawn = scan_.image_shown = true;
          // The area is that of the path's clipped bounds, not of its exact shape.
          scan_.image_area += v.width() * v.height();
          mark_coverage(v);
        }
      }
    }
    // Comes last: the code above needs the path, and a pending clip must not affect this paint.
    end_path();
  }

  std::vector<ObjectId> form_stack() const {
    std::vector<ObjectId> ids;
    for (const Frame& f : frames_)
      if (f.id) ids.push_back(*f.id);
    return ids;
  }

  // Whether the named pattern paint draws images: a tiling pattern whose cell
  // places one. Patterns inside a pattern cell are not examined, so they never nest.
  bool pattern_paint() {
    // Numbers as last operand mean a plain colour. In a scan of a pattern cell examine_patterns_
    // is false, which ends the nesting.
    if (!examine_patterns_ || operands_.empty() || operands_.back().kind != Operand::Name) return false;
    const std::string& name = operands_.back().text;
    const ResourceList& resources = frames_.back().resources;
    if (resources.empty()) return false;
    for (const Object& res : resources) {
      const Object patterns = res.get("/Pattern");
      if (!patterns.is_dictionary() || !patterns.has(name)) continue;
      const Object pattern = patterns.get(name);
      const auto id = pattern.reference();
      if (!id) return false;
      auto key = std::make_pair(*id, form_stack());
      if (const auto it = pattern_verdicts_.find(key); it != pattern_verdicts_.end()) return it->second;
      // Patterns draw on the same allowance as forms; this refusal is not stored as a verdict.
      if (scan_.forms_entered >= kFormsEnteredLimit) {
        scan_.incomplete = true;
        return false;
      }
      ++scan_.forms_entered;
      bool verdict = false;
      if (pattern.is_stream() && pattern.get("/PatternType").is_integer() &&
          pattern.get("/PatternType").integer_value() == 1) {
        std::uint64_t bytes = 0;
        if (auto content = read_form_content(pattern, bytes)) {
          ResourceList list;
          if (const Object own = pattern.get("/Resources"); own.is_dictionary()) list.push_back(own);
          for (const Object& r : resources) list.push_back(r);
          ContentScan child;
          // An empty page is enough for the child, since image_drawn is set before any clipping
          // test.
          child.page_box = Box{0, 0, 0, 0};
          child.form_bytes = scan_.form_bytes;
          ShownBytes shown;
          FontNames names;
          Scanner(child, shown, names, true, false, content_).run(std::move(*content), std::move(list));
          // The child counts its forms from its own start, so they are added; its byte total began
          // at ours and replaces it.
          scan_.forms_entered += child.forms_entered;
          scan_.form_bytes = child.form_bytes;
          scan_.form_bytes_exceeded |= child.form_bytes_exceeded;
          scan_.incomplete |= child.incomplete;
          verdict = child.image_drawn;
        }
      }
      pattern_verdicts_.emplace(std::move(key), verdict);
      return verdict;
    }
    return false;
  }

  // Marks the cells of a 64 by 64 grid whose centres the box covers. On a page 640 wide cells are
  // 10 wide, so 12 to 38 marks columns 1 to 3 with centres 15, 25 and 35. Row 0 is at the lowest
  // y.
  void mark_coverage(const Box& r) {
    const Box& b = scan_.page_box;
    const double cw = b.width() / 64, ch = b.height() / 64;
    if (!(cw > 0) || !(ch > 0)) return;
    const double c0 = std::max(std::ceil((r.x0 - b.x0) / cw - 0.5), 0.0);
    const double c1 = std::min(std::floor((r.x1 - b.x0) / cw - 0.5), 63.0);
    const double r0 = std::max(std::ceil((r.y0 - b.y0) / ch - 0.5), 0.0);
    const double r1 = std::min(std::floor((r.y1 - b.y0) / ch - 0.5), 63.0);
    // A box that lies between two centres marks nothing. The negated test also stops NaN before
    // the casts to int.
    if (!(c0 <= c1) || !(r0 <= r1)) return;
    const auto first = static_cast<int>(c0), last = static_cast<int>(c1);
    // Shifting a 64-bit value by 64 is undefined, so a full row is a case of its own. Columns 1 to
    // 3 give 7 << 1 = 14.
    const std::uint64_t mask = (last - first == 63) ? ~0ull : (((1ull << (last - first + 1)) - 1) << first);
    for (auto row = static_cast<int>(r0); row <= static_cast<int>(r1); ++row) scan_.coverage[row] |= mask;
  }

  void place_image() {
    // Set even when the image falls outside the clip; image_shown below needs a visible part.
    scan_.image_drawn = true;
    // PDF draws an image on the unit square, so the current matrix alone gives its place and size.
    const auto r = transform_rect(Box{0, 0, 1, 1}, state_.ctm);
    if (!r) return;
    const Box v = intersect(*r, state_.clip);
    if (v.empty()) return;
    if (pending_clip_ops_ > 0) reveal_clip_text(v);
    scan_.image_shown = true;
    const Matrix& m = state_.ctm;
    const double det = std::fabs(m[0] * m[3] - m[1] * m[2]);
    const double box_area = v.width() * v.height();
    // The determinant is the true area of a turned image and the clipped box limits it: 100 by 100
    // turned by 45 degrees has a box of 20000 but counts 10000.
    scan_.image_area += std::isnan(box_area) ? det : std::min(det, box_area);
    mark_coverage(v);
  }

  void draw_xobject(const std::string& name) {
    const ResourceList& resources = frames_.back().resources;
    for (const Object& res : resources) {
      const Object xobjects = res.get("/XObject");
      if (!xobjects.is_dictionary() || !xobjects.has(name)) continue;
      const Object value = xobjects.get(name);
      const auto id = value.reference();
      if (!id || !value.is_stream()) return;
      const std::string subtype = value.get("/Subtype").name();
      if (subtype == "/Image") {
        place_image();
      } else if (subtype == "/Form") {
        draw_form(value, *id);
      }
      // The first dictionary that has the name decides. Returning is also needed because draw_form
      // may have grown frames_ and left the resources reference dangling.
      return;
    }
  }

  void draw_form(const Object& form, ObjectId id) {
    // A form that is already open is not entered again, which ends cycles of forms drawing each
    // other.
    for (const Frame& f : frames_)
      if (f.id && *f.id == id) return;
    if (scan_.forms_entered >= kFormsEnteredLimit || saved_.size() >= kSaveStackLimit ||
        frames_.size() >= kFormDepthLimit) {
      scan_.incomplete = true;
      return;
    }
    ++scan_.forms_entered;
    // Matrix and box are worked out on a copy, so the early returns below leave state_ as it was.
    GState entry = state_;
    if (const Object matrix = form.get("/Matrix"); matrix.is_array() && matrix.array_size() >= 6) {
      Matrix m{};
      bool ok = true;
      for (std::size_t i = 0; i < 6 && ok; ++i) {
        const auto n = matrix.array_item(i).number_value();
        ok = n.has_value();
        if (ok) m[i] = *n;
      }
      // A matrix with an entry that is not a number is ignored as a whole.
      if (ok) entry.ctm = multiply(m, entry.ctm);
    }
    if (const auto bbox = number_quad(form.get("/BBox"))) {
      const auto r = transform_rect(Box{(*bbox)[0], (*bbox)[1], (*bbox)[2], (*bbox)[3]}, entry.ctm);
      if (!r) return;
      const Box v = intersect(*r, entry.clip);
      // Nothing of the form can show, so its content is neither read nor charged.
      if (v.empty()) return;
      entry.clip = v;
    }
    std::string content;
    std::uint64_t bytes = 0;
    bool cache = false;
    if (const auto hit = form_cache_.find(id); hit != form_cache_.end()) {
      // A cached form still charges the budget at every draw.
      if (scan_.form_bytes_exceeded || scan_.form_bytes + hit->second.second > kFormByteBudget) {
        scan_.form_bytes_exceeded = true;
        scan_.incomplete = true;
        return;
      }
      scan_.form_bytes += hit->second.second;
      content = hit->second.first;
      bytes = hit->second.second;
    } else {
      auto read = read_form_content(form, bytes);
      if (!read) return;
      content = std::move(*read);
      cache = true;
    }
    Frame f;
    f.content = std::move(content);
    f.bytes = bytes;
    f.cache_on_finish = cache;
    if (const Object res = form.get("/Resources"); res.is_dictionary()) {
      // The form's own dictionary must stay in front, since lookups stop at the first match; the
      // caller's follow as a fallback.
      f.resources.push_back(res);
      f.own_resources = true;
    }
    for (const Object& r : frames_.back().resources) f.resources.push_back(r);
    f.id = id;
    saved_.push_back(state_);
    state_ = entry;
    // Taken after the push, so the caller's state lies below the mark and only finish_frame()
    // removes it.
    f.base_depth = saved_.size();
    frames_.push_back(std::move(f));
    // Growing the stack moves the frames: short contents live inside them.
    for (Frame& fr : frames_) fr.lexer.s = fr.content;
  }

  // The form's content and, in `bytes`, its decoded size: the blanks that
  // end a form read before are not read again.
  std::optional<std::string> read_form_content(const Object& form, std::uint64_t& bytes) {
    if (scan_.form_bytes_exceeded) return std::nullopt;
    // Tested before subtracting, as the unsigned difference would wrap.
    const std::uint64_t left = scan_.form_bytes >= kFormByteBudget ? 0 : kFormByteBudget - scan_.form_bytes;
    const auto id = form.reference();
    std::uint64_t allowance = std::min(left, kFormReadLimit);
    if (content_ != nullptr) allowance = content_->allowance(id, allowance);
    if (const ContentBudget::Blanks* b = content_ != nullptr ? content_->blanks(id) : nullptr) {
      if (b->size > allowance) {
        scan_.form_bytes_exceeded = true;
        scan_.incomplete = true;
        return std::nullopt;
      }
      // The full decoded size is charged although the stream is not decoded this time.
      content_->charge(id, b->size);
      scan_.form_bytes += b->size;
      bytes = b->size;
      return std::string(*ContentBudget::to_read(*b, {}, true));
    }
    object::Decoded d = form.decode(static_cast<std::size_t>(allowance));
    if (d.failure == object::DecodeFailure::LimitExceeded || (d.data && d.data->size() > allowance)) {
      // Once set, this flag stops further form reads in this scan.
      scan_.form_bytes_exceeded = true;
      scan_.incomplete = true;
      return std::nullopt;
    }
    // A stream that fails to decode for another reason is left out without marking the scan
    // incomplete.
    if (!d.data) return std::nullopt;
    if (content_ != nullptr) {
      content_->charge(id, d.data->size());
      content_->note_decoded(id, *d.data);
    }
    scan_.form_bytes += d.data->size();
    bytes = d.data->size();
    return std::move(d.data);
  }

  void finish_frame() {
    Frame& f = frames_.back();
    // Cached once scanned: only then is it known whether the form's inline
    // images needed the enclosing resources.
    if (f.cache_on_finish && f.id && !f.inherited_colour_space &&
        form_cache_bytes_ + f.bytes <= kFormCacheLimit) {
      form_cache_bytes_ += f.bytes;
      // The content can be moved out because the frame is about to go.
      form_cache_.emplace(*f.id, std::pair{std::move(f.content), f.bytes});
    }
    if (!f.page_level) {
      q_overflow_ = 0;
      while (saved_.size() > f.base_depth) pop_state();
      // First the form's leftover q states go, then the one state that draw_form saved, which
      // restores the caller's matrix and clip.
      if (!saved_.empty()) pop_state();
      // An array, path or clip that the form left unfinished must not leak into the caller's
      // content.
      in_array_ = false;
      array_.clear();
      path_bbox_.reset();
      clip_pending_ = false;
      subpath_ = Subpath{};
      path_glyphs_.clear();
      path_outline_ = false;
      path_count_ = 0;
    }
    operands_.clear();
    frames_.pop_back();
  }
};

}  // namespace

std::uint32_t ContentScan::covered_cells() const {
  std::uint32_t n = 0;
  for (const std::uint64_t row : coverage) n += static_cast<std::uint32_t>(std::popcount(row));
  return n;
}

Box page_box(const Object& page) {
  std::optional<std::array<double, 4>> media, crop;
  Object node = page;
  // Boxes are inherited from parent nodes and the nearest one wins, each box on its own. The depth
  // limit ends a chain of parents that loops.
  for (int depth = 0; depth < 64 && node.is_dictionary(); ++depth) {
    if (!media) media = number_quad(node.get("/MediaBox"));
    if (!crop) crop = number_quad(node.get("/CropBox"));
    node = node.get("/Parent");
  }
  // The two corners may be given in any order.
  const auto norm = [](const std::array<double, 4>& q) {
    return Box{std::min(q[0], q[2]), std::min(q[1], q[3]), std::max(q[0], q[2]), std::max(q[1], q[3])};
  };
  const Box letter{0, 0, 612, 792};
  if (media) {
    Box m = norm(*media);
    if (crop) {
      const Box i = intersect(m, norm(*crop));
      // A crop box that misses the media box is ignored.
      if (!i.empty()) m = i;
    }
    return m;
  }
  if (crop) {
    // Without a media box, Letter size stands in for it and bounds the crop box.
    const Box i = intersect(norm(*crop), letter);
    return i.empty() ? letter : i;
  }
  return letter;
}

// The page's own dictionary comes first and its ancestors after it; lookups rely on this order to
// let the nearest definition win.
ResourceList page_resources(const Object& page) {
  ResourceList out;
  Object node = page;
  for (int depth = 0; depth < 64 && node.is_dictionary(); ++depth) {
    if (const Object r = node.get("/Resources"); r.is_dictionary()) out.push_back(r);
    node = node.get("/Parent");
  }
  return out;
}

// None means that a limit was passed; over_budget is set when the document's budget was tighter
// than the page limit. Streams that cannot be decoded are left out.
std::optional<std::string> page_content(const Object& page, std::size_t limit, ContentBudget* budget,
                                        bool* over_budget) {
  const Object contents = page.get("/Contents");
  std::string out;
  std::size_t skipped = 0;  // white space left out, still counted against the limit
  const auto add = [&](const Object& s, bool last) -> bool {
    if (!s.is_stream()) return true;
    const auto id = s.reference();
    // Cannot wrap: each successful step keeps out.size() + skipped within the limit.
    const std::uint64_t left = limit - out.size() - skipped;
    const std::uint64_t allowance = budget != nullptr ? budget->allowance(id, left) : left;
    const ContentBudget::Blanks* b = budget != nullptr ? budget->blanks(id) : nullptr;
    if (const auto head = b != nullptr ? ContentBudget::to_read(*b, out, last) : std::nullopt) {
      if (b->size > allowance) {
        if (allowance < left && over_budget != nullptr) *over_budget = true;
        return false;
      }
      if (b->size + 1 > left) return false;
      budget->charge(id, b->size);
      if (head->empty()) {
        // The left-out blanks and the newline count as if they were present, so the limit does not
        // depend on whether the stream was read before.
        skipped += static_cast<std::size_t>(b->size) + 1;
      } else {
        out += *head;
        out += '\n';
        skipped += static_cast<std::size_t>(b->size) - head->size();
      }
      return true;
    }
    // Another page reading a stream whole again counts it again.
    const bool again = budget != nullptr && budget->read_again(id, page.reference());
    const std::uint64_t cap = again ? budget->allowance_again(left) : allowance;
    object::Decoded d = s.decode(static_cast<std::size_t>(cap));
    if (d.failure == object::DecodeFailure::LimitExceeded) {
      if (cap < left && over_budget != nullptr) *over_budget = true;
      return false;
    }
    if (d.data) {
      if (d.data->size() > left) return false;
      if (budget != nullptr) {
        if (again) budget->charge_again(d.data->size());
        budget->charge(id, d.data->size());
        budget->note_decoded(id, *d.data);
      }
      if (out.empty()) {
        out = std::move(*d.data);
      } else {
        out += *d.data;
      }
      // Keeps the last token of one stream from running into the first of the next.
      out += '\n';
      // The newline counts as well, so a stream that fills the limit exactly fails here.
      if (out.size() + skipped > limit) return false;
    }
    return true;
  };
  if (contents.is_array()) {
    const std::size_t n = std::min<std::size_t>(contents.array_size(), 100'000);
    for (std::size_t i = 0; i < n; ++i)
      if (!add(contents.array_item(i), i + 1 == n)) return std::nullopt;
  } else if (!add(contents, true)) {
    return std::nullopt;
  }
  return out;
}

// Returns false only when the page content cannot be read; reaching a later limit ends the walk
// early with true. Forms wait in a queue until the current content is done, so strings do not
// arrive in drawing order.
bool walk_shown_text(const Object& page, std::size_t budget, const ShownTextVisitor& visit) {
  constexpr std::size_t kOperatorLimit = 1'000'000;
  constexpr std::size_t kFormLimit = 999;
  auto content = page_content(page, budget);
  if (!content) return false;
  std::size_t left = budget > content->size() ? budget - content->size() : 0;
  struct Work {
    std::string content;
    Object form;  // a form still to be read, when content is empty
    ResourceList resources;
    Object font;
  };
  std::deque<Work> work;
  work.push_back({std::move(*content), Object{}, page_resources(page), Object{}});
  std::set<ObjectId> visited;
  while (!work.empty()) {
    Work w = std::move(work.front());
    work.pop_front();
    if (w.form.is_stream()) {
      if (const Object own = w.form.get("/Resources"); own.is_dictionary())
        w.resources.insert(w.resources.begin(), own);
      object::Decoded d = w.form.decode(left);
      if (d.failure == object::DecodeFailure::LimitExceeded || (d.data && d.data->size() > left)) return true;
      if (!d.data) continue;
      left -= d.data->size();
      w.content = std::move(*d.data);
    }
    Lexer lx{w.content, 0};
    std::vector<Operand> operands;
    // The font is the one part of the graphics state followed here, so q and Q save and restore
    // nothing else.
    std::vector<Object> fonts;
    bool in_array = false;
    std::vector<std::string> array;
    std::size_t operators = 0;
    const auto lookup = [&](const char* kind, const std::string& name) -> Object {
      for (const Object& r : w.resources) {
        const Object dict = r.get(kind);
        if (dict.is_dictionary() && dict.has(name)) return dict.get(name);
      }
      return Object{};
    };
    while (true) {
      lx.skip_space();
      if (lx.pos >= lx.s.size()) break;
      const auto c = static_cast<unsigned char>(lx.s[lx.pos]);
      if (c == '(' || (c == '<' && !(lx.pos + 1 < lx.s.size() && lx.s[lx.pos + 1] == '<'))) {
        std::string str = c == '(' ? lx.literal() : lx.hex();
        if (in_array) {
          if (array.size() < kOperandLimit) array.push_back(std::move(str));
        } else {
          operands.push_back(Operand{Operand::String, 0, std::move(str), {}});
        }
      } else if (c == '<' || c == '>' || c == '{' || c == '}' || c == ')') {
        ++lx.pos;
      } else if (c == '[') {
        ++lx.pos;
        in_array = true;
        array.clear();
      } else if (c == ']') {
        ++lx.pos;
        // Strings stay separate so that the visitor gets each one on its own.
        if (in_array) operands.push_back(Operand{Operand::Array, 0, {}, std::move(array)});
        in_array = false;
        array.clear();
      } else if (c == '/') {
        ++lx.pos;
        const std::string_view n = lx.regular();
        if (!in_array) operands.push_back(Operand{Operand::Name, 0, "/" + std::string(n), {}});
      } else {
        const std::string_view t = lx.regular();
        if (t.empty()) {
          ++lx.pos;
          continue;
        }
        if (in_array) continue;
        if ((c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) && parse_number(t)) {
          // Stored without its value; numbers matter here just for their place among the operands.
          operands.push_back(Operand{Operand::Number, 0, {}, {}});
          continue;
        }
        // Counted afresh for each content, the page's and each form's.
        if (++operators > kOperatorLimit) return true;
        if (t == "q") {
          if (fonts.size() < kSaveStackLimit) fonts.push_back(w.font);
        } else if (t == "Q") {
          if (!fonts.empty()) {
            w.font = fonts.back();
            fonts.pop_back();
          }
        } else if (t == "Tf") {
          // Cleared first, so with an unknown name the following strings are skipped instead of
          // going to the previous font.
          w.font = Object{};
          if (operands.size() >= 2 && operands[operands.size() - 2].kind == Operand::Name)
            w.font = lookup("/Font", operands[operands.size() - 2].text);
        } else if (t == "Tj" || t == "'" || t == "\"") {
          if (!operands.empty() && operands.back().kind == Operand::String && !w.font.is_null())
            visit(w.font, operands.back().text);
        } else if (t == "TJ") {
          if (!operands.empty() && operands.back().kind == Operand::Array && !w.font.is_null()) {
            for (const std::string& part : operands.back().parts) visit(w.font, part);
          }
        } else if (t == "Do") {
          if (visited.size() <= kFormLimit && !operands.empty() && operands.back().kind == Operand::Name) {
            const Object x = lookup("/XObject", operands.back().text);
            const auto id = x.reference();
            // The insertion comes last in the test, so only real forms are recorded, and each is
            // walked once however often it is drawn.
            if (id && x.is_stream() && x.get("/Subtype").name() == "/Form" && visited.insert(*id).second)
              work.push_back({std::string{}, x, w.resources, w.font});
          }
        } else if (t == "BI") {
          lx.pos = skip_inline_image(
              lx, [&w](std::string_view name) { return list_colour_space(w.resources, 0, name); });
        }
        operands.clear();
      }
      if (operands.size() > kOperandLimit) operands.clear();
    }
  }
  return true;
}

// Counts glyph boxes that stand in rows like text: at least five on a baseline with at least three
// different widths. Rows of equal boxes, such as grid cells, add nothing.
std::uint32_t glyphs_in_rows(std::span<const Box> glyphs) {
  constexpr double kGlyphSizeLimit = 72;
  constexpr std::size_t kRowGlyphs = 5, kRowWidths = 3;
  struct Row {
    std::uint32_t count = 0;
    std::set<std::int64_t> widths;
  };
  std::map<std::int64_t, Row> rows;  // by baseline, in half points
  for (const Box& g : glyphs) {
    const double w = g.width(), h = g.height();
    // Written as a negated test so that NaN sizes are rejected too.
    if (!(w >= 0.2 && w <= kGlyphSizeLimit && h >= 1 && h <= kGlyphSizeLimit)) continue;
    if (!(std::abs(g.y0) < 1e7)) continue;
    // Half-point steps gather small shifts: 100.1 and 100.2 both give 200, while 100.3 gives 201.
    Row& row = rows[static_cast<std::int64_t>(std::lround(g.y0 * 2))];
    ++row.count;
    // Widths are compared in quarter points, so 5.0 and 5.1 are the same; three are enough to
    // decide, and no more are stored.
    if (row.widths.size() < kRowWidths) row.widths.insert(std::lround(w * 4));
  }
  std::uint32_t total = 0;
  for (const auto& [y, row] : rows)
    if (row.count >= kRowGlyphs && row.widths.size() >= kRowWidths) total += row.count;
  return total;
}

ContentScan scan_page_content(const object::Document&, const Object& page, ShownBytes& shown,
                              FontNames& font_names, ContentBudget& budget) {
  ContentScan scan;
  scan.page_box = page_box(page);
  bool over_budget = false;
  auto content = page_content(page, kPageContentLimit, &budget, &over_budget);
  if (!content) {
    scan.incomplete = true;
    // Tells the two causes apart: the page's own size limit, or what the document had left.
    scan.content_over_limit = !over_budget;
    scan.content_over_document = over_budget;
    return scan;
  }
  Scanner scanner(scan, shown, font_names, true, true, &budget);
  scanner.run(std::move(*content), page_resources(page));
  return scan;
}

ContentScan scan_page_content(const object::Document& document, const Object& page, ShownBytes& shown,
                              FontNames& font_names) {
  // A fresh budget, so nothing read for other pages counts here.
  ContentBudget budget;
  return scan_page_content(document, page, shown, font_names, budget);
}

ScanCounters scan_resource_form(std::string_view content, ShownBytes& shown, FontNames& font_names,
                                const ResourceList& resources) {
  ContentScan scan;
  // A form scanned on its own has no page, so clip and coverage mean nothing here. It runs at page
  // level, which is why its counters are filled, and with XObject drawing off.
  scan.page_box = Box{0, 0, 0, 0};
  Scanner scanner(scan, shown, font_names, false);
  scanner.run(std::string(content), resources);
  return scan.counters;
}

}  // namespace pagesift::detector
