// Content streams as operations: the counting scan, comment removal and the parser.
#include <gtest/gtest.h>

#include "extractor/content_decode.h"

namespace pagesift::extractor {
namespace {

// The limit of 100 lies far above each expected count, so the scan never stops early here. In the
// fourth case T*, W*, b* and both quote operators count, while the strings and numbers between
// them do not.
TEST(ContentCount, OperatorsCountAndOperandKeywordsDoNot) {
  const struct {
    const char* content;
    std::size_t ops;
  } cases[] = {
      {"true false null", 0},
      {"q Q", 2},
      {"0 0 m 10 10 l S", 3},
      {"T* W* b* (x) ' 1 2 (y) \"", 5},
      {"(a (b) \\) Tj) Tj", 1},
      // An inline image ends at the first EI with white space on both sides.
      {"BI /W 1 ID xxEI yy EI Q", 2},
  };
  // For the inline image, BI through its closing EI counts as one operation and Q as the second;
  // the EI in "xxEI" has no white space before it, so it is still data.
  for (const auto& c : cases) EXPECT_EQ(count_content_operations(c.content, 100), c.ops) << c.content;
}

TEST(ContentCount, TheOperationLimitIsInclusive) {
  std::string content;
  for (int i = 0; i < 1000; ++i) content += "q ";
  EXPECT_EQ(decode_content_streams(content, 1000).kind, DecodedKind::Operations);
  // The appended Q is operation 1001, the first one past the limit.
  EXPECT_EQ(decode_content_streams(content + "Q", 1000).kind, DecodedKind::TooManyOperations);
}

// The line end after a comment is kept. In the first case the space before the percent sign and
// the one replacing the comment leave two in a row.
TEST(ContentComments, CommentsBecomeOneSpaceOutsideStringsOnly) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"(50%) Tj % note\nET", "(50%) Tj  \nET"},
      {"(a\\)%b) Tj", "(a\\)%b) Tj"},
      {"<< /A 1 >>%c\nq", "<< /A 1 >> \nq"},
      {"<</A (%)>> BDC", "<</A (%)>> BDC"},
      {"%only", " "},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_content_comments(c.in), c.out) << c.in;
}

TEST(ContentParse, OperandsOfEveryKind) {
  ContentOps ops;
  std::string error;
  // The escape \051 is octal for a closing parenthesis, so it must not end the string. The odd
  // last digit of <4142 3> is padded with a zero, giving bytes 41 42 30, or "AB0".
  ASSERT_TRUE(parse_content("/F1 12 Tf [(a\\051b) -250 <4142 3>] TJ /P <</MCID 3 /X [1 [2]]>> BDC -.5 +3. w",
                            ops, error));
  ASSERT_EQ(ops.operations.size(), 4u);
  std::vector<std::uint32_t> top;
  ops.top_level(ops.operations[0], top);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(ops.operands[top[0]].text, "F1");
  EXPECT_EQ(ops.operands[top[1]].kind, OperandKind::Integer);

  ops.top_level(ops.operations[1], top);
  ASSERT_EQ(top.size(), 1u);
  std::vector<std::uint32_t> elems;
  ops.elements(top[0], elems);
  ASSERT_EQ(elems.size(), 3u);
  EXPECT_EQ(ops.operands[elems[0]].text, "a)b");
  EXPECT_FLOAT_EQ(ops.operands[elems[1]].real, -250);
  EXPECT_EQ(ops.operands[elems[2]].text, "AB0");

  // The nested array under /X belongs to the dictionary, so BDC still has two top-level operands:
  // the name and the dictionary.
  ops.top_level(ops.operations[2], top);
  ASSERT_EQ(top.size(), 2u);
  const Operand* mcid = ops.lookup(top[1], "MCID");
  ASSERT_NE(mcid, nullptr);
  EXPECT_EQ(mcid->integer, 3);
  EXPECT_EQ(ops.lookup(top[1], "Y"), nullptr);

  ops.top_level(ops.operations[3], top);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_FLOAT_EQ(ops.operands[top[0]].real, -0.5f);
  EXPECT_FLOAT_EQ(ops.operands[top[1]].real, 3.0f);
}

TEST(ContentParse, NonFiniteNumbersAreNotNumbers) {
  ContentOps ops;
  std::string error;
  // Sixty nines exceed the range of a float. The parse still succeeds and the operand keeps its
  // place, but it does not pass as a number.
  ASSERT_TRUE(parse_content(std::string(60, '9') + ".5 w", ops, error));
  std::vector<std::uint32_t> top;
  ops.top_level(ops.operations[0], top);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_FALSE(ops.operands[top[0]].is_number());
}

TEST(ContentParse, DeepNestingIsALimitReachedWithoutRecursion) {
  ContentOps ops;
  std::string error;
  // Nesting of exactly the limit parses, even though no bracket is closed.
  EXPECT_TRUE(parse_content(std::string(kMaxOperandNesting, '[') + " TJ", ops, error));
  const auto deep = decode_content_streams(std::string(100'000, '[') + " TJ", 10);
  EXPECT_EQ(deep.kind, DecodedKind::TooDeep);
  EXPECT_FALSE(deep.message.empty());
}

TEST(ContentParse, InlineImageDataIsSkippedAndStrayClosersIgnored) {
  ContentOps ops;
  std::string error;
  // Neither EI inside the data has white space on both sides; only the one before the line end
  // does. The closers after it match nothing and add no operand to Tj.
  ASSERT_TRUE(parse_content("BI /W 2 /H 1 ID \x01Tj)EI\x01 EI\n] >> (a) Tj", ops, error));
  ASSERT_EQ(ops.operations.size(), 2u);
  EXPECT_EQ(ops.operations[0].op, "BI");
  // An empty operand range: the image's /W and /H entries are not handed on with BI.
  EXPECT_EQ(ops.operations[0].first, ops.operations[0].end);
  EXPECT_EQ(ops.operations[1].op, "Tj");
}

TEST(ContentParse, ReferencesFoldIntoOneOperand) {
  ContentOps ops;
  std::string error;
  ASSERT_TRUE(parse_content("/Span 12 0 R BDC", ops, error));
  ASSERT_EQ(ops.operations.size(), 1u);
  std::vector<std::uint32_t> top;
  ops.top_level(ops.operations[0], top);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(ops.operands[top[1]].kind, OperandKind::Reference);
  // The integer holds the object number, not the generation 0.
  EXPECT_EQ(ops.operands[top[1]].integer, 12);
}

}  // namespace
}  // namespace pagesift::extractor
