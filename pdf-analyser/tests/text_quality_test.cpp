// Whether extracted text is real text or garbage.
#include <gtest/gtest.h>

#include "base/utf8.h"
#include "detector/text_quality.h"
#include "lib/text_stats.h"

namespace pagesift {
namespace {

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(LetterShareTest, CountsOnlyNonIgnoredCharacters) {
  EXPECT_FALSE(text_looks_garbled(repeat("@", 49)));
  EXPECT_TRUE(text_looks_garbled(repeat("@!", 25)));
  // Leaders of three or more dots count as nothing; pairs of dots count.
  EXPECT_FALSE(text_looks_garbled("Chapter one" + repeat(".", 200) + "12"));
  EXPECT_TRUE(text_looks_garbled(repeat("a..", 20)));
  // Markdown punctuation and white space never count.
  EXPECT_FALSE(text_looks_garbled(repeat("| --- | --- |\n", 20) + "# * -"));
  EXPECT_FALSE(text_looks_garbled(repeat("Ünïcödé wörds ", 10)));
}

// A run of one mark under a title is a rule, also with the Markdown escapes
// between its marks; short runs and mixed marks still count.
TEST(LetterShareTest, RuleLinesOfOneMarkCountAsNothing) {
  for (const char* mark : {"=", "~", "*", "_", "\\=", "\\_", "\\*", "+"}) {
    EXPECT_FALSE(text_looks_garbled("Install notes\n" + repeat(mark, 55) + "\nUnpack it.")) << mark;
  }
  EXPECT_TRUE(text_looks_garbled(repeat("=+", 30) + " notes"));
  EXPECT_TRUE(text_looks_garbled(repeat("==== ", 15) + "notes"));
  EXPECT_TRUE(text_looks_garbled(repeat("\xEE\x80\x81", 60)));
}

// Symbols decoded to assigned characters are text; what a broken encoding
// leaves behind is not.
TEST(LetterShareTest, DecodedSymbolsAreTextDebrisIsNot) {
  struct Case {
    std::string text;
    bool garbled;
  };
  const Case cases[] = {
      {repeat("\u2194", 60), false},                      // ↔ drawn as a long arrow
      {repeat("\u2200\u2203 \u2264\u2265 ", 20), false},  // math
      {repeat("\u2500\u2502\u250C\u2510", 15), false},    // box drawing
      {repeat("\U0001D44E\u20D7 = ", 20), false},         // math italic with a combining arrow
      {repeat("\xC2\xA4\xC2\xAC", 30), true},             // Latin-1 debris
      {repeat("\xEE\x80\x81", 60), true},                 // private use
      {repeat("\xEF\xBF\xBD", 60), true},                 // replacement characters
      {repeat("\x01\x02", 30), true},                     // controls
      {repeat("\xE2\x80\x8B\xCD\xB8", 30), true},         // format and unassigned
  };
  for (const auto& c : cases) EXPECT_EQ(text_looks_garbled(c.text), c.garbled) << c.text;
}

TEST(DollarGarbage, NeedsElevenDollarsAndSeams) {
  EXPECT_FALSE(looks_like_dollar_garbage(repeat("a$b", 10)));
  EXPECT_TRUE(looks_like_dollar_garbage(repeat("a$b ", 11)));
  EXPECT_FALSE(looks_like_dollar_garbage(repeat("$5 ", 30)));
}

TEST(MojibakeTest, LatinOneDebrisAndControls) {
  EXPECT_FALSE(string_is_garbled("\xC3\x83\xC2\xA9\xC3\x83"));  // too short to judge
  std::string c1_two = repeat("a", 98) + "\xC2\x80\xC2\x81";
  EXPECT_FALSE(string_is_garbled(c1_two));
  std::string c1_five = repeat("a", 95) + "\xC2\x81\xC2\x82\xC2\x83\xC2\x84\xC2\x86";
  EXPECT_TRUE(string_is_garbled(c1_five));
  EXPECT_TRUE(string_is_garbled(repeat("\xC3\x83\xC2\xA9", 10)));
  // A third of ASCII letters makes it text again.
  EXPECT_FALSE(string_is_garbled(repeat("\xC3\x83\xC2\xA9", 7) + "abcdefg"));
  EXPECT_FALSE(string_is_garbled(
      "Le caf\xC3\xA9 \xC3\xA9t\xC3\xA9 pr\xC3\xA8s de l'\xC3\xA9glise \xC3\xA0 c\xC3\xB4t\xC3\xA9"));
  // Middle dots are counted but are not Latin-1 debris.
  EXPECT_FALSE(string_is_garbled(repeat("\xC2\xB7", 10) + repeat("\xC3\x83", 9) + "abcdefghijk"));
  // A type sample's rows (Charis SIL's feature page): letters beyond Latin-1,
  // which no byte read as Latin-1 gives, show the accented ones are its own.
  EXPECT_FALSE(
      string_is_garbled("Aa Àà Áá Aa Ãã Ää Åå "
                        "̂Āā Aă Ąą Ǎǎ"));
  EXPECT_FALSE(
      string_is_garbled("Aa Àà Áá Aâ Ãã Ää "
                        "Åå Āā Aă"));
  // The letters Windows-1252 gives single bytes are debris like the others.
  EXPECT_TRUE(string_is_garbled(repeat("\xC3\x83\xC2\xA9", 8) + "ŒœŠš"));
}

std::string english_sample() {
  return "The quick brown fox jumps over the lazy dog while the farmer reads a newspaper about weather and "
         "harvest prices in the local market this morning before breakfast is served to the children who "
         "are waiting at the long wooden table near the window of the old kitchen with their parents. ";
}

// A consistent letter substitution that keeps the vowel share low.
std::string substituted(const std::string& text) {
  const std::string from = "abcdefghijklmnopqrstuvwxyz";
  const std::string to = "qwxrtzpsdfghjklmnbvcyuoiae";
  std::string out = text;
  for (char& c : out) {
    const auto at = from.find(c);
    if (at != std::string::npos) c = to[at];
  }
  return out;
}

TEST(LetterStatistics, SubstitutedLettersLookGarbled) {
  TextStats english;
  english.add_text(english_sample());
  EXPECT_FALSE(english.looks_garbled());
  TextStats scrambled;
  scrambled.add_text(substituted(english_sample()));
  ASSERT_GE(scrambled.letters, 200u);
  ASSERT_LE(static_cast<double>(scrambled.vowels) / static_cast<double>(scrambled.letters), 0.3);
  EXPECT_LT(scrambled.english_similarity(), 0.6);
  EXPECT_GE(scrambled.sorted_similarity(), 0.9);
  EXPECT_TRUE(scrambled.looks_garbled());
}

TEST(LetterStatistics, GuardsAndCaseChanges) {
  TextStats short_text;
  short_text.add_text(substituted(english_sample()).substr(0, 150));
  EXPECT_FALSE(short_text.looks_garbled());
  TextStats cyrillic;
  cyrillic.add_text(repeat("\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 ", 60) +
                    substituted(english_sample()));
  EXPECT_FALSE(cyrillic.looks_garbled());
  TextStats camel;
  camel.add_text(repeat("xRtkPzmQ ", 40));
  EXPECT_GE(camel.pairs, 100u);
  EXPECT_TRUE(camel.looks_garbled());
  TextStats vowels;
  vowels.add_text(repeat("aeiouxRtkPQ ", 40));
  EXPECT_FALSE(vowels.looks_garbled());
  TextStats pairs;
  pairs.add_text("ab1cd");
  EXPECT_EQ(pairs.pairs, 2u);
  EXPECT_EQ(pairs.letters, 4u);
  TextStats none;
  EXPECT_DOUBLE_EQ(none.english_similarity(), 1.0);
}

// Camel-cased names (identifiers, TeX macros) change case before a hump
// with a vowel; scrambled capitals stand before consonants. Code short of
// vowels and split into letter-spaced pieces is still text.
TEST(LetterStatistics, CamelCasedNamesAreNoCaseChanges) {
  const struct {
    std::string text;
    bool garbled;
  } cases[] = {
      {repeat("u32 CrcCalc(const u8 *pBuf) { CrcByte = *pBuf++; Crcresult ^= CrcByte; } ", 8), false},
      {repeat("CrcByte pBuf CrcTbl CrcChk TstBuf Crcresult ", 10), false},
      {repeat("\\ifx\\csname XeTeXrevision\\endcsname\\PackageError{xetexko} ", 10), false},
      {repeat("xRtkPzmQ ", 40), true},
      {repeat("tHbRtk pZmQx ", 30), true},
  };
  for (const auto& c : cases) {
    TextStats stats;
    stats.add_text(c.text);
    ASSERT_GE(stats.pairs, 100u) << c.text;
    const char* reason = stats.garbled_reason();
    EXPECT_EQ(reason != nullptr && std::string(reason) == "case changes", c.garbled) << c.text;
  }
}

// The English letter frequencies are no measure of a text in which a quarter
// of the Latin letters carry diacritics, and hexadecimal codes ("x4A") are
// no camel-cased garbage; a substituted English text stays garbled.
TEST(LetterStatistics, DiacriticsAndHexadecimalCodesAreText) {
  TextStats polish;
  const std::string pangram = " Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144. ";
  polish.add_text(repeat("T1/lmr/m/n/10:" + pangram + "T1/lmr/bx/sl/10:" + pangram, 15));
  ASSERT_GE(polish.letters, 200u);
  EXPECT_FALSE(polish.looks_garbled());
  TextStats codes;
  codes.add_text(repeat("glyph xAB xCD 0xEF sym ", 30));
  EXPECT_FALSE(codes.looks_garbled());
  TextStats camel;
  camel.add_text(repeat("xRtkPzmQ xAz ", 40));
  EXPECT_TRUE(camel.looks_garbled());
  TextStats accented;
  accented.add_text(substituted(english_sample()) + repeat("\u00E9", 20));
  EXPECT_TRUE(accented.looks_garbled());
}

// The command names of formula source ("\\boldsymbol", and "mathrm{" where
// a line broke after its backslash) are markup: a page of a Chinese maths
// book printed with its formulas' source (the runs of page 2 of a LibreOffice
// print, as extracted) is text; a substituted text beside braces stays garbled.
TEST(LetterStatistics, FormulaSourceIsNotWeighedAsWords) {
  const std::string runs = R"((3)
法向量
$\boldsymbol{w}$
垂直于超平面；
(4)
超平面将
$n$
维空间切割为两半，其中法向量
$\boldsymbol{w}$
指向的那一半空间称
为正空间，另一半称为负空间，正空间中的点
$\boldsymbol{x}^{+}$
代入进方程
$\
boldsymbol{w}^\mathrm{T}\boldsymbol{x}^{+}+b$
其计算结果大于
0
，反之负空间
中的点代入进方程其计算结果小于
0
；
(5)$n$
维空间中的任意点
$\boldsymbol{x}$
到超平面的距离公式为
$r=\frac{\left|\
boldsymbol{w}^{\mathrm{T}}\boldsymbol{x}+b\right|}{|\boldsymbol{w}|}$
，其
中
$|\boldsymbol{w}|$
表示向量
$\boldsymbol{w}$
的模。
6.1.3
式
(6.2)
的推导
对于任意一点
$\boldsymbol{x}_0=(x^0_1;x^0_2;...;x^0_n)$
，设其在超平面
$\
boldsymbol{w}^{\mathrm{T}} \boldsymbol{x}+b=0$
上的投影点为
$\
boldsymbol{x}_1=(x^1_1;x^1_2;...;x^1_n)$
，则
$\boldsymbol{w}^{\mathrm{T}} \
boldsymbol{x}_1+b=0$
。根据超平面的性质
(3)
可知，此时向量
$\overrightarrow{\
boldsymbol{x}_1\boldsymbol{x}_0}$
与法向量
$\boldsymbol{w}$
平行，因此
$$ |\boldsymbol{w}\cdot\overrightarrow{\boldsymbol{x}_1\boldsymbol{x}_0}|
=||\boldsymbol{w}|\cdot\cos\pi\cdot|\overrightarrow{\boldsymbol{x}_1\
boldsymbol{x}_0}||=|\boldsymbol{w}|\cdot |\overrightarrow{\boldsymbol{x}_1\
boldsymbol{x}_0}|=|\boldsymbol{w}|\cdot r $$
又
$$ \begin{aligned} \boldsymbol{w}\cdot\overrightarrow{\boldsymbol{x}_1\
boldsymbol{x}_0}&=w_1(x^0_1-x^1_1)+w_2(x^0_2-x^1_2)+...+w_n(x^0_n-x^1_n) \
&=w_1x^0_1+w_2x^0_2+...+w_nx^0_n-(w_1x^1_1+w_2x^1_2+...+w_nx^1_n) \ &=\
boldsymbol{w}^{\mathrm{T}}\boldsymbol{x}_0-\boldsymbol{w}^{\mathrm{T}}\
boldsymbol{x}_1 \ &=\boldsymbol{w}^{\mathrm{T}}\boldsymbol{x}_0+b\ \
end{aligned} $$
所以
$$ |\boldsymbol{w}^{\mathrm{T}}\boldsymbol{x}_0+b|=|\boldsymbol{w}|\cdot r
$$
$$ r=\frac{\left|\boldsymbol{w}^{\mathrm{T}} \boldsymbol{x}+b\right|}{|\
boldsymbol{w}|} $$
)";
  TextStats tex;
  for (std::size_t at = 0; at < runs.size();) {
    const std::size_t end = std::min(runs.find('\n', at), runs.size());
    tex.add_text(std::string_view(runs).substr(at, end - at));
    at = end + 1;
  }
  // Weighed with its command names, the page read as a substituted font.
  EXPECT_EQ(tex.garbled_reason(), nullptr);
  TextStats braces;
  braces.add_text(substituted(english_sample()) + repeat(" {x} \\a{b} ", 5));
  EXPECT_TRUE(braces.looks_garbled());
}

TEST(ItemVerdicts, ClassifyTheKindsOfGarbage) {
  struct Case {
    std::string text;
    ItemTextVerdict verdict;
  };
  const std::string pua = "\xEE\x80\x81";  // U+E001
  const std::string fffd = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"   ", ItemTextVerdict::Clean},
      {"Hello world", ItemTextVerdict::Clean},
      {pua + pua + pua, ItemTextVerdict::Garbled},
      {"ab" + pua + "cd", ItemTextVerdict::Clean},
      {pua + "a" + pua + "b" + pua, ItemTextVerdict::Garbled},
      {repeat("a$b ", 11), ItemTextVerdict::Garbled},
      {"word \xC2\x80x\xC2\x81yz", ItemTextVerdict::Garbled},
      {"caf" + fffd + fffd, ItemTextVerdict::ReplacementChars},
      {"a" + fffd + "b" + fffd + "c" + fffd, ItemTextVerdict::ReplacementChars},
      {"a" + fffd + "b", ItemTextVerdict::Clean},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_item_text(c.text), c.verdict) << c.text;
}

