#include <gtest/gtest.h>

#include "markdown/convert_passes.h"
#include "support/layout_items.h"

namespace pagesift::markdown {
namespace {

// Body 10 pt; with heading sizes the size matches one of them or, well
// above the body's, takes the level after them.
TEST(HeadingBySize, DecidesOnlyWhereTheSizeStandsOutOfTheBody) {
  struct Case {
    const char* name;
    float size;
    std::vector<float> heading_sizes;
    bool mostly_bold;
    bool decided;
    std::optional<unsigned> level;
  };
  const std::vector<float> two = {18.0f, 14.0f};
  const Case cases[] = {
      {"the largest heading size", 18.0f, two, false, true, 1u},
      {"the second heading size", 14.2f, two, false, true, 2u},
      {"well above the body, no size of the list", 16.0f, two, false, true, 3u},
      {"above the body, no size of the list", 13.0f, two, false, true, std::nullopt},
      {"a little above the body, bold, listed", 11.0f, {11.0f}, true, true, 1u},
      {"a little above the body, bold, not listed", 11.0f, two, true, true, std::nullopt},
      {"a little above the body, not bold", 11.0f, {11.0f}, false, false, std::nullopt},
      {"the body's size", 10.0f, two, true, false, std::nullopt},
      {"no heading sizes, twice the body", 20.0f, {}, false, true, 1u},
      {"no heading sizes, one and a half", 15.0f, {}, false, true, 2u},
      {"no heading sizes, a quarter more", 12.6f, {}, false, true, 3u},
      {"no heading sizes, a fifth more", 12.2f, {}, false, true, 4u},
      {"no heading sizes, a little above the body", 11.0f, {}, true, false, std::nullopt},
  };
  for (const auto& c : cases) {
    const SizeDecision d = heading_by_size(c.size, 10.0f, c.heading_sizes, c.mostly_bold);
    EXPECT_EQ(d.decided, c.decided) << c.name;
    EXPECT_EQ(d.level, c.level) << c.name;
  }
}

TextLine text_line(const std::string& text, float x, float y, float right) {
  TextLine l;
  l.items.push_back(testing::item(text, x, y, 1, 10.0f, right - x));
  l.y = y;
  l.page = 1;
  return l;
}

// Body 10 pt, paragraph gap 20: the line before ends "the rate rose to",
// the line under test starts with a number or a mark.
TEST(ContinuesSentence, AWrappedNumberGoesOnAndAnItemAfterAParagraphDoesNot) {
  struct Case {
    const char* name;
    float before_right;
    std::string line;
    float x, gap;
    std::string written;
    bool first_on_page;
    bool continues;
  };
  const Case cases[] = {
      {"a number wrapped from a full line", 500, "4.8 million a year earlier", 72, 12, "the rate rose to",
       false, true},
      {"the line before stops short of the margin", 300, "4.8 million a year earlier", 72, 12,
       "the rate rose to", false, false},
      {"the sentence before is finished", 500, "4.8 million a year earlier", 72, 12, "the rate rose.", false,
       false},
      {"a number set in, well below: an item", 500, "2. The second point", 90, 16, "the rate rose to", false,
       false},
      {"a number set in at the line pitch", 500, "2. The second point", 90, 12, "the rate rose to", false,
       true},
      {"a box to tick set in, well below", 500, "\u25A1 yes", 90, 16, "the rate rose to", false, true},
      {"a gap wider than a paragraph's", 500, "4.8 million a year earlier", 72, 25, "the rate rose to", false,
       false},
      {"the first line", 500, "4.8 million a year earlier", 72, 12, "the rate rose to", true, false},
  };
  for (const auto& c : cases) {
    std::vector<TextLine> lines;
    if (!c.first_on_page) lines.push_back(text_line("the rate rose to", 72, 700, c.before_right));
    lines.push_back(text_line(c.line, c.x, 700 - c.gap, 300));
    lines.push_back(text_line("and the rest of the paragraph runs on to the margin", 72, 688 - c.gap, 500));
    const std::size_t li = c.first_on_page ? 0 : 1;
    EXPECT_EQ(continues_sentence(lines, li, c.line, c.x, c.gap, c.written, 10.0f, 20.0f), c.continues)
        << c.name;
  }
}

// Short lines at one edge and size, 12 pt apart: the block is an address
// only with a street or box line over a postcode line.
TEST(PostalAddress, AStreetOrBoxOverAPostcode) {
  struct Case {
    const char* name;
    std::vector<std::string> block;
    bool address;
  };
  const Case cases[] = {
      {"a Dutch box", {"Supertape B.V.", "Postbus 14", "4870 AA ETTEN-LEUR"}, true},
      {"a country prefix", {"Lenze B.V.", "Ploegweg 15", "NL-5232 BR 's-Hertogenbosch"}, true},
      {"a German street", {"Hafenamt", "Kaistraße 4a", "D-24103 Kiel"}, true},
      {"a British street", {"Dock Pumps Ltd", "9 Pier Road", "Aberdeen AB11 5PL"}, true},
      {"a split postcode", {"Kowalski Marine", "14 Quay Street", "Gdynia 81-301"}, true},
      {"a post office box", {"Port Office", "P.O. Box 12", "Springfield IL 62704"}, true},
      {"a postcode over the street", {"Port Office", "4870 AA ETTEN-LEUR", "Postbus 14"}, false},
      {"a title over a year", {"Annual Report", "Chapter 2", "Report 2024"}, false},
      {"a number inside a line", {"Annual Report", "Chapter 2", "Results 2024 Harbour"}, false},
      {"no postcode", {"Supertape B.V.", "Postbus 14", "Etten-Leur"}, false},
      {"one line", {"Postbus 14 4870 AA ETTEN-LEUR"}, false},
      {"footnotes of estimates", {"2021 estimate", "2020 estimate", "2020 estimate"}, false},
      {"a Polish town", {"Stocznia", "ul. Portowa 7", "81-301 Łódź"}, true},
      {"a Canadian code", {"Parliament of Canada", "111 Wellington Street", "Ottawa ON K1P 1L4"}, true},
      {"a Swedish code", {"Riksdagen", "Riksgatan 1", "111 43 Stockholm"}, true},
      {"an Irish code", {"Harbour Office", "1 Grand Canal Square", "D02 XY45"}, true},
      {"a country under the code",
       {"Supertape B.V.", "Postbus 14", "4870 AA ETTEN-LEUR", "Netherlands"},
       true},
      {"a Japanese address", {"株式会社極洋", "〒107-0052", "東京都港区赤坂三丁目3番5号"}, true},
      {"the town in lower case", {"Supertape B.V.", "Postbus 14", "4870 aa etten-leur"}, false},
      // Labels and times over more of the same are a list, no address.
      {"a programme", {"Session 2", "1100 Coffee Break", "1130 Harbour Works", "1230 Lunch"}, false},
      {"a table's rows", {"Table 4", "Revenue 12500", "Costs 9800", "Profit 2700"}, false},
  };
  for (const auto& c : cases) {
    std::vector<TextLine> lines;
    std::vector<std::string> plains;
    for (std::size_t k = 0; k < c.block.size(); ++k) {
      const float y = 667.0f - 12.0f * static_cast<float>(k);
      lines.push_back(text_line(c.block[k], 56, y, 200));
      lines.back().items.back().font_size = 12.0f;
      plains.push_back(c.block[k]);
    }
    // A column beside it on baselines of its own, read in between.
    lines.push_back(text_line("Please quote when asking", 307, 663, 400));
    plains.push_back("Please quote when asking");
    const auto found = postal_address_blocks(lines, plains);
    ASSERT_EQ(found.size(), c.address ? 1u : 0u) << c.name;
    if (c.address) {
      std::vector<std::size_t> all(c.block.size());
      for (std::size_t k = 0; k < all.size(); ++k) all[k] = k;
      EXPECT_EQ(found[0], all) << c.name;
    }
  }
}

// Each postcode shape, by a line that has it, and lines that have none.
TEST(PostalAddress, PostcodeShapes) {
  const std::pair<const char*, const char*> cases[] = {
      {"4870 AA ETTEN-LEUR", "digits before the town"},
      {"D-80331 München", "digits before the town"},
      {"Springfield, IL 62704", "digits after the town"},
      {"Gdynia 81-301", "digits after the town"},
      {"81-301 Łódź", "a dashed code before the town"},
      {"111 43 Stockholm", "a code in two groups of digits"},
      {"Edinburgh EH6 7DB", "outward and inward codes"},
      {"Ottawa ON K1P 1L4", "letters and digits in turn"},
      {"D02 XY45", "a routing key and a unique code"},
      {"〒100-0001 東京都千代田区千代田1-1", "the postal mark"},
      {"Report 2024", ""},
      {"2020 estimate", ""},
      {"1100 coffee break", ""},
      {"Table 4", ""},
      {"100-0001", ""},
  };
  for (const auto& [line, shape] : cases) EXPECT_EQ(postcode_shape(line), shape) << line;
}

// Where a block of address-like lines stands on its page: set apart above
// the body or beside it, it is an address; with running text over it, or
// just under it at its edge, it is the body's (a heading over its subtitle,
// a heading over figures). Lines more than the pitch apart are no block.
TEST(PostalAddress, SetApartFromTheBody) {
  const std::string body =
      "The company grew steadily over the year, opening two new offices in every region.";
  struct Case {
    const char* name;
    std::vector<std::string> block;
    float pitch;
    bool text_over, text_under, text_beside;
    float under_gap;  // type sizes from the block's last line to the text under it
    bool address;
  };
  const Case cases[] = {
      {"alone on its page",
       {"Supertape B.V.", "Postbus 14", "4870 AA ETTEN-LEUR"},
       12,
       false,
       false,
       false,
       0,
       true},
      {"above the body, well apart",
       {"Supertape B.V.", "Postbus 14", "4870 AA ETTEN-LEUR"},
       12,
       false,
       true,
       false,
       4,
       true},
      {"beside the body",
       {"Supertape B.V.", "Postbus 14", "4870 AA ETTEN-LEUR"},
       12,
       false,
       false,
       true,
       0,
       true},
      {"body over it",
       {"Supertape B.V.", "Postbus 14", "4870 AA ETTEN-LEUR"},
       12,
       true,
       false,
       false,
       0,
       false},
      {"body just under it",
       {"Supertape B.V.", "Postbus 14", "4870 AA ETTEN-LEUR"},
       12,
       false,
       true,
       false,
       2.5f,
       false},
      {"a heading over its subtitle",
       {"Chapter 3", "1848 Revolutions Across Europe"},
       12,
       false,
       true,
       false,
       1.5f,
       false},
      {"a heading over figures",
       {"Key figures", "Offices 12", "Employees 4500"},
       12,
       true,
       true,
       false,
       2,
       false},
      {"lines at 1.7 sizes",
       {"Supertape B.V.", "Postbus 14", "4870 AA ETTEN-LEUR"},
       20.4f,
       false,
       false,
       false,
       0,
       true},
      {"lines at 1.9 sizes",
       {"Supertape B.V.", "Postbus 14", "4870 AA ETTEN-LEUR"},
       22.8f,
       false,
       false,
       false,
       0,
       false},
  };
  for (const auto& c : cases) {
    std::vector<TextLine> lines;
    std::vector<std::string> plains;
    const auto add = [&](const std::string& t, float x, float y, float right) {
      lines.push_back(text_line(t, x, y, right));
      lines.back().items.back().font_size = 12.0f;
      plains.push_back(t);
    };
    if (c.text_over) add(body, 56, 700, 540);
    float y = 667.0f;
    for (const auto& l : c.block) {
      add(l, 56, y, 200);
      if (c.text_beside) add(body, 260, y, 540);
      y -= c.pitch;
    }
    if (c.text_under) add(body, 56, y + c.pitch - c.under_gap * 12.0f, 540);
    const auto found = postal_address_blocks(lines, plains);
    EXPECT_EQ(found.size(), c.address ? 1u : 0u) << c.name;
  }
}

// Read in the page's order, the address's lines alternate with the column
// beside it; gathered, the address reads as one block and the column after it.
TEST(PostalAddress, GatheredFromBetweenTheLinesBesideIt) {
  const std::pair<const char*, float> order[] = {{"Supertape B.V.", 56},
                                                 {"Please quote when asking", 307},
                                                 {"Postbus 14", 56},
                                                 {"Customer no. 2056981", 307},
                                                 {"4870 AA ETTEN-LEUR", 56}};
  const float ys[] = {667, 663, 655, 649, 643};
  std::vector<TextLine> lines;
  std::vector<std::string> plains;
  for (std::size_t k = 0; k < 5; ++k) {
    lines.push_back(text_line(order[k].first, order[k].second, ys[k], order[k].second + 120));
    if (order[k].second < 100) lines.back().items.back().font_size = 12.0f;
    plains.push_back(order[k].first);
  }
  ASSERT_TRUE(gather_address_blocks(lines, plains));
  std::vector<std::string> texts;
  for (const auto& l : lines) texts.push_back(l.items.front().text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Supertape B.V.", "Postbus 14", "4870 AA ETTEN-LEUR",
                                             "Please quote when asking", "Customer no. 2056981"}));
  // Read together already: nothing moves.
  std::vector<std::string> gathered;
  for (const auto& l : lines) gathered.push_back(l.items.front().text);
  EXPECT_FALSE(gather_address_blocks(lines, gathered));
}

