// Word gaps and small paragraph faults in documents of real producers (see
// tests/data/words/make_fixtures.sh): the Markdown is read for its words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pagesift/analyser.h"
#include "support/pdf_builder.h"

namespace pagesift::markdown {
namespace {

std::string convert(const std::string& name) {
  const auto r = process_pdf(testing::as_bytes(testing::fixture("words/" + name)));
  EXPECT_TRUE(r) << name;
  if (!r) return {};
  EXPECT_TRUE(r->pages_needing_ocr.empty()) << name;
  return r->markdown ? *r->markdown : std::string{};
}

struct Case {
  const char* fixture;
  std::vector<std::string> present;
  std::vector<std::string> absent;
};

void check(const Case& c) {
  const std::string md = convert(c.fixture);
  for (const auto& w : c.present)
    EXPECT_NE(md.find(w), std::string::npos) << c.fixture << ": " << w << "\n" << md;
  for (const auto& w : c.absent)
    EXPECT_EQ(md.find(w), std::string::npos) << c.fixture << ": " << w << "\n" << md;
}

// groff ends a text array with the space before a font change; bold and
// italic words inside a sentence keep their spaces and their markup alone,
// and so does a hyphen set between two spaces.
TEST(WordFixtures, ManPageOptionsKeepTheirSpaces) {
  const std::vector<Case> cases = {
      {"man_groff.pdf",
       {"When **shelltool** is invoked", "The **-c** option makes **shelltool** read",
        "first *string* argument", "the *prompt* variable", "given with **--rcfile** replaces",
        "*file* names the script", "Example - Basic usage", "Example \u2014 the long dash",
        "shelltool - run commands"},
       {"Whenshelltool", "The-c", "-coption", "makesshelltool", "-ioption", "Example-Basic"}},
      {"man_ps2pdf.pdf",
       {"When **shelltool** is invoked", "The **\u2212c** option makes **shelltool** read",
        "first *string* argument", "Example \u2212 Basic usage"},
       {"Whenshelltool", "Example\u2212Basic"}},
  };
  for (const auto& c : cases) check(c);
}

// A spaced hyphen stays spaced in every producer; words of another font
// (DBLaTeX sets commands in bold, options and file names in typewriter)
// keep the word spaces that justification shrank.
TEST(WordFixtures, SpacedHyphensAndFontChangesKeepTheirSpaces) {
  const std::vector<Case> cases = {
      {"hyphen_libreoffice.pdf",
       {"Example - Basic usage", "Second example \u2013 an en dash", "well-known"},
       {"Example-Basic"}},
      {"packaging_dblatex.pdf",
       {"run the **dh** sequencer from the debian/rules file", "with the **dpkg** tool", "The --build option",
        "of **dpkg-buildpackage** selects", "Example - Basic packaging", "the control file"},
       {"The--build", "ofdpkg", "buildpackageselects", "Example-Basic", "thedh", "thedpkg"}},
  };
  for (const auto& c : cases) check(c);
}

// Distiller writes TeX's words with wide character spacing that a number
// after each glyph takes back; what a number leaves of it is a word gap.
// The title's logo keeps its lowered E in place.
TEST(WordFixtures, CharacterSpacingTakenBackLeavesTheWordGaps) {
  check({"makeindex_distiller.pdf",
         {"1 How to Use MakeIndex", "You then run LaTEX on your entire document",
          "you can now rerun LaTEX on your document", "An Index Processor For LaTEX"},
         {"HowtoUse", "runLaTEX", "onyour", "UseMakeIndex", "LaT X"}});
}

// Ghostscript sets TeX's logo as TeX does: a small capital A kerned back
// under the L and raised, and a lowered E.
TEST(WordFixtures, TheLogoOfLaTeXStaysOneWord) {
  check(
      {"logo_ps2pdf.pdf",
       {"How to Use MakeIndex with LATEX", "run LATEX on your document once", "then run the index processor"},
       {"L A", "runLATEX"}});
}

// pdfmake breaks lines only after the hyphen of a compound: the hyphen
// stays, while pdfTeX's hyphens at breaks still go.
TEST(WordFixtures, OnlyAHyphenTheBreakAddedIsRemoved) {
  check({"compounds_pdfmake.pdf",
         {"two days dry-running every step", "the self-contained backup plan"},
         {"dryrunning", "selfcontained", "dry- running"}});
}

// The document tells whose hyphens its breaks are, not its producer's name:
// TeX output labelled as pdfkit's reads as TeX's.
TEST(WordFixtures, AProducerNameDecidesNoHyphen) {
  const std::vector<std::pair<std::string, std::string>> cases = {{"text/accents.pdf", "consistently"},
                                                                  {"words/tight_pdftex.pdf", "Public"}};
  for (const auto& [name, joined] : cases) {
    std::string bytes = testing::fixture(name);
    const auto at = bytes.find("pdfTeX-1.40.24");
    ASSERT_NE(at, std::string::npos) << name;
    std::string relabelled = bytes;
    relabelled.replace(at, 6, "pdfkit");  // the same length: offsets hold
    const auto a = process_pdf(testing::as_bytes(bytes));
    const auto b = process_pdf(testing::as_bytes(relabelled));
    ASSERT_TRUE(a && b && a->markdown && b->markdown) << name;
    EXPECT_EQ(b->producer, "pdfkit-1.40.24") << name;
    EXPECT_EQ(*a->markdown, *b->markdown) << name;
    EXPECT_NE(b->markdown->find(joined), std::string::npos) << name;
  }
}

// Tightly justified TeX lines in a T1 font, whose code 32 is a visible
// space and far wider than the shrunk word gaps: every gap is a space.
TEST(WordFixtures, TightlyJustifiedLinesKeepTheirSpaces) {
  check({"tight_pdftex.pdf",
         {"A copy of the \u201CGNU General Public License\u201D \u2014 the GNU General Public License is",
          "Incorporated, Fifty-One Franklin Street, Boston.",
          "Considerable administrative responsibilities accompany institutional internationalization, "
          "notwithstanding comprehensive documentation requirements of maintainers."},
         {"Acopy", "GeneralPublic", "Considerableadministrative", "requirementsof"}});
}

// The same glyphs drawn twice a fraction of a point apart read once: groff's
// .bd overprint (in one array, and split by ps2pdf over operators),
// enscript's overstruck letters and a heading drawn twice by reportlab.
TEST(WordFixtures, FakeBoldOverprintReadsOnce) {
  const std::vector<Case> cases = {
      {"fakebold_groff.pdf", {"SAMPLE HEADING DRAWN TWICE The words"}, {"SS", "AA", "HH"}},
      {"fakebold_ps2pdf.pdf", {"SAMPLE HEADING DRAWN TWICE The words"}, {"SS", "AA", "HH", "GG"}},
      {"overstrike_enscript.pdf", {"NAME\n", "shelltool - a SAMPLE command", "SYNOPSIS\n"}, {"NN", "SS"}},
      {"overprint_reportlab.pdf", {"# SAMPLE REPORT\n"}, {"SAMPLE REPORT SAMPLE"}},
  };
  for (const auto& c : cases) check(c);
}

// Ghostscript's runs from groff -Tps: a word broken at a kerning pair, or
// closed up by a space that negative word spacing shrinks to nothing, reads
// as one word; the word gap after a full stop, set as character spacing
// of a two-letter run, stays a space before a plain, bold or italic word.
TEST(WordFixtures, KernedRunsJoinAndStopsKeepTheirSpaces) {
  check({"bash_ps2pdf.pdf",
         {"it introduces a level of indirection", "the current directory. A null directory name",
          "installs **bash**. A common value", "beginning at *offset*. A negative *offset* is taken"},
         {"lev el", "directory.Anull", "**.Acommon", "*.Anegative", ".A"}});
}

// A listing at a fixed pitch (listings' columns=fixed in pdfTeX's
// typewriter font) keeps its lines as a code block, with a space at each
// gap of one more cell and none at the pitch's small unevenness.
TEST(WordFixtures, FixedPitchListingKeepsItsLinesAndWords) {
  check({"listing_pdftex.pdf",
         {"one on each line; it is short enough to be read at a glance.\n\n```\n"
          "int main(int argc, char **argv) {\n"
          "  for (int i = 0; i < argc; ++i)\n"
          "    printf(\"%s\\n\", argv[i]);\n"
          "  return 0;\n"
          "}\n```\n",
          "After the listing the text goes on"},
         {"intmain", "argc ,", "return0"}});
}

// A wrapped line of an open sentence that starts with a decimal number is
// no numbered item: the sentence stays one paragraph, the next paragraph
// stays apart.
TEST(WordFixtures, WrappedLineStartingWithANumberContinuesTheSentence) {
  const std::string md = convert("decimal_pdftex.pdf");
  EXPECT_NE(md.find("rose to 5.1 million, up from 4.8 million a year earlier, while"), std::string::npos)
      << md;
  EXPECT_NE(md.find("two more villages.\n\nThe second paragraph"), std::string::npos) << md;
}

// The number 2 at the top of page 2 tags an exit status of the list that
// goes on below it; it is no page number.
TEST(WordFixtures, ListNumberAtThePageTopIsNoPageNumber) {
  const std::string md = convert("exit_status_groff.pdf");
  EXPECT_NE(md.find("**2** The command was given a wrong option."), std::string::npos) << md;
  EXPECT_NE(md.find("**3** The file could not be read."), std::string::npos) << md;
}

}  // namespace
}  // namespace pagesift::markdown