TEST(ItemVerdicts, LeadersEmphasisAndCodeAreText) {
  // Spaced leaders of a contents line, and marks repeated after a word.
  EXPECT_EQ(classify_item_text("1.1 About this document" + repeat(" . ", 28) + "6"), ItemTextVerdict::Clean);
  EXPECT_EQ(classify_item_text("Omega 3 solves EVERYTHING" + repeat("!?", 16)), ItemTextVerdict::Clean);
  // Program text in a monospaced font is symbol-heavy by nature.
  const std::string code = "for rgb in [(1,0,0), (0,1,0), (0,0,1), (0.5,0.3,0.1), (0.4,0.5,0.3)]:";
  EXPECT_EQ(classify_item_text(code), ItemTextVerdict::Garbled);
  EXPECT_EQ(classify_item_text(code, true), ItemTextVerdict::Clean);
  EXPECT_EQ(classify_item_text(repeat("\xC3\x83\xC2\xA9", 10), true), ItemTextVerdict::Garbled);
}

// A type sample lists a block's characters in code point order, packed or
// spaced: that is text. Latin-1 debris of mis-decoded text does not climb
// the code points.
TEST(ItemVerdicts, CharacterChartsInCodePointOrderAreText) {
  const auto block = [](char32_t from, char32_t to, const char* between) {
    std::string out;
    for (char32_t c = from; c <= to; ++c) {
      if (c == 0xAD) continue;
      ostrel::base::append_utf8(out, c);
      out += between;
    }
    return out;
  };
  for (const std::string& chart :
       {"\u00A0" + block(0xA1, 0xC5, ""), block(0xC6, 0xE9, ""), block(0xEA, 0xFF, ""),
        "Regular: " + block(0xA1, 0xD8, " "), block(0xD9, 0xFF, " ")})
    EXPECT_EQ(classify_item_text(chart), ItemTextVerdict::Clean) << chart;
  // Mojibake, and Latin-1 runs out of order, stay garbled.
  for (const std::string& debris :
       {repeat("\xC3\x83\xC2\xA9", 10), repeat("\u00BF\u00A4\u00B6\u00A7\u00AB\u00D0\u00B1\u00A8", 5)})
    EXPECT_EQ(classify_item_text(debris), ItemTextVerdict::Garbled) << debris;
}

