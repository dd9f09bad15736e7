#include "support/hostile_inputs.h"

#include <string_view>

namespace mdp::test {

namespace {

std::string repeat(std::string_view piece, size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (size_t i = 0; i < n; ++i) out += piece;
  return out;
}

}  // namespace

std::vector<HostileInput> hostile_inputs(size_t n) {
  std::vector<HostileInput> inputs;
  inputs.push_back({"nested block quotes", repeat(">", n) + " a\n"});
  inputs.push_back({"nested block quotes with spaces", repeat("> ", n) + "a\n" + repeat(">", n) + "\n"});
  inputs.push_back({"nested list markers", repeat("- ", n) + "a\n"});
  inputs.push_back({"nested ordered markers", repeat("1. ", n) + "a\n"});
  inputs.push_back({"nested mixed containers", repeat("> - ", n / 2) + "a\n"});
  inputs.push_back({"emphasis runs", repeat("*a **a ", n)});
  inputs.push_back({"open brackets then close brackets", repeat("[", n) + "a" + repeat("]", n)});
  inputs.push_back({"bracketed links nested", repeat("[", n) + "a" + repeat("](b)", n)});
  inputs.push_back({"open image brackets", repeat("![", n)});
  inputs.push_back({"unclosed link destinations", repeat("[a](b ", n)});
  {
    // Runs of growing length 1, 2, 3, ... until about 20n bytes.
    std::string text;
    for (size_t length = 1; text.size() < 20 * n; ++length) {
      text.append(length, '`');
      text += 'a';
    }
    inputs.push_back({"backtick runs of growing length", std::move(text)});
  }
  inputs.push_back({"backtick pairs", repeat("`a``", n)});
  inputs.push_back({"open angle brackets", repeat("<", n)});
  inputs.push_back({"unclosed raw html", repeat("<!-- <? <![CDATA[ <!D <a ", n / 4)});
  {
    std::string text;
    for (size_t i = 0; i < n; ++i) text += "[label" + std::to_string(i) + "]: /url" + std::to_string(i) + "\n";
    text += "\n";
    for (size_t i = 0; i < n; ++i) text += "[label" + std::to_string(i) + "] ";
    inputs.push_back({"link reference definitions and references", std::move(text)});
  }
  inputs.push_back({"one long reference used often", "[a]: /" + repeat("x", 1000) + "\n\n" + repeat("[a] ", n)});
  inputs.push_back({"table with many columns",
                    repeat("|a", n) + "|\n" + repeat("|-", n) + "|\n" + repeat("|b", n) + "|\n"});
  inputs.push_back({"table with many rows", "|a|b|\n|-|-|\n" + repeat("|x|y|\n", n)});
  inputs.push_back({"deeply nested emphasis", repeat("*", n) + "a" + repeat("*", n)});
  inputs.push_back({"alternating nested emphasis", repeat("*_", n / 2) + "a" + repeat("_*", n / 2)});
  inputs.push_back({"nested strong strike and highlight", repeat("**~~==", n / 6) + "a" + repeat("==~~**", n / 6)});
  inputs.push_back({"footnote references", "[^a]: note\n\n" + repeat("[^a] [^b] ^[x] ", n / 4)});
  inputs.push_back({"dollar signs", repeat("$a$$ ", n)});
  inputs.push_back({"autolink candidates", repeat("www.a.b http://x.y a@b.c ", n / 8)});
  inputs.push_back({"unclosed fences", repeat("```\n", n)});
  inputs.push_back({"setext headings and breaks", repeat("a\n=\n---\n", n / 3)});
  inputs.push_back({"task list items", repeat("- [ ] a\n", n)});
  return inputs;
}

}  // namespace mdp::test
