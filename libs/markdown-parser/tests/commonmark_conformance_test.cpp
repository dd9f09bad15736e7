// Runs every example of the CommonMark 0.31.2 test suite (the commonmark-spec
// npm package) through the parser and the reference HTML rendering.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "markdown_parser/markdown_parser.h"
#include "support/html_renderer.h"

namespace {

// One test case of the suite. The number is the one-based position among the extracted examples,
// and the known-failures file refers to cases by it. Both texts keep a newline after each line, so
// they compare byte for byte with rendered output.
struct Example {
  int number = 0;
  std::string section;
  std::string markdown;
  std::string html;
};

// An unreadable file and an empty one both give "", so callers test the result for emptiness.
// Binary mode keeps line endings as they are on disk.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// A candidate counts only if it opens. The last path is returned unchecked, so a missing package
// shows up later as empty text.
std::string spec_path() {
  const char* root = std::getenv("OSTREL_SOURCE_DIR");
  std::string candidate = std::string(root ? root : "../..") + "/node_modules/commonmark-spec/spec.txt";
  if (std::ifstream(candidate)) return candidate;
  return OSTREL_TEST_MODULE_DIR "/../../node_modules/commonmark-spec/spec.txt";
}

// Scans left to right and never looks again at what it has inserted. The searched text must not be
// empty: an empty match would leave the start where it was and the loop would not end.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  for (size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
    out.append(text.substr(start, at - start));
    out.append(to);
    start = at + from.size();
  }
  out.append(text.substr(start));
  return out;
}

// Committed data of this module: from the source tree when ctest says where
// it is, else relative to the module directory (the test's working directory).
std::string data_path(const std::string& name) {
  // Opening the file as a probe lets a variable that is set but points elsewhere fall through to
  // the module directory.
  if (const char* root = std::getenv("OSTREL_SOURCE_DIR")) {
    std::string candidate = std::string(root) + "/libs/markdown-parser/tests/data/" + name;
    if (std::ifstream(candidate)) return candidate;
  }
  return OSTREL_TEST_MODULE_DIR "/tests/data/" + name;
}

// The extraction of the package's index.js: fenced "example" blocks split by
// a line holding ".", with "→" standing for a tab.
std::vector<Example> extract_examples(std::string text) {
  // Pairs go first. Replacing a lone "\r" first would turn "\r\n" into two newlines and add blank
  // lines to the examples.
  text = replace_all(replace_all(text, "\r\n", "\n"), "\r", "\n");
  size_t end_marker = text.find("\n<!-- END TESTS -->");
  // The extra byte keeps the newline in front of the marker, so the last line stays complete.
  if (end_marker != std::string::npos) text.resize(end_marker + 1);

  // Only a run of exactly 32 backticks delimits an example, so shorter fences inside one are
  // ordinary content.
  const std::string fence(32, '`');
  std::vector<Example> examples;
  std::string section;
  std::istringstream lines(text);
  std::string line;
  enum class State { Outside, Markdown, Html } state = State::Outside;
  Example current;
  while (std::getline(lines, line)) {
    switch (state) {
      case State::Outside:
        if (line == fence + " example") {
          // The previous example was moved from, which leaves its strings unspecified. They must
          // start empty because lines are appended to them.
          current = Example{};
          current.section = section;
          state = State::Markdown;
        } else if (!line.empty() && line[0] == '#') {
          size_t hashes = line.find_first_not_of('#');
          // For "## Tabs" hashes is 2 and the title starts at 3, giving "Tabs". A line of nothing
          // but hashes yields npos and keeps the current section.
          if (hashes != std::string::npos && hashes <= 6) {
            size_t start = line.find_first_not_of(' ', hashes);
            section = start == std::string::npos ? "" : line.substr(start);
          }
        }
        break;
      case State::Markdown:
        // Only the first "." line separates the halves. Once in the Html state, a further "." line
        // is expected output.
        if (line == ".") {
          state = State::Html;
        } else {
          current.markdown += line + "\n";
        }
        break;
      case State::Html:
        if (line == fence) {
          // Taken before the push, so the first example gets 1. An example still open when the
          // text ends is never pushed.
          current.number = static_cast<int>(examples.size()) + 1;
          current.markdown = replace_all(current.markdown, "\xE2\x86\x92", "\t");
          current.html = replace_all(current.html, "\xE2\x86\x92", "\t");
          examples.push_back(std::move(current));
          state = State::Outside;
        } else {
          current.html += line + "\n";
        }
        break;
    }
  }
  return examples;
}

// "NUMBER reason" per line; "#" starts a comment line.
std::map<int, std::string> read_known_failures(const std::string& path) {
  // A missing file gives an empty map, and then each failing example counts as unexpected. If a
  // number is listed twice, the later reason replaces the earlier one.
  std::map<int, std::string> known;
  std::istringstream lines(read_file(path));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t space = line.find(' ');
    // atoi stops at the space, so "12 reason" is stored under 12. A line without a leading number
    // lands under 0, which no example has.
    known[std::atoi(line.c_str())] = space == std::string::npos ? "" : line.substr(space + 1);
  }
  return known;
}