// Lines of 10 pt set from x 10 (the page's text edge), each given by its
// right edge; a line runs on to the measure when it ends at most two sizes
// short of it. A column shows its measure by two lines, from its left edge,
// ending within half a size of each other, at least eight sizes from its
// edge (an ideographic stop may hang a size past it); a page shows its own
// as far from its right edge as its text starts from the left, reached by a
// line that spans half of it.
TEST(LinesAtMeasure, EachSideOfTheLimits) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, float>> lines;  // text, right edge
    std::vector<bool> at;
    std::optional<std::pair<float, float>> page;  // the page's left and right edge
  };
  const Case cases[] = {
      {"two sizes short of a column's measure",
       {{"full", 210}, {"full", 208}, {"short", 191}, {"shorter", 189}},
       {true, true, true, false},
       std::nullopt},
      {"no two lines end together",
       {{"full", 210}, {"less", 204}, {"short", 191}},
       {false, false, false},
       std::nullopt},
      {"a column of labels",
       {{"label", 89}, {"label", 89}, {"label", 84}},
       {false, false, false},
       std::nullopt},
      {"a column just wide enough",
       {{"label", 91}, {"label", 91}, {"label", 84}},
       {true, true, true},
       std::nullopt},
      {"a stop hanging past the measure",
       {{"full\u3002", 220}, {"full", 210}, {"short", 189}},
       {true, true, false},
       std::nullopt},
      // A float beside the text: lines flush at its edge, the text going on
      // at the full measure over or under them, end at their block's measure.
      {"lines beside a float",
       {{"full", 300},
        {"full", 300},
        {"beside", 180},
        {"beside", 180},
        {"beside", 180},
        {"full", 300},
        {"end", 150}},
       {true, true, true, true, true, true, false},
       std::nullopt},
      {"lines beside a float at the foot of the text",
       {{"full", 300}, {"full", 300}, {"beside", 180}, {"beside", 180}},
       {true, true, true, true},
       std::nullopt},
      {"one short line: a paragraph's end",
       {{"full", 300}, {"full", 300}, {"end", 180}, {"full", 300}, {"full", 300}},
       {true, true, false, true, true},
       std::nullopt},
      {"short lines not flush",
       {{"full", 300}, {"full", 300}, {"short", 180}, {"shorter", 170}, {"full", 300}},
       {true, true, false, false, true},
       std::nullopt},
      {"labels of one length under the text",
       {{"full", 300}, {"full", 300}, {"label", 60}, {"label", 60}, {"label", 60}},
       {true, true, false, false, false},
       std::nullopt},
      {"the page's measure, reached by a line of its own",
       {{"wide", 272}, {"narrow", 268 - 30}, {"set right", -290}},
       {true, false, false},
       std::pair{0.0f, 300.0f}},
  };
  for (const auto& c : cases) {
    std::vector<TextLine> lines;
    float y = 700;
    // A negative right edge: the line is set right, from x 200.
    for (const auto& [text, right] : c.lines) {
      lines.push_back(right < 0 ? text_line(text, 200, y, -right) : text_line(text, 10, y, right));
      y -= 14;
    }
    PageSpans spans;
    if (c.page) spans[1] = *c.page;
    EXPECT_EQ(lines_at_measure(lines, c.page ? &spans : nullptr), c.at) << c.name;
  }
}

}  // namespace