TextItem item(std::uint32_t page, std::string text, ItemKind kind = ItemKind::Content) {
  TextItem t;
  t.page = page;
  t.text = std::move(text);
  t.kind = kind;
  return t;
}

TEST(GarbledPages, FlagsPagesByItemsReplacementsAndStatistics) {
  const std::string fffd = "\xEF\xBF\xBD";
  const std::vector<TextItem> items = {
      item(1, "A clean page of text."),
      item(2, "\xEE\x80\x81\xEE\x80\x82\xEE\x80\x83"),
      item(3, "short" + fffd + fffd),
      item(4, substituted(english_sample())),
      item(5, "\xEE\x80\x81\xEE\x80\x82\xEE\x80\x83", ItemKind::FormField),
      item(6, "x" + fffd + "y"),
  };
  const GarbledPages g = detect_garbled_pages(items);
  EXPECT_EQ(g.pages, (std::vector<std::uint32_t>{2, 3, 4}));
  EXPECT_TRUE(g.any);
  EXPECT_EQ(g.flags.at(3), (std::vector<std::string>{"suspected_garbled_text"}));
  EXPECT_FALSE(detect_garbled_pages({}).any);
}

// One line of private-use figures among a page of text leaves the page
// readable; the same line with little text around it does not.
TEST(GarbledPages, AFewGarbledRunsInAPageOfTextAreNoScan) {
  const std::string figures = repeat("\xEF\x9C\xB0", 10) + " ABC abc";  // U+F730
  std::vector<TextItem> items;
  for (int i = 0; i < 8; ++i) items.push_back(item(1, english_sample()));
  items.push_back(item(1, figures));
  items.push_back(item(2, english_sample().substr(0, 150)));
  items.push_back(item(2, figures));
  // Page 1 keeps its few runs; page 2 (more than a twentieth garbled) is
  // kept without them; page 3, garbled for half its text, needs OCR.
  items.push_back(item(3, "Table 4"));
  items.push_back(item(3, repeat("\xEF\x9C\xB0", 10)));
  const GarbledPages g = detect_garbled_pages(items);
  EXPECT_EQ(g.pages, (std::vector<std::uint32_t>{3}));
  EXPECT_EQ(g.partly_garbled, (std::vector<std::uint32_t>{2}));
  EXPECT_EQ(g.left_out, (std::vector<std::size_t>{10}));
}

