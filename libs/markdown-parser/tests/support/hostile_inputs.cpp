/*
 * Builds named Markdown texts that strain a parser with deep nesting, long runs of openers that
 * are not closed, or large numbers of references. A constant table pairs each name with a function
 * that makes the text for a given size, and the functions at the end return the table length, one
 * entry, or the whole set. Texts are built anew on each call and depend only on the index and n,
 * so runs can be repeated and sizes compared.
 */
#include "support/hostile_inputs.h"

#include <string_view>

namespace mdp::test {

namespace {

// The final size is reserved up front, so the string does not regrow while pieces are added. With
// n = 0 the result is empty.
std::string repeat(std::string_view piece, size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// make is a plain function pointer, so the lambdas in the table cannot capture anything and n is
// their only input.
struct Generator {
  const char* name;
  std::string (*make)(size_t n);
};

// The position in this table is the index that hostile_input takes, so a new entry in the middle
// shifts those after it. Longer patterns divide n to keep the text size moderate; the division
// rounds down, so for n below 6 the "**~~==" entry shrinks to just "a".
const Generator kGenerators[] = {
    {"nested block quotes", [](size_t n) { return repeat(">", n) + " a\n"; }},
    {"nested block quotes with spaces",
     [](size_t n) { return repeat("> ", n) + "a\n" + repeat(">", n) + "\n"; }},
    {"nested list markers", [](size_t n) { return repeat("- ", n) + "a\n"; }},
    {"nested ordered markers", [](size_t n) { return repeat("1. ", n) + "a\n"; }},
    {"nested mixed containers", [](size_t n) { return repeat("> - ", n / 2) + "a\n"; }},
    {"indented list nesting",
     [](size_t n) {
       // Each item one level deeper (the depth wraps), about 20n bytes.
       std::string text;
       // Indents run 0, 2, 4 up to 3998 and then start again at 0, which keeps single lines
       // bounded. The size is tested before each line, so the text can overshoot: for n = 1 the
       // lines have 4, 6, 8 and 10 bytes, 28 in all instead of 20.
       for (size_t depth = 0; text.size() < 20 * n; ++depth)
         text += std::string(depth * 2 % 4000, ' ') + "- a\n";
       return text;
     }},
    {"emphasis runs", [](size_t n) { return repeat("*a **a ", n); }},
    {"deeply nested emphasis", [](size_t n) { return repeat("*", n) + "a" + repeat("*", n); }},
    {"alternating nested emphasis", [](size_t n) { return repeat("*_", n / 2) + "a" + repeat("_*", n / 2); }},
    {"nested strong strike and highlight",
     [](size_t n) { return repeat("**~~==", n / 6) + "a" + repeat("==~~**", n / 6); }},
    {"open brackets then close brackets", [](size_t n) { return repeat("[", n) + "a" + repeat("]", n); }},
    {"bracketed links nested", [](size_t n) { return repeat("[", n) + "a" + repeat("](b)", n); }},
    {"open image brackets", [](size_t n) { return repeat("![", n); }},
    {"nested images", [](size_t n) { return repeat("![", n) + "a" + repeat("](b)", n); }},
    {"unclosed link destinations", [](size_t n) { return repeat("[a](b ", n); }},
    {"double brackets", [](size_t n) { return repeat("[[", n) + "a" + repeat("]]", n); }},
    {"backtick runs of growing length",
     [](size_t n) {
       // Runs of length 1, 2, 3, ... until about 20n bytes.
       std::string text;
       // A code span closes only at a backtick run of the same length, and here no two runs are
       // equal, so each one is searched for in vain. For n = 1 the runs 1 to 5 give exactly 20
       // bytes.
       for (size_t length = 1; text.size() < 20 * n; ++length) {
         text.append(length, '`');
         text += 'a';
       }
       return text;
     }},
    {"backtick pairs", [](size_t n) { return repeat("`a``", n); }},
    {"one long backtick run", [](size_t n) { return repeat("`", n) + "a"; }},
    {"open angle brackets", [](size_t n) { return repeat("<", n); }},
    {"unclosed raw html", [](size_t n) { return repeat("<!-- <? <![CDATA[ <!D <a ", n / 4); }},
    {"link reference definitions and references",
     [](size_t n) {
       std::string text;
       // Each label is distinct, so the parser has to keep n definitions and look up n different
       // names.
       for (size_t i = 0; i < n; ++i)
         text += "[label" + std::to_string(i) + "]: /url" + std::to_string(i) + "\n";
       // The blank line separates the definitions from the paragraph that uses them.
       text += "\n";
       for (size_t i = 0; i < n; ++i) text += "[label" + std::to_string(i) + "] ";
       return text;
     }},
    {"one long reference used often",
     [](size_t n) { return "[a]: /" + repeat("x", 1000) + "\n\n" + repeat("[a] ", n); }},
    {"table with many columns",
     [](size_t n) { return repeat("|a", n) + "|\n" + repeat("|-", n) + "|\n" + repeat("|b", n) + "|\n"; }},
    {"table with many rows", [](size_t n) { return "|a|b|\n|-|-|\n" + repeat("|x|y|\n", n); }},
    {"pipes in a row", [](size_t n) { return "a|b\n-|-\n" + repeat("|", n) + "\n"; }},
    {"task list items", [](size_t n) { return repeat("- [ ] a\n", n); }},
    {"footnote references", [](size_t n) { return "[^a]: note\n\n" + repeat("[^a] [^b] ^[x] ", n / 4); }},
    {"nested inline footnotes", [](size_t n) { return repeat("^[", n) + "a" + repeat("]", n); }},
    {"nested footnote definitions", [](size_t n) { return repeat("[^a]: ", n) + "b\n"; }},
    {"nested definition bodies", [](size_t n) { return "term\n" + repeat(": ", n) + "a\n"; }},
    {"nested alerts", [](size_t n) { return repeat("> [!NOTE]\n", n / 10) + "a\n"; }},
    {"nested fenced quotes", [](size_t n) { return repeat(">>>\n", n / 4) + "a\n"; }},
    {"nested colon fences", [](size_t n) { return repeat(":::\n", n / 4) + "a\n"; }},
    {"dollar signs", [](size_t n) { return repeat("$a$$ ", n); }},
    {"autolink candidates", [](size_t n) { return repeat("www.a.b http://x.y a@b.c ", n / 8); }},
    {"unclosed fences", [](size_t n) { return repeat("```\n", n); }},
    {"setext headings and breaks", [](size_t n) { return repeat("a\n=\n---\n", n / 3); }},
    {"unterminated entities", [](size_t n) { return repeat("&#", n) + repeat("&a", n); }},
    {"backslashes", [](size_t n) { return repeat("\\", n); }},
    {"delimiter floods",
     [](size_t n) { return repeat("~", n) + repeat("=", n) + repeat("$", n) + repeat("%%", n); }},
};

}  // namespace

// Taken from the table itself, so loops over the count cover new entries without further changes.
size_t hostile_input_count() { return std::size(kGenerators); }

// index must be below hostile_input_count(), as it goes straight into the table.
HostileInput hostile_input(size_t index, size_t n) {
  return HostileInput{kGenerators[index].name, kGenerators[index].make(n)};
}

// Holds all texts in memory at the same time; for a large n, calling hostile_input for one index
// at a time needs far less.
std::vector<HostileInput> hostile_inputs(size_t n) {
  std::vector<HostileInput> inputs;
  for (size_t i = 0; i < hostile_input_count(); ++i) inputs.push_back(hostile_input(i, n));
  return inputs;
}

}  // namespace mdp::test