// A monospace line of 6-point cells: each string is one item, `x` its left.
TextLine mono_line(std::vector<std::pair<std::string, float>> runs, float y, std::uint32_t page = 1) {
  TextLine l;
  for (auto& [t, x] : runs) {
    TextItem it;
    it.width = 6.0f * static_cast<float>(t.size());
    it.text = std::move(t);
    it.x = x;
    it.y = y;
    it.font = "DejaVuSansMono";
    it.font_size = 10;
    it.page = page;
    l.items.push_back(std::move(it));
  }
  l.y = y;
  l.page = page;
  return l;
}

TextLine line_of(const std::string& text, float x, float y, std::uint32_t page = 1) {
  TextLine l;
  l.items.push_back(testing::item(text, x, y, page, 10.0f, 5.0f * static_cast<float>(text.size())));
  l.y = y;
  l.page = page;
  return l;
}

// A box from 60 to 540 (80 cells): where the next line's first word would
// not fit after a full line, the print wrapped it; anything else is a line
// of its own.
TEST(WrappedCodeLines, JoinOnlyWhereTheLineBeforeFilledTheBox) {
  const std::string full(76, 'a');  // ends at 516: four cells left
  struct Case {
    const char* name;
    TextLine prev, next;
    bool hanging;
    std::optional<std::string> seam;
  };
  const Case cases[] = {
      {"the next word does not fit", mono_line({{full, 60}}, 700), mono_line({{"tools --all", 60}}, 688),
       false, " "},
      {"broken after a hyphen inside a word", mono_line({{std::string(75, 'a') + "-", 60}}, 700),
       mono_line({{"utils", 60}}, 688), false, ""},
      {"the next word fits", mono_line({{full, 60}}, 700), mono_line({{"ls", 60}}, 688), false, std::nullopt},
      {"a short line", mono_line({{"make all", 60}}, 700),
       mono_line({{"make-install-everything-now", 60}}, 688), false, std::nullopt},
      {"the next line indented by spaces", mono_line({{full, 60}}, 700),
       mono_line({{"tools --all", 84}}, 688), false, std::nullopt},
      {"at a hanging indent", mono_line({{full, 60}}, 700), mono_line({{"tools --all", 110}}, 688), true,
       " "},
      {"at the edge in a block whose wraps hang", mono_line({{full, 60}}, 700),
       mono_line({{"tools", 60}}, 688), true, std::nullopt},
      {"a listing whose comments stand in a column",
       mono_line({{"data = pix.samples", 60}, {"# data = bytearray of raw pixel data (RGBA)", 264}}, 700),
       mono_line({{"bitmap = wx.BitmapFromBufferRGBA(irect.width,", 60}}, 688), false, std::nullopt},
      {"rows of a table in monospace cells",
       mono_line({{"name", 60}, {std::string(30, 'b'), 180}, {std::string(30, 'c'), 360}}, 700),
       mono_line({{"longer-name", 60}, {"b", 180}, {"c", 360}}, 688), false, std::nullopt},
  };
  for (const auto& c : cases) {
    std::string prev, next;
    for (const auto& it : c.prev.items) prev += (prev.empty() ? "" : " ") + it.text;
    for (const auto& it : c.next.items) next += (next.empty() ? "" : " ") + it.text;
    EXPECT_EQ(wrapped_code_seam(c.prev, prev, c.next, next, 60, 540, c.hanging), c.seam) << c.name;
  }
  // A full line that closes a bracket, ends a statement or escapes its end
  // ends its source line; one that opens a bracket or ends on a comma wraps.
  const auto seam_after = [](const std::string& prev, const std::string& next) {
    return wrapped_code_seam(mono_line({{prev, 60}}, 700), prev, mono_line({{next, 60}}, 688), next, 60, 540,
                             false);
  };
  for (const char* end : {")", "]", "}", ";", ">", "%", "\\"})
    EXPECT_EQ(seam_after(std::string(75, 'a') + end, "tools --all"), std::nullopt) << end;
  for (const char* end : {"(", ",", "="})
    EXPECT_EQ(seam_after(std::string(75, 'a') + end, "tools --all"), " ") << end;
  // A word of 17 cells or more after a line ending four cells or more short
  // of the box (at 510) says nothing; a shorter word there, or the long one
  // after a line that runs to four cells of the edge (516), is a wrap.
  const std::string word16(16, 'w'), word17(17, 'w');
  EXPECT_EQ(seam_after(std::string(75, 'a'), word17), std::nullopt);
  EXPECT_EQ(seam_after(std::string(75, 'a'), word16), " ");
  EXPECT_EQ(seam_after(full, word17), " ");
  EXPECT_TRUE(repeats_line_start("apt-get install -y a\n", "apt-get install -y b"));
  EXPECT_TRUE(repeats_line_start("x = 1\n// routine returns a point onto their\n", "// closest bound"));
  EXPECT_FALSE(repeats_line_start("apt-get install -y a\n", "tools"));
  EXPECT_FALSE(repeats_line_start("// a comment that wraps\n", "onto the next line"));
}