TEST(CommonMarkConformance, ExamplesRenderAsPublished) {
  std::string spec = read_file(spec_path());
  ASSERT_FALSE(spec.empty()) << "spec.txt of the commonmark-spec package not found at " << spec_path();
  std::vector<Example> examples = extract_examples(spec);
  // Pins the extraction itself: a change in the fence or marker handling that loses examples stops
  // the test here instead of lowering the count quietly.
  ASSERT_EQ(examples.size(), 652u);

  const std::map<int, std::string> known = read_known_failures(data_path("commonmark_known_failures.txt"));
  std::string floor_text = read_file(data_path("commonmark_floor.txt"));
  ASSERT_FALSE(floor_text.empty()) << "tests/data/commonmark_floor.txt missing";
  const int floor = std::atoi(floor_text.c_str());

  mdp::ParserOptions options;  // CommonMark: every extension off
  int passed = 0;
  std::string failing;
  std::string now_passing;
  for (const Example& example : examples) {
    mdp::NodeArena arena;
    mdp::NodeId root = mdp::parse_markdown_document(arena, example.markdown, options);
    std::string html = mdp::test::render_commonmark_html(arena, root);
    bool ok = html == example.html;
    if (ok) {
      ++passed;
      // A listed example that passes is only reported at the end and does not fail the test, so
      // the list can lag behind the parser.
      if (known.contains(example.number)) now_passing += " " + std::to_string(example.number);
      continue;
    }
    failing += " " + std::to_string(example.number);
    // Listed failures stay quiet here but still do not count as passed.
    if (!known.contains(example.number)) {
      ADD_FAILURE() << "example " << example.number << " (" << example.section << ")\n--- markdown\n"
                    << example.markdown << "--- expected\n"
                    << example.html << "--- got\n"
                    << html;
    }
  }
  std::printf("CommonMark conformance: %d of %zu examples\n", passed, examples.size());
  if (!failing.empty()) std::printf("Failing examples:%s\n", failing.c_str());
  if (!now_passing.empty()) std::printf("Listed as failing but passing now:%s\n", now_passing.c_str());
  // Listing more known failures silences them one by one, yet each still lowers the total, so the
  // floor catches a list that grows too far.
  EXPECT_GE(passed, floor) << "conformance fell below the committed floor";
}

// Readings the suite settles for CommonMark that must hold with the
// extensions on too, where "=", "~" and "_" are also their delimiters.
TEST(CommonMarkConformance, ExtensionsKeepTheCommonMarkReadings) {
  mdp::ParserOptions options;
  options.strikethrough = true;
  options.highlight = true;
  options.autolink = true;
  options.table = true;
  options.tasklist = true;
  struct Case {
    const char* markdown;
    const char* html;
  };
  // In "a=_b_" the first "_" has punctuation before it and a letter after it, so it can open. In
  // "a_=b_" it has a letter before it and punctuation after it, so it cannot. In the "2." item one
  // of the six spaces belongs to the marker and four make the code indent, which leaves " code".
  const Case cases[] = {
      // "=" and "~" before "_" are punctuation, so "_" opens.
      {"a=_b_ c\n", "<p>a=<em>b</em> c</p>\n"},
      {"a~_b_ c\n", "<p>a~<em>b</em> c</p>\n"},
      {"-vars=_non/default/myvars.json_\n", "<p>-vars=<em>non/default/myvars.json</em></p>\n"},
      {"a_=b_ c\n", "<p>a_=b_ c</p>\n"},
      {"x ==_y_== ~~_z_~~\n", "<p>x <mark><em>y</em></mark> <del><em>z</em></del></p>\n"},
      // Five spaces after a later item's marker start an indented code block.
      {"- a\n-     code\n", "<ul>\n<li>a</li>\n<li>\n<pre><code>code\n</code></pre>\n</li>\n</ul>\n"},
      {"1. a\n2.      code\n", "<ol>\n<li>a</li>\n<li>\n<pre><code> code\n</code></pre>\n</li>\n</ol>\n"},
      {"- a\n     b\n", "<ul>\n<li>a\nb</li>\n</ul>\n"},
      // A URL inside "_" emphasis ends before the closing "_".
      {"_see http://example.com_\n",
       "<p><em>see <a href=\"http://example.com\">http://example.com</a></em></p>\n"},
      {"_www.example.com_\n", "<p><em><a href=\"http://www.example.com\">www.example.com</a></em></p>\n"},
      {"see http://a.example_b.com x\n", "<p>see http://a.example_b.com x</p>\n"},
  };
  for (const Case& c : cases) {
    mdp::NodeArena arena;
    mdp::NodeId root = mdp::parse_markdown_document(arena, c.markdown, options);
    EXPECT_EQ(mdp::test::render_commonmark_html(arena, root), c.html) << "markdown: " << c.markdown;
  }
}

}  // namespace
