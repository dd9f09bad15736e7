/*
 * Checks how YAML and TOML front matter is turned into rows of fields and values, and when it
 * gives no table. A small splitter finds the block between its fences and hands fence, body and
 * range to the reader, and a second helper flattens the resulting table into pairs of strings
 * while comparing positioned texts with the document. Most tests compare those pairs or only ask
 * whether there are any; the rest check byte positions, the stripping of fences and the table
 * built in a render tree. The reader sees the body without its fences but is also given the whole
 * document, since positions count from the document's start.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "frontmatter/frontmatter.h"
#include "render/lower.h"

namespace ostrel::markdown {
namespace {

// The body is a view into the document passed to split, so that document must outlive this value.
struct Split {
  FrontMatterFence fence;
  std::string_view body;
  // Covers both fence lines and the line break after the closing one, but no blank line that
  // follows: "---\na: 1\n---\n\n" gives 0 to 13 of its 14 bytes.
  SourceRange range;
};

// Length of the line break at eol: 2 for "\r\n", 1 for a lone "\r" or "\n", 0 at the end of the
// text. The 0 lets a closing fence be the last line without a break.
std::size_t line_break(std::string_view s, std::size_t eol) {
  if (eol >= s.size()) return 0;
  return s[eol] == '\r' && eol + 1 < s.size() && s[eol + 1] == '\n' ? 2 : 1;
}

// The front-matter block at the top of a document, as the parser delimits it.
Split split(std::string_view doc) {
  // Without any line break this is npos, and so is pos below; the loop is then skipped and the
  // failure is reported.
  const std::size_t first = doc.find_first_of("\r\n");
  const std::string_view fence = doc.substr(0, first);
  std::size_t pos = first + line_break(doc, first);
  const std::size_t body_start = pos;
  while (pos < doc.size()) {
    std::size_t eol = doc.find_first_of("\r\n", pos);
    if (eol == std::string_view::npos) eol = doc.size();
    // The whole line has to equal the opening one, so "----" or an indented "---" does not close
    // the block. The body keeps its last line break, because pos stands at the start of the
    // closing line.
    if (doc.substr(pos, eol - pos) == fence) {
      return {fence == "+++" ? FrontMatterFence::Toml : FrontMatterFence::Yaml,
              doc.substr(body_start, pos - body_start), SourceRange{0, eol + line_break(doc, eol)}};
    }
    pos = eol + line_break(doc, eol);
  }
  // Unlike an ASSERT, this may stand in a function that returns a value: it records the failure
  // and goes on.
  ADD_FAILURE() << "no closing fence";
  return {};
}

using Rows = std::vector<std::pair<std::string, std::string>>;

// Rows as (field, value) texts, the texts of a cell joined with "|"; checks
// that every positioned text stands at its position in the document.
std::optional<Rows> read(std::string_view doc) {
  // The rows returned own their strings, so a caller may pass a temporary document.
  const Split s = split(doc);
  auto table = read_front_matter(s.fence, s.body, s.range, doc);
  if (!table) return std::nullopt;
  EXPECT_EQ(table->range, s.range);
  Rows rows;
  for (const auto& row : table->rows) {
    std::pair<std::string, std::string> out;
    // Pairs of pointers, so that the text collected for each cell lands in out and not in a copy.
    for (auto [cell, text] : {std::pair{&row.field, &out.first}, std::pair{&row.value, &out.second}}) {
      for (const auto& t : cell->texts) {
        if (!text->empty()) *text += "|";
        *text += t.text;
        if (t.range) {
          // Keys and values are trimmed; a section text adds its ".".
          const std::string_view at = doc.substr(t.range->start, t.range->end - t.range->start);
          std::string_view expected = t.text;
          // Told by address, so t must stay a reference. Of the texts "server." and "port" only
          // the first loses its last character, and "server" is looked for in its range.
          if (&t != &cell->texts.back()) expected.remove_suffix(1);
          EXPECT_NE(at.find(expected), std::string_view::npos) << t.text << " at " << t.range->start;
        }
      }
    }
    rows.push_back(std::move(out));
  }
  // The first row is the heading, which has no place in the source. It is checked here and then
  // dropped, so expected rows list only the document's own pairs.
  EXPECT_FALSE(table->rows.front().field.range.has_value());
  EXPECT_EQ(rows.front(), (std::pair<std::string, std::string>{"Field", "Value"}));
  rows.erase(rows.begin());
  return rows;
}

TEST(FrontMatterReader, CleanMappingsBecomeRows) {
  struct Case {
    const char* doc;
    Rows rows;
  };
  // Values stay as written: quotes and brackets are kept, and a nested mapping is one value with
  // its inner breaks and indentation. A key without a value still makes a row. A TOML section
  // becomes a text of its own before the key, while the dotted key a.b stays one text.
  const Case cases[] = {
      {"---\ntitle: Hello\ntags: [a, b]\n---\n", {{"title", "Hello"}, {"tags", "[a, b]"}}},
      {"---\na: 'x'\nm:\n  x: 1\n  y: 2\n---\n", {{"a", "'x'"}, {"m", "x: 1\n  y: 2"}}},
      {"---\ndraft:\nb: 2\n---\n\n", {{"draft", ""}, {"b", "2"}}},
      {"---\n{a: 1, b: x}\n---\n", {{"a", "1"}, {"b", "x"}}},
      {"+++\na = 1\n[server]\nport = 80\n[[items]]\nname = \"x\"\n+++\n",
       {{"a", "1"}, {"server.|port", "80"}, {"items.|name", "\"x\""}}},
      {"+++\na.b = 1\nt = { x = 1 }\n+++\n", {{"a.b", "1"}, {"t", "{ x = 1 }"}}},
      {"---\r\ntitle: Hello\r\nx: 1\r\n---\r\n", {{"title", "Hello"}, {"x", "1"}}},
      {"---\rtitle: Hello\rx: 1\r---\r", {{"title", "Hello"}, {"x", "1"}}},
      {"+++\r\n[s]\r\nk = 'v'\r\n+++\r\n", {{"s.|k", "'v'"}}},
  };
  for (const auto& c : cases) {
    const auto rows = read(c.doc);
    ASSERT_TRUE(rows.has_value()) << c.doc;
    EXPECT_EQ(*rows, c.rows) << c.doc;
  }
}

TEST(FrontMatterReader, AnythingButACleanMappingGivesNothing) {
  // A syntax error drops the whole block: the "a: 1" before the badly indented line does not come
  // back as a row.
  const char* cases[] = {
      "---\n- a\n- b\n---\n",          // list
      "---\n[a, b]\n---\n",            // flow list
      "---\njust text\n---\n",         // scalar
      "---\n---\n",                    // empty
      "---\n# only a comment\n---\n",  // no pairs
      "---\na: [1, 2\n---\n",          // syntax error
      "---\na: 1\n b: 2\n---\n",       // bad indentation
      "+++\na = \n+++\n",              // TOML syntax error
      "+++\n# nothing\n+++\n",         // no pairs
  };
  for (const char* doc : cases) {
    EXPECT_FALSE(read(doc).has_value()) << doc;
  }
}

// Deeply nested values are one value each and read on a preview-sized stack.
TEST(FrontMatterReader, DeepNestingOnASmallStack) {
  struct Job {
    std::string yaml, toml;
    std::optional<Rows> yaml_rows, toml_rows;
  } job;
  // As deep as the budget allows.
  job.yaml = "---\na: " + std::string(16000, '[') + std::string(16000, ']') + "\nb: 1\n---\n";
  job.toml = "+++\na = " + std::string(16000, '[') + std::string(16000, ']') + "\n+++\n";
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // 512 KiB over 16000 levels leaves about 32 bytes a level, too little for a reader that calls
  // itself once per bracket.
  pthread_attr_setstacksize(&attr, 512 * 1024);
  pthread_t thread;
  // Captures nothing, as pthread_create takes a plain function pointer; everything goes through
  // the Job.
  auto run = [](void* arg) -> void* {
    auto* j = static_cast<Job*>(arg);
    j->yaml_rows = read(j->yaml);
    j->toml_rows = read(j->toml);
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, &job), 0);
  // The results may be read only after the join, and job lives on this stack, so the thread must
  // be done before the test returns.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  ASSERT_TRUE(job.yaml_rows.has_value());
  ASSERT_EQ(job.yaml_rows->size(), 2u);
  EXPECT_EQ(job.yaml_rows->at(0).second.size(), 32000u);
  ASSERT_TRUE(job.toml_rows.has_value());
  EXPECT_EQ(job.toml_rows->at(0).second.size(), 32000u);
}

// A block over the budget gives nothing before any parse (the preview shows
// it as code); one just within it is read. Marks are line breaks and
// punctuation; long values cost little.
TEST(FrontMatterReader, ABlockOverItsBudgetGivesNothing) {
  const std::size_t marks = kFrontMatterLimits.max_marks;
  // Each key costs two marks, its colon and its line break: keys(3, 2) gives "k0: vv\nk1: vv\nk2:
  // vv\n" with 6. So marks / 2 keys just fit and one more goes over, for an odd limit too.
  const auto keys = [](std::size_t n, std::size_t value_bytes) {
    std::string body;
    for (std::size_t i = 0; i < n; ++i)
      body += "k" + std::to_string(i) + ": " + std::string(value_bytes, 'v') + "\n";
    return body;
  };
  // Each body ends with a line break, so that the closing fence starts a line. "TOML within it"
  // spends marks - 2 breaks, one "=" and a last break, exactly the limit; the long value makes a
  // body 4 bytes under the byte limit, the one past it 4 bytes over.
  const struct {
    const char* what;
    std::string body;
    bool read;
  } cases[] = {
      {"keys at the budget of marks", keys(marks / 2, 10), true},
      {"one key more", keys(marks / 2 + 1, 10), false},
      {"a flood of comments", "a: 1\n" + std::string(marks, '#') + "\n", false},
      {"a flood of list items", "a: [" + std::string(marks, ',') + "]\n", false},
      {"a flood of brackets", "a: " + std::string(marks, '{') + "\n", false},
      {"TOML past the budget", std::string(marks, '\n') + "a = 1\n", false},
      {"TOML within it", std::string(marks - 2, '\n') + "a = 1\n", true},
      {"a long value within the byte budget",
       "a: " + std::string(kFrontMatterLimits.max_body_bytes - 8, 'x') + "\n", true},
      {"a value past the byte budget", "a: " + std::string(kFrontMatterLimits.max_body_bytes, 'x') + "\n",
       false},
  };
  for (const auto& c : cases) {
    // The description picks the fence, so the name of a TOML case must begin with "TOML".
    const bool toml = std::string_view(c.what).starts_with("TOML");
    const std::string fence = toml ? "+++" : "---";
    const auto rows = read(fence + "\n" + c.body + fence + "\n");
    EXPECT_EQ(rows.has_value(), c.read) << c.what;
  }
}

// The grammar's scanner saves its stack of indents into a fixed buffer, which
// holds some 250 levels: deeper front matter does not read as a mapping (and
// stays in its buffer), shallower reads as one value.
TEST(FrontMatterReader, DeepIndentation) {
  for (int depth : {200, 300}) {
    std::string doc = "---\na:\n";
    // Level i is indented by 2 * i spaces; at depth 200 the last key has 400 and the value below
    // it 402.
    for (int i = 1; i <= depth; ++i) doc += std::string(2 * i, ' ') + "k:\n";
    doc += std::string(2 * depth + 2, ' ') + "v\nb: 1\n---\n";
    const auto rows = read(doc);
    if (depth > 250) {
      EXPECT_FALSE(rows.has_value());
      continue;
    }
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ(rows->at(0).first, "a");
    // The key after the nesting is still a row of its own, so all the open levels were closed
    // before it.
    EXPECT_EQ(rows->at(1), (std::pair<std::string, std::string>{"b", "1"}));
  }
}

TEST(FrontMatterReader, PositionsPointIntoTheDocument) {
  const std::string doc = "---\r\ntitle: Hello\r\n---\r\n";
  const Split s = split(doc);
  // The opening fence and its "\r\n" fill bytes 0 to 4. The key "title" then takes 5 to 10, end
  // excluded, and "Hello" starts at 12, after the colon and the space.
  EXPECT_EQ(front_matter_body_offset(doc, s.range), 5u);
  auto table = read_front_matter(s.fence, s.body, s.range, doc);
  ASSERT_TRUE(table.has_value());
  ASSERT_EQ(table->rows.size(), 2u);
  const auto& row = table->rows[1];
  EXPECT_EQ(row.field.range, (SourceRange{5, 10}));
  EXPECT_EQ(row.field.texts.at(0).range, (SourceRange{5, 10}));
  EXPECT_EQ(row.value.range, (SourceRange{12, 17}));

  // A range outside the document, off a character boundary or without a line
  // break gives nothing.
  EXPECT_FALSE(front_matter_body_offset(doc, SourceRange{0, doc.size() + 1}).has_value());
  // Byte 1 is the second half of a two-byte character; the range ends within the text and holds a
  // line break, so only its start rules it out.
  EXPECT_FALSE(front_matter_body_offset("\xC3\xA9---\n", SourceRange{1, 6}).has_value());
  EXPECT_FALSE(front_matter_body_offset("---", SourceRange{0, 3}).has_value());
}

TEST(FrontMatterReader, FencesAreStrippedFromABlockThatStillHasThem) {
  using F = FrontMatterFence;
  // The body keeps its last line break, and blank lines after the closing fence go with it. Unless
  // both fences are found, the text comes back unchanged.
  const std::tuple<F, std::string_view, std::string_view> cases[] = {
      {F::Yaml, "---\na: 1\n---\n", "a: 1\n"},
      {F::Yaml, "---\r\na: 1\r\n---\r\n\r\n", "a: 1\r\n"},
      {F::Yaml, "---\ra: 1\r---", "a: 1\r"},
      {F::Yaml, "---\n---\n", ""},
      {F::Toml, "+++\na = 1\n+++", "a = 1\n"},
      {F::Yaml, "a: 1\n", "a: 1\n"},                        // already the body
      {F::Toml, "---\na = 1\n---\n", "---\na = 1\n---\n"},  // not its fence
      {F::Yaml, "---\na: 1\n", "---\na: 1\n"},              // no closing fence
  };
  for (const auto& [fence, text, body] : cases) {
    EXPECT_EQ(strip_front_matter_fences(fence, text), body) << text;
  }
}

TEST(FrontMatterReader, BuildsARenderTableOfTwoUnalignedColumns) {
  const std::string doc = "+++\n[server]\nport = 80\n+++\n";
  const Split s = split(doc);
  RenderTree tree;
  // The document node has to be there first, as index 0 is the parent given to add.
  tree.nodes.emplace_back();
  const RenderId fm = tree.add(RenderKind::FrontMatter, 0);
  tree[fm].language = FrontMatterLanguage::Toml;
  tree[fm].text = std::string(s.body);
  tree[fm].set_range(s.range.start, s.range.end);

  const auto table = front_matter_table(tree, fm, doc);
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(tree.children(tree[0]).size(), 1u);  // the table is not attached
  // This reference and those below hold only while no node is added, since the first chunk may
  // move its nodes as it grows. The later call of front_matter_table adds some, so what follows it
  // goes by index again.
  const RenderNode& t = tree[*table];
  EXPECT_EQ(t.kind, RenderKind::Table);
  EXPECT_EQ(t.extra_or_empty().alignments, (std::vector<Alignment>{Alignment::None, Alignment::None}));
  EXPECT_EQ(t.start(), 0u);
  EXPECT_EQ(t.end(), doc.size());
  ASSERT_EQ(tree.children(t).size(), 2u);
  EXPECT_EQ(tree[tree.children(t)[0]].kind, RenderKind::TableHead);
  const RenderNode& row = tree[tree.children(t)[1]];
  EXPECT_EQ(row.kind, RenderKind::TableRow);
  ASSERT_EQ(tree.children(row).size(), 2u);
  const RenderNode& key = tree[tree.children(row)[0]];
  ASSERT_EQ(tree.children(key).size(), 2u);
  EXPECT_EQ(tree[tree.children(key)[0]].text, "server.");
  EXPECT_EQ(tree[tree.children(key)[1]].text, "port");
  // The cell's range covers the key alone, although its texts begin with the section name from the
  // line above.
  EXPECT_EQ(doc.substr(key.start(), key.end() - key.start()), "port");
  EXPECT_EQ(tree[tree.children(tree[tree.children(row)[1]]).at(0)].text, "80");

  // A node that still holds its fence lines reads the same.
  tree[fm].text = doc;
  const auto again = front_matter_table(tree, fm, doc);
  ASSERT_TRUE(again.has_value());
  // From the table to its second row, that row's first cell and the cell's second text.
  EXPECT_EQ(
      tree[tree.children(tree[tree.children(tree[tree.children(tree[*again]).at(1)]).at(0)]).at(1)].text,
      "port");

  // The node's text decides, not the document: doc still holds a valid block, yet the unclosed
  // bracket gives no table.
  tree[fm].text = "a = [";
  EXPECT_FALSE(front_matter_table(tree, fm, doc).has_value());
}

}  // namespace
}  // namespace ostrel::markdown