// A line of a page's left column runs to where that column's lines end,
// not to the page's right edge; a line of the right column, a line across
// both and every line of a page not set in columns run to the page's.
TEST(WrappedCodeLines, EachColumnHasItsOwnMeasure) {
  std::vector<TextLine> lines;
  for (std::uint32_t page : {1u, 2u}) {
    for (int i = 0; i < 6; ++i) {
      const float y = 700.0f - 12.0f * static_cast<float>(i);
      lines.push_back(line_of(std::string(i == 2 ? 40 : 44, 'a'), 60, y, page));   // ends at 280
      lines.push_back(line_of(std::string(i == 3 ? 40 : 46, 'b'), 310, y, page));  // ends at 540
    }
  }
  lines.push_back(line_of(std::string(96, 'c'), 60, 600));  // page 1's width, under both columns
  const std::vector<float> m = line_measures(lines, nullptr, {1});
  ASSERT_EQ(m.size(), lines.size());
  EXPECT_FLOAT_EQ(m[0], 280);
  EXPECT_FLOAT_EQ(m[4], 280);  // the left column's short line
  EXPECT_FLOAT_EQ(m[1], 540);
  EXPECT_FLOAT_EQ(m[24], 540);
  EXPECT_FLOAT_EQ(m[12], 540);  // page 2's left column
}