// A garbled item counts only its private-use codes when the rest of it is
// text: runs of icons inside the lines of a page leave it readable.
TEST(GarbledPages, PrivateUseRunsInsideProseCountAlone) {
  const std::string icons = repeat("\xEF\x80\x93", 4);  // U+F013
  std::vector<TextItem> items;
  for (int i = 0; i < 6; ++i) {
    const std::string line = i % 3 == 0
                                 ? "The buttons " + icons + " open the settings and save the file."
                                 : "The toolbar holds the buttons that open the settings and save the file.";
    items.push_back(item(1, line));
  }
  EXPECT_FALSE(detect_garbled_pages(items).any);
  for (auto& t : items) t.text = icons + " " + icons + " x";
  EXPECT_TRUE(detect_garbled_pages(items).any);
}

// Words that mix digits and letters (a key's base64 lines, part numbers)
// are codes: their letters and case changes weigh nothing, so a page of prose
// with a printed key reads. Scrambled capitals without digits still flag
// their page, and so does a substitution beside a few part numbers.
TEST(GarbledPages, CodeWordsAreNotWeighedAsLetters) {
  const std::vector<std::string> key = {
      "mQINBFXI1h0BEADZdm05GDFWvjmQKutUVb0cJKS+VR+6XU3g/YQZGC8tnIL6i7te",
      "+fPJHfQc2uIw0xeBgZX4Ni/S8yIqsbIjqYeaToX7QFUufJDQwrmlQRDVAvvT5HBT",
      "J80JEs7yHRreFoLzB6dnWehWXzWle4gFKeIy+hvLrYquZVvbeEYTnX7fNzZg0+5L",
      "ksvj7lnQlJIy1l3sL/7uPr9qsm45/hzd0WjTQS85Ry6Na3tMwRpqGENDh25Blz75",
  };
  std::vector<TextItem> page;
  page.push_back(item(1, "Plaintext PGP Key for security reports"));
  for (int i = 0; i < 4; ++i)
    for (const std::string& line : key) page.push_back(item(1, line));
  page.push_back(item(1, repeat("16CrMnTiH 20CrMoH SCM420 ", 12)));
  EXPECT_FALSE(detect_garbled_pages(page).any);

  std::vector<TextItem> scrambled = {item(1, repeat("xRtkPzmQ tHbRtk ", 30))};
  EXPECT_TRUE(detect_garbled_pages(scrambled).any);
  std::vector<TextItem> substitution = {item(1, substituted(english_sample())), item(1, "16CrMnTiH 20CrMoH")};
  EXPECT_TRUE(detect_garbled_pages(substitution).any);
}

