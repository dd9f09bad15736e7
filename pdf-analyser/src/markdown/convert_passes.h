#pragma once

// Passes of the line-to-Markdown writer that decide on their own inputs.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "markdown/internal.h"

namespace pagesift::markdown {

// What a line's lead size alone says about it being a heading: `decided`
// where the size is clearly above the body's (its level, if any, in
// `level`); otherwise the body-size tests decide.
struct SizeDecision {
  bool decided = false;
  std::optional<unsigned> level;
};
SizeDecision heading_by_size(float size, float body, const std::vector<float>& heading_sizes,
                             bool mostly_bold);

// Section numbers of headings in the body's size and the levels they give.
struct SectionDepths {
  std::size_t min_body_depth = 6;    // shallowest number among the bold body-size lines
  std::optional<long> depth_offset;  // level minus depth of the larger numbered headings
};
SectionDepths section_depths(const std::vector<TextLine>& lines, const std::vector<std::string>& plains,
                             const std::vector<float>& heading_sizes, float body);

// Where running text starts and ends on each page and over the whole
// document, and which lines are the tags of tagged paragraphs.
struct TextEdges {
  std::map<std::uint32_t, std::vector<float>> text_starts;                // sorted left edges per page
  std::map<std::uint32_t, std::vector<std::pair<float, float>>> running;  // left and right edges per page
  std::vector<float> doc_starts;                                          // all left edges, sorted
  std::vector<bool> tag_lines;
};
TextEdges text_edges(const std::vector<TextLine>& lines, const std::vector<std::string>& plains, float body,
                     float paragraph_gap);

// Whether each line runs on to its measure: the page's, as far from the
// page's right edge as the page's text starts from its left, or its
// column's, where the lines set at the column's left edge in its size end.
// Only two lines that end there show a column's measure: a line alone,
// lines of lengths that no two share (labels, an address) or a column of a
// few characters (labels of one length) shows none.
using PageSpans = std::map<std::uint32_t, std::pair<float, float>>;  // left and right edge by page
std::vector<bool> lines_at_measure(const std::vector<TextLine>& lines, const PageSpans* page_spans);

// The right edge each line may run to: its page's measure as for
// lines_at_measure, or the page's furthest line end where that stands
// further out; on `column_pages`, a line of the left column runs to where
// that column's lines end.
std::vector<float> line_measures(const std::vector<TextLine>& lines, const PageSpans* page_spans,
                                 const std::set<std::uint32_t>& column_pages);

// Whether the code line `next` is the rest of the code line `prev` that the
// print wrapped at the block's width (`measure`, the right edge of the text
// on prev's page; `code_x0` the block's left edge), and if so what joins
// them: a space, or nothing after a hyphen or slash inside a word. In a
// block whose wraps `hanging`, the rest stands at a hanging indent instead
// of the block's edge.
std::optional<std::string> wrapped_code_seam(const TextLine& prev, const std::string& prev_text,
                                             const TextLine& next, const std::string& next_text,
                                             float code_x0, float measure, bool hanging);

// Code lines whose last run ends in a space, painted within it or as a run
// of its own on its baseline, and the pages whose long code lines show
// such spaces while their short ones (three or more) nearly never do but
// before a word too long to have fitted after them;
// `column_edges` (each line's column's left edge) keeps a column's reach
// to itself.
struct PaintedEnds {
  std::vector<bool> at_end;
  std::set<std::uint32_t> pages;
  std::vector<float> reach;  // how far the code of the line's column reaches, on those pages
  // Whether one of those pages wrapped a line at a space before a word it
  // could have broken after a slash inside: the print keeps such words whole.
  bool slashes_kept = false;
};
PaintedEnds painted_line_ends(const std::vector<TextLine>& lines, const std::vector<Rect>* spaces,
                              const std::vector<float>* column_edges = nullptr);

// On a page whose code lines show the space a print paints where it wraps
// a line, whether `next` is the rest of `prev` and what joins them: `prev`
// ends in such a space (`prev_painted`), or in a hyphen break, and the next
// word would not have fitted on it, as far as the block's lines run
// (`reach`); the rest stands at the block's edge or, where the block shows
// no hang (`hang_x` NaN), a step of a part of a cell. At a known hang a
// rest that the fit and hang tests joined (`fitted`) stays joined, with a space only where
// one was painted. Any other line ended in its source, but for a line
// that runs as far as the block's lines do: its space may have hung past
// the box, so `fitted` stands. Without `slash_breaks` a line ending in a
// slash is no break inside a word.
std::optional<std::string> painted_wrap_seam(const TextLine& prev, const std::string& prev_text,
                                             bool prev_painted, const TextLine& next,
                                             const std::string& next_text, float code_x0, float hang_x,
                                             float reach, const std::optional<std::string>& fitted,
                                             bool slash_breaks = true);

// For each line, whether it opens a paragraph that the paragraph gap
// misses: it stands within that gap but further below the line before than
// the document's line pitch (its lower quartile of drops), the line before
// ends a sentence, and this line opens in bold where the one before ends
// in another weight, both at the column's starting side (the left, or the
// right for lines read from the right).
std::vector<bool> bold_openings_after_sentences(const std::vector<TextLine>& lines,
                                                const std::vector<std::string>& plains, float body,
                                                float paragraph_gap);

// Whether `next` opens with the same six bytes as the last line of the
// code buffer `buffer`: a statement repeated, not the rest of a wrap; with
// `marks`, or with the same word of punctuation alone.
bool repeats_line_start(std::string_view buffer, std::string_view next, bool marks = true);

// Whether `line` opens at `hang_x`, a block's hanging indent, off the cell
// grid of the block's edge `code_x0`: a rest the print wrapped, as no run
// of spaces sets a line there.
bool at_hanging_indent(const TextLine& line, float hang_x, float code_x0);

// Whether `next` stands at `hang_x`, the hanging indent of its run of code
// lines (see hanging_code_runs), so is the rest of `prev`, which runs no
// further than `measure` (next's), and if so what joins them as for
// wrapped_code_seam.
std::optional<std::string> hanging_rest_seam(const TextLine& prev, const std::string& prev_text,
                                             const TextLine& next, const std::string& next_text, float hang_x,
                                             float measure);

// For each line, where the wrapped lines of its run of code lines go on
// when they go on at a hanging indent (the style sets the rest of a long
// line in by part of a cell, which no run of spaces does), or NaN; in such
// a run a line at the block's edge starts a line of its own.
std::vector<float> hanging_code_runs(const std::vector<TextLine>& lines,
                                     const std::vector<std::string>& plains,
                                     const std::vector<float>& measures);

// Pages whose running text reads from the right: most of their lines of
// prose (four words or more, in no code face) are right-to-left.
std::set<std::uint32_t> rtl_prose_pages(const std::vector<TextLine>& lines,
                                        const std::vector<std::string>& plains);

// For each line, its text in reading order when it is a code line of one
// of `pages` drawn in visual order (see the definition), else ""; and
// whether it is a code line of a block the print cut at its right edge.
// `visual` gives a line's text as drawn, left to right.
struct RtlCode {
  std::vector<std::string> text;
  std::vector<bool> cut;
};
RtlCode rtl_code_readings(const std::vector<TextLine>& lines, const std::vector<std::string>& plains,
                          const std::set<std::uint32_t>& pages,
                          const std::function<std::string(std::size_t)>& visual);

// Whether the code block that opens at lines[first] is set flush right, as
// a right-to-left page sets it: its lines' right ends fall in fewer places
// than their left ends (a step in from the right is an indent there).
// The block's right edge if so.
std::optional<float> block_set_from_right(const std::vector<TextLine>& lines, std::size_t first);

// Whether the code block whose last line is lines[last_code] goes on at
// lines[next], the first line of the next page: the block ran to the foot
// of its page and the page opens with a line in the block's face, at its
// left edge or set in under it.
bool code_runs_over_page(const std::vector<TextLine>& lines, std::size_t last_code, std::size_t next,
                         float code_x0);

// A wrapped line of an open sentence that starts with a number ("4.8
// million a year earlier") goes on with the sentence when the line before
// it reached the right margin. `written` is the Markdown so far, `gap` the
// drop from the line before, `paragraph_gap` the drop that opens a paragraph.
bool continues_sentence(const std::vector<TextLine>& lines, std::size_t li, std::string_view plain, float x,
                        float gap, std::string_view written, float body, float paragraph_gap);

// Postal address blocks, each its lines from the top down: a few short
// lines one under another in one size and at one left edge, a street or box
// line among them with a postcode line under it that ends the block or
// stands over its country ("Postbus 14" over "4870 AA ETTEN-LEUR"), or a
// line opening with the postal mark; set apart from the body, with no
// running text over it or just under it at its edge. An address, in
// whatever size it is set, is text, never headings.
std::vector<std::vector<std::size_t>> postal_address_blocks(const std::vector<TextLine>& lines,
                                                            const std::vector<std::string>& plains);

// The name of the first postcode shape a line has ("digits before the
// town" for "4870 AA ETTEN-LEUR"), empty when it has none.
std::string_view postcode_shape(std::string_view line);

// The lines with each address block read together where the page's order
// puts the lines of a column beside it between them (a form whose two
// columns keep baselines of their own): the block at its first line, the
// lines it held apart after it. Whether any line moved.
bool gather_address_blocks(std::vector<TextLine>& lines, const std::vector<std::string>& plains);

}  // namespace pagesift::markdown