// A block's wraps hang where its lines off the cell grid (by part of a
// cell) all stand at one step and one of them follows a long line its
// first word would not have fitted after, here a row whose columns of
// spaces the at-edge test reads as a listing laid out to fit. In such a
// block a line at the hanging indent is the rest of the one above,
// wherever that ended; a line at the edge or on the grid is its own.
TEST(WrappedCodeLines, HangingIndentShownByOneStep) {
  const float hang = 60 + 8.3f * 6;  // a hanging indent of 5em at a 0.6em cell
  const TextLine row = mono_line({{"DEPOSIT", 60}, {std::string(56, 's'), 180}}, 700);  // ends at 516
  const TextLine rest = mono_line({{"$2,400.00", hang}}, 688);
  const TextLine short_row = mono_line({{"PAYMENT", 60}, {"rent", 180}}, 676);
  const TextLine short_rest = mono_line({{"($950.00)", hang}}, 664);
  const auto runs = [](std::vector<TextLine> ls) {
    std::vector<std::string> plains;
    for (const auto& l : ls) {
      std::string t;
      for (const auto& it : l.items) t += (t.empty() ? "" : " ") + it.text;
      plains.push_back(t);
    }
    std::vector<bool> out;
    for (float x : hanging_code_runs(ls, plains, std::vector<float>(ls.size(), 540.0f)))
      out.push_back(std::fabs(x - (60 + 8.3f * 6)) < 0.01f);
    return out;
  };
  EXPECT_EQ(runs({row, rest, short_row, short_rest}), std::vector<bool>(4, true));
  EXPECT_EQ(runs({short_row, short_rest}), std::vector<bool>(2, false)) << "no long line before a step";
  EXPECT_EQ(runs({row, rest, short_row, mono_line({{"($950.00)", 60 + 3.5f * 6}}, 664)}),
            std::vector<bool>(4, false))
      << "two steps";
  EXPECT_EQ(hanging_rest_seam(short_row, "PAYMENT rent", short_rest, "($950.00)", hang, 540), " ");
  const std::string hyphened = std::string(40, 'a') + "-";
  EXPECT_EQ(hanging_rest_seam(mono_line({{hyphened, 60}}, 700), hyphened, mono_line({{"b", hang}}, 688), "b",
                              hang, 540),
            "");
  EXPECT_EQ(hanging_rest_seam(row, "DEPOSIT s", mono_line({{"x = 1", 60}}, 688), "x = 1", hang, 540),
            std::nullopt)
      << "at the edge";
  EXPECT_EQ(hanging_rest_seam(row, "DEPOSIT s", mono_line({{"x = 1", 84}}, 688), "x = 1", hang, 540),
            std::nullopt)
      << "four cells in";
  EXPECT_EQ(hanging_rest_seam(row, "DEPOSIT s", mono_line({{"x = 1", 63}}, 688), "x = 1", hang, 540),
            std::nullopt)
      << "half a cell in: another step than the run's";
  // A run that opens below a gap at a rest: the line at 20 cells after it
  // is indented by spaces, which the closing brackets' edge shows.
  {
    const std::string odata = "\"@odata.type\":\"microsoft.graph.conditionalAccessEnumeratedTenants\",";
    std::vector<TextLine> ls = {mono_line({{odata, hang}}, 700),
                                mono_line({{"\"members\": [\"bd005e2a\"]", 60 + 20 * 6}}, 688)};
    for (int cells = 16; cells >= 0; cells -= 4)
      ls.push_back(
          mono_line({{"}", 60.0f + 6.0f * cells}}, 676.0f - 12.0f * static_cast<float>(ls.size() - 2)));
    std::vector<std::string> plains;
    for (const auto& l : ls) plains.push_back(l.items.front().text);
    for (float x : hanging_code_runs(ls, plains, std::vector<float>(ls.size(), 540.0f)))
      EXPECT_TRUE(std::isnan(x)) << x;
  }
  const TextLine across = mono_line({{"let html =", 60}, {"res.send(html)", 330}}, 700);
  EXPECT_EQ(hanging_rest_seam(across, "let html = res.send(html)", rest, "$2,400.00", hang, 300),
            std::nullopt)
      << "a line read across both columns";
  EXPECT_EQ(hanging_rest_seam(mono_line({{"import x from", 60}}, 700), "import x from",
                              mono_line({{"y", 400}}, 688), "y", 400, 540),
            std::nullopt)
      << "the other column's indent";
}