// Formula source set as text, known by its common command names, is no
// debris however many braces and carets it has; ASCII debris with a
// backslash or two is still garbled.
TEST(ItemVerdicts, FormulaSourceLinesAreText) {
  for (const char* text : {
           R"(boldsymbol{x})\right]\left[\frac{1}{m_{0}} \sum_{\boldsymbol{x} \in X_{0}} \phi(\)",
           R"({i=1}^{m}\sum_{j=1}^{m}\alpha_{i}\alpha_{j}\left[\frac{1}{m_{0}} \sum_{\)",
       })
    EXPECT_EQ(classify_item_text(text), ItemTextVerdict::Clean) << text;
  for (const std::string& text : {repeat(R"(\Qw{#}^[~]|<>)", 6), repeat(R"(\xq{}^_[]\zz{}^_)", 5)})
    EXPECT_EQ(classify_item_text(text), ItemTextVerdict::Garbled) << text;
}

TEST(GarbledPages, ReplacementRatioRules) {
  const std::string fffd = "\xEF\xBF\xBD";
  // Three items with three replacements each in 120 characters.
  std::vector<TextItem> items;
  for (int i = 0; i < 3; ++i)
    items.push_back(item(1, "ab" + fffd + "c" + fffd + "d" + fffd + repeat("x", 33)));
  EXPECT_EQ(detect_garbled_pages(items).pages, (std::vector<std::uint32_t>{1}));
  items.push_back(item(1, repeat(english_sample(), 4)));  // now below 250 per ten thousand
  EXPECT_FALSE(detect_garbled_pages(items).any);
}

}  // namespace
}  // namespace pagesift