// A browser breaks with no space after a hyphen or slash inside a word,
// after an arrow's hyphen and after a link's question mark; elsewhere (a
// word-initial hyphen, a question in a comment) the break was a space.
TEST(WrappedCodeLines, WhereAHangingRestJoinsWithNoSpace) {
  const float hang = 60 + 8.3f * 6;
  const struct {
    const char* line;
    const char* rest;
    const char* join;
  } cases[] = {
      {"$response = (new SalesCoach)->forUser($user)-", ">prompt('Hello!');", ""},
      {"GET https://geizhals.de/?", "liftban=1&from=%2F", ""},
      {"import { PgMigrator } from \"@effect/sql-", "pg\"", ""},
      {"count = total -", ">limit", " "},
      {"$value = $a)-", "b", " "},
      {"// is the row ok?", "Yes, when it is cleared", " "},
      {"result = value_is_set ?", "b : c", " "},
  };
  for (const auto& c : cases) {
    const TextLine line = mono_line({{c.line, 60}}, 700);
    EXPECT_EQ(hanging_rest_seam(line, c.line, mono_line({{c.rest, hang}}, 688), c.rest, hang, 540),
              std::optional<std::string>(c.join))
        << c.line << " / " << c.rest;
  }
}

// Where a page shows the spaces a print paints at its wraps, they decide:
// a painted line end goes on below when the next word would not have
// fitted, a hyphen break too, and any other line ends its source line;
// a line as long as the block's longest says nothing (its space may have
// hung past the box unpainted). At a known hang the space gives the join.
TEST(WrappedCodeLines, PaintedSpacesDecideWraps) {
  const float hang = 60 + 8.3f * 6, reach = 300;  // a 40-cell block from x 60
  const std::optional<std::string> none, space(" "), glued("");
  const struct {
    const char* line;
    bool painted;
    const char* rest;
    float x;
    std::optional<std::string> fitted, join;
  } cases[] = {
      {"apt-get install -y dash git-core", true, "autoconf libtool", 60, none, space},
      {"apt-get install -y dash git-core", false, "autoconf libtool", 60, space, none},
      {"echo ready", true, "done", 60, none, none},
      {"yum install -y nettle-devel p11-kit-", false, "devel libunistring", 60, none, glued},
      {"build the tree with make-", false, "make check", 60, none, none},
      {"export DATABASE_URL=postgres://db/app123", false, "migrate --all", 60, space, space},
      {"export DATABASE_URL=postgres://db/app123", false, "migrate --all", 60, none, none},
      {"export DATABASE_URL=postgres://db/app1", false, "migrate --all", 60, space, none},
      {"return <button onClick=", false, "{this.toggle}>", hang, space, glued},
      {"toggle = () => this.setState(state =>", true, "({ show: 1 }));", hang, space, space},
      {"apt-get install -y dash git-core", true, "autoconf libtool", 72, none, none},
      // A space's wrap before a path: its head up to a slash would have fitted.
      {"$ git clone", true, "https://git.example.org/base.git", 60, none, space},
      // Whole cells left of an indented first line, or a part of one.
      {"We'll have QR codes, and smartphone", true, "apps, oh yeah.", 48, none, space},
      {"We'll have QR codes, and smartphone", true, "apps, oh yeah.", 51, none, none},
  };
  for (const auto& c : cases) {
    const TextLine line = mono_line({{c.line, 60}}, 700);
    EXPECT_EQ(
        painted_wrap_seam(line, c.line, c.painted, mono_line({{c.rest, c.x}}, 688), c.rest, 60,
                          c.x == hang ? hang : std::numeric_limits<float>::quiet_NaN(), reach, c.fitted),
        c.join)
        << c.line << " / " << c.rest << (c.painted ? " (painted)" : "");
  }
  // Only a space painted at a line's last run, on its baseline, or within
  // that run marks it; a page whose short lines end in spaces too shows
  // nothing.
  std::vector<TextLine> lines = {mono_line({{"apt-get install -y dash", 60}, {"git-core", 204}}, 700),
                                 mono_line({{"make", 60}}, 688), mono_line({{"make check", 60}}, 676),
                                 mono_line({{"done", 60}}, 664)};
  const std::vector<Rect> spaces = {{198, 700, 204, 700, 1}, {252, 700, 258, 700, 1}, {84, 670, 90, 670, 1}};
  PaintedEnds ends = painted_line_ends(lines, &spaces);
  EXPECT_EQ(ends.at_end, (std::vector<bool>{true, false, false, false}));
  EXPECT_EQ(ends.pages, (std::set<std::uint32_t>{1}));
  EXPECT_FLOAT_EQ(ends.reach[1], 252);
  lines[2] = mono_line({{"make check ", 60}}, 676);
  ends = painted_line_ends(lines, &spaces);
  EXPECT_EQ(ends.at_end, (std::vector<bool>{true, false, true, false}));
  EXPECT_TRUE(ends.pages.empty());

  // A short line's space before a word too long to have fitted after it
  // witnesses a wrap; before a line indented on the grid it does not.
  // Wrapping before a path whose head would have fitted tells that the
  // print keeps slashed words whole, so a line ending in a slash is none.
  const auto page = [](float rest_x) {
    return std::vector<TextLine>{
        mono_line({{"md, ok :=", 60}}, 700), mono_line({{"metadata.FromIncomingContext(ctx)", rest_x}}, 688),
        mono_line({{"if !ok {", 60}}, 676),  mono_line({{"return nil", 60}}, 664),
        mono_line({{"$ cp -r", 60}}, 640),   mono_line({{"dist/assets/site/app.bundle.js", 60}}, 628)};
  };
  const std::vector<Rect> ends_of_short = {{114, 700, 120, 700, 1}, {102, 640, 108, 640, 1}};
  ends = painted_line_ends(page(60), &ends_of_short);
  EXPECT_EQ(ends.pages, (std::set<std::uint32_t>{1}));
  EXPECT_TRUE(ends.slashes_kept);
  EXPECT_TRUE(painted_line_ends(page(84), &ends_of_short).pages.empty());
  const TextLine path = mono_line({{"/usr/share/nginx/html/site/", 60}}, 700);
  const TextLine call = mono_line({{"emojis.slice(1,", 60}}, 688);
  EXPECT_EQ(painted_wrap_seam(path, "/usr/share/nginx/html/site/", false, call, "emojis.slice(1,", 60,
                              std::numeric_limits<float>::quiet_NaN(), reach, none),
            glued);
  EXPECT_EQ(painted_wrap_seam(path, "/usr/share/nginx/html/site/", false, call, "emojis.slice(1,", 60,
                              std::numeric_limits<float>::quiet_NaN(), reach, none, false),
            none);
}

// A style hangs every highlighted block of a document by one step, so a
// run below a blank line that shows no wrap of its own hangs where most
// witnessed runs of its face hang, measured from the block's edge even
// when the run opens at an indented line; runs that show other steps, or
// a run off that edge's grid, do not.
TEST(WrappedCodeLines, RunsHangAtTheStepTheirFaceShows) {
  const auto at = [](float cells) { return 60 + cells * 6; };
  const TextLine row = mono_line({{"DEPOSIT", 60}, {std::string(56, 's'), 180}}, 700);  // ends at 516
  const TextLine rest = mono_line({{"$2,400.00", at(8.3f)}}, 688);
  const auto runs = [](std::vector<TextLine> ls) {
    std::vector<std::string> plains;
    for (const auto& l : ls) plains.push_back(l.items.front().text);
    std::vector<float> out = hanging_code_runs(ls, plains, std::vector<float>(ls.size(), 540.0f));
    return out;
  };
  const auto below = [](std::string t, float x, int k) {  // lines below a blank line
    return mono_line({{std::move(t), x}}, 640.0f - 12.0f * static_cast<float>(k));
  };
  {
    const auto h =
        runs({row, rest, below("export const make =", 60, 0), below("Effect.gen(fn)", at(8.3f), 1)});
    EXPECT_FLOAT_EQ(h[3], at(8.3f));
  }
  {
    const auto h = runs({row, rest, below("sql = yield*", at(2), 0), below("SqlClient", at(8.3f), 1)});
    EXPECT_FLOAT_EQ(h[3], at(8.3f)) << "opens at an indented line";
  }
  {
    const auto h = runs({row, rest, below("sql = yield*", 60, 0), below("SqlClient", at(3.5f), 1)});
    EXPECT_TRUE(std::isnan(h[3])) << "another step";
  }
  {
    const auto h = runs({row, rest, below("sql = yield*", at(2.5f), 0), below("SqlClient", at(8.3f), 1)});
    EXPECT_TRUE(std::isnan(h[3])) << "off the edge's grid";
  }
  {
    // Two witnessed runs at two steps: no step stands for the document.
    const TextLine other = mono_line({{"overflow", at(4.5f)}}, 580);
    const TextLine other_row = mono_line({{"DEPOSIT", 60}, {std::string(56, 's'), 180}}, 592);
    const auto h = runs({row, rest, below("a =", 60, 0), below("b", at(8.3f), 1), other_row, other});
    EXPECT_TRUE(std::isnan(h[3]));
  }
}

// A block goes on over the page break only where it ran to its page's foot
// and the next page opens in its face.
TEST(CodeOverPages, GoesOnOnlyFromThePageFoot) {
  const TextLine code_a = mono_line({{"step_01 = run()", 60}}, 80);
  const TextLine code_b = mono_line({{"step_02 = run()", 60}}, 68);
  const TextLine top = mono_line({{"step_03 = run()", 60}}, 780, 2);
  TextLine prose = line_of("Prose goes on here.", 60, 780, 2);
  TextLine foot = line_of("A note under the block.", 60, 40);
  EXPECT_TRUE(code_runs_over_page({code_a, code_b, top}, 1, 2, 60));
  EXPECT_FALSE(code_runs_over_page({code_a, code_b, prose}, 1, 2, 60)) << "prose opens the next page";
  EXPECT_FALSE(code_runs_over_page({code_a, code_b, foot, top}, 1, 3, 60)) << "text under the block";
  EXPECT_FALSE(code_runs_over_page({code_a, code_b, mono_line({{"x = 1", 20}}, 780, 2)}, 1, 2, 60))
      << "the next page's code starts left of the block";
}

}  // namespace pagesift::markdown
