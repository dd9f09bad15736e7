/*
 * Checks how spreadsheet number formats turn cell values into text. A format code goes through
 * parse_number_format, or an id goes through resolve_number_format or a FormatResolver, and the
 * resulting format pointer is passed to format_cell_number or format_cell_text. A null pointer is
 * a legal input to both renderers and gives the plain value, so a code the parser refuses still
 * yields readable text. Lower-level tests pin the digit rounding, the parsed section fields and
 * the accepted grammar.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "formats/sheets/number_format.h"

namespace folivex::formats::sheets {
namespace {

// A failed parse becomes a null format here, which is how a refused code reaches the plain
// rendering. The pointer refers into the local f, so the text must be produced before this
// function returns.
std::string num(std::string_view code, double v, bool date1904 = false) {
  auto f = parse_number_format(code);
  return format_cell_number(f ? &*f : nullptr, v, date1904);
}

// The custom map is empty, so the id alone decides the format. f keeps shared ownership while the
// raw pointer from get() is in use.
std::string builtin(std::uint32_t id, double v, bool date1904 = false) {
  static const std::map<std::uint32_t, std::string> kNone;
  SharedFormat f = resolve_number_format(id, kNone);
  return format_cell_number(f.get(), v, date1904);
}

TEST(NumberFormatRendering, TableOfCodesAndValues) {
  struct Case {
    const char* code;
    double value;
    const char* expected;
  };
  const Case cases[] = {
      {"#,##0.00", 1234567.891, "1,234,567.89"},
      {"#,##0.00", -1234.5, "-1,234.50"},
      {"0.00", 2.675, "2.68"},
      {"0.00", 0.0006, "0.00"},
      {"0.00", 0.006, "0.01"},
      {"0.00", 0.004, "0.00"},
      {"0.00", -0.001, "-0.00"},
      {"0.##", 5, "5"},
      {"0.??", 5, "5.  "},
      {"0.", 5, "5."},
      {"#,##0,", 1234567, "1,235"},
      {"0.0,,", 1234567, "1.2"},
      {"0%", 0.125, "13%"},
      {"0.00%", 0.125, "12.50%"},
      {"0.00E+00", 12345, "1.23E+04"},
      {"0.00E+00", 0.00012, "1.20E-04"},
      {"##0.0E+0", 12345, "12.3E+3"},
      {"0.00E+00", 0, "0.00E+00"},
      {"0.00E+00", 9.999, "1.00E+01"},
      {"# ?/?", 1.25, "1 1/4"},
      {"# ?/?", 3, "3 "},
      {"# ?/?", 0.5, " 1/2"},
      {"?/?", 1.5, "3/2"},
      {"# ?\?/?\?", 0.3333, "  1/ 3"},
      {"# ?/8", 2.5, "2 4/8"},
      {"# ?/8", 3, "3 "},
      {"# ?/?", 0.99, "1 "},
      {"# ??\?/??\?", 3.14159265358979, "3  16/113"},
      {"0;(0)", -5, "(5)"},
      {"0", -5, "-5"},
      {"0;0;\"zero\"", 0, "zero"},
      {"[>100]\"big\";0", 150, "big"},
      {"[>100]\"big\";0", 50, "50"},
      {"[<0]0;[>0]0", 0, "0"},
      {"[Red]0.0", 3, "3.0"},
      {"\"Total: \"General", 3.5, "Total: 3.5"},
      {"@", 2.5, "2.5"},
      {"#,##0 [$\xE2\x82\xAC-407]", 1000, "1,000 \xE2\x82\xAC"},
      {"[$\xE2\x82\xAC-407]#,##0.00", 1234.5,
       "\xE2\x82\xAC"
       "1,234.50"},
      {"[$$-409]#,##0.00", 12.5, "$12.50"},
      {"#,##0 \xE2\x82\xAC", 2.5, "2.5"},  // unquoted euro sign: unsupported, General
  };
  for (const Case& c : cases) {
    EXPECT_EQ(num(c.code, c.value), c.expected) << c.code << " with " << c.value;
  }
  // The exact binary value of 1e300 has other digits after the leading ones; the expected zeros
  // show that digits beyond the kept precision are filled, not printed.
  EXPECT_EQ(num("0", 1e300), "1" + std::string(300, '0'));
  // Values that are not finite bypass the code and give fixed words.
  EXPECT_EQ(num("0", std::nan("")), "NaN");
  EXPECT_EQ(num("0", std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(num("0", -std::numeric_limits<double>::infinity()), "-inf");
}

TEST(NumberFormatRendering, TextSections) {
  auto render = [](std::string_view code, std::string_view t) {
    auto f = parse_number_format(code);
    return format_cell_text(f ? &*f : nullptr, t);
  };
  EXPECT_EQ(render("@", "x"), "x");
  EXPECT_EQ(render("0;0;0;@", "x"), "x");
  EXPECT_EQ(render("\"<\"@\">\"", "x"), "<x>");
  // A code with only number sections leaves text unchanged, and so does the refused code in the
  // next check.
  EXPECT_EQ(render("0.0", "x"), "x");
  EXPECT_EQ(render("\"unclosed", "x"), "x");
  // A format repeating the text is capped per cell.
  const std::string many(5000, '@');
  const std::string big(1000, 'a');
  // Without the cap this would be 5000 copies of 1000 bytes, about 5 MB for one cell.
  EXPECT_LE(render(many, big).size(), kMaxCellTextBytes);
}

TEST(GeneralRendering, ShortestTextAtFifteenDigits) {
  // The sum is stored as 0.30000000000000004; cutting to fifteen significant digits gives 0.3. The
  // same limit turns 123456789012345.6, which has sixteen digits, into a rounded integer. Large
  // and small magnitudes are written out in full, without an exponent.
  EXPECT_EQ(format_float_shortest(0.1 + 0.2), "0.3");
  EXPECT_EQ(format_float_shortest(1.0 / 3), "0.333333333333333");
  EXPECT_EQ(format_float_shortest(1e21), "1" + std::string(21, '0'));
  EXPECT_EQ(format_float_shortest(1e-7), "0.0000001");
  EXPECT_EQ(format_float_shortest(-0.0), "-0");
  EXPECT_EQ(format_float_shortest(45000.75), "45000.75");
  EXPECT_EQ(format_float_shortest(1.2345678901234568e20), "123456789012346000000");
  EXPECT_EQ(format_float_shortest(123456789012345.6), "123456789012346");
  EXPECT_EQ(format_float_shortest(-1e-300).substr(0, 8), "-0.00000");
}

TEST(FixedPointDigits, RoundsHalfUpAtFifteenDigits) {
  auto fd = fixed_point_digits(0.006, 2);  // the kept part is empty and rounds up to one
  ASSERT_TRUE(fd);
  EXPECT_EQ(fd->integer, "");
  EXPECT_EQ(fd->decimals, "01");
  // Half goes up, not to the even neighbour, which would be 0.
  fd = fixed_point_digits(0.5, 0);
  ASSERT_TRUE(fd);
  EXPECT_EQ(fd->integer, "1");
  // An excessive number of decimals and a negative value both return no result, so a caller has to
  // split off the sign first.
  EXPECT_FALSE(fixed_point_digits(1, 513));
  EXPECT_FALSE(fixed_point_digits(-1, 2));
}

TEST(DateRendering, BuiltInIdsAndSerials) {
  struct Case {
    std::uint32_t id;
    double value;
    bool date1904;
    const char* expected;
  };
  // Output has one fixed shape whatever the built-in code says: id 18 gives 18:00:00. Serial 60 is
  // the 1900-02-29 that never existed, so it prints as a number, as do serials outside the date
  // range. Id 22 leaves out a zero time and, for serials below 1, the date. Id 20 drops whole days
  // (1.75 gives 18:00:00) while id 46 counts them as hours (1.5 gives 36:00:00). Rounding to a
  // full day wraps to 00:00:00 under id 20 but moves id 22 to the next date.
  const Case cases[] = {
      {14, 45000, false, "2023-03-15"},
      {14, 45000.75, false, "2023-03-15"},
      {22, 45000.75, false, "2023-03-15 18:00:00"},
      {22, 45000, false, "2023-03-15"},
      {14, 60, false, "60"},
      {14, 59, false, "1900-02-28"},
      {14, 61, false, "1900-03-01"},
      {14, 1, false, "1900-01-01"},
      {14, 0, false, "0"},
      {14, -1, false, "-1"},
      {14, 2958465, false, "9999-12-31"},
      {14, 2958466, false, "2958466"},
      {14, 1, true, "1904-01-02"},
      {20, 0.75, false, "18:00:00"},
      {20, 1.75, false, "18:00:00"},
      {18, 0.75, false, "18:00:00"},
      {46, 1.5, false, "36:00:00"},
      {46, -0.5, false, "-12:00:00"},
      {45, 0.5, false, "12:00:00"},
      {22, 0.5, false, "12:00:00"},
      {14, 0.5, false, "0.5"},
      {20, 0.99999999, false, "00:00:00"},
      {22, 45000.99999999, false, "2023-03-16"},
      {47, 0.5, false, "12:00:00"},
      {37, -1234, false, "(1,234)"},
      {37, 1234, false, "1,234 "},
      {49, 2.5, false, "2.5"},
      {5, 2.5, false, "2.5"},
      {50, 2.5, false, "2.5"},
      {12, 1.25, false, "1 1/4"},
      {11, 12345, false, "1.23E+04"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(builtin(c.id, c.value, c.date1904), c.expected) << "id " << c.id << " with " << c.value;
  }
}

TEST(FormatResolution, CustomCodesOverrideAndCache) {
  // Id 14 is a built-in date and id 50 has no built-in rendering of its own in the table above, so
  // both show that the workbook's own codes win.
  std::map<std::uint32_t, std::string> custom{{50, "0.0"}, {14, "0.000"}, {164, "yyyy-mm-dd"}, {165, ""}};
  FormatResolver r(&custom);
  EXPECT_EQ(format_cell_number(r.resolve(50).get(), 2, false), "2.0");
  EXPECT_EQ(format_cell_number(r.resolve(14).get(), 2, false), "2.000");
  // Equal pointers prove that the second call returns the stored format instead of parsing again.
  EXPECT_EQ(r.resolve(164).get(), r.resolve(164).get());
  EXPECT_EQ(format_cell_number(r.resolve(164).get(), 45000, false), "2023-03-15");
  // The parser accepts an empty code, but the resolver maps it to null, just as it does for id 0.
  EXPECT_EQ(r.resolve(165), nullptr);
  EXPECT_EQ(r.resolve(0), nullptr);
}

TEST(FormatParser, CompiledShapes) {
  auto f = parse_number_format("#,##0.00");
  ASSERT_TRUE(f);
  const FormatSection& s = f->sections[0];
  EXPECT_TRUE(s.grouping);
  // The four placeholders of "#,##0" are counted; the grouping comma is not.
  EXPECT_EQ(s.integer_count, 4u);
  EXPECT_EQ(s.decimal_count, 2u);
  EXPECT_EQ(parse_number_format("#,##0,")->sections[0].scale_count, 1u);
  EXPECT_EQ(parse_number_format("0.0,,")->sections[0].scale_count, 2u);
  auto frac = parse_number_format("# ?/8");
  ASSERT_TRUE(frac);
  EXPECT_EQ(frac->sections[0].denominator, Denominator::Fixed);
  EXPECT_EQ(frac->sections[0].fixed_denominator, 8u);
  auto d = parse_number_format("m/d/yy h:mm");
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->sections[0].has_date);
  EXPECT_TRUE(d->sections[0].has_time);
  auto t = parse_number_format("h:mm");
  // The mm after h is read as minutes. Taken as a month it would set has_date.
  EXPECT_FALSE(t->sections[0].has_date);
  EXPECT_TRUE(parse_number_format("[h]:mm:ss")->sections[0].elapsed);

  // These only have to parse; how they render is not checked here.
  const char* supported[] = {"0.00E+00",
                             "[Red]0.0",
                             "[color 56]0",
                             "[$-409]0",
                             "\"#,##0 \xE2\x82\xAC\"",
                             "0;0;0;@",
                             "0;0;0;",
                             "[>100]0;[<-100]0;0",
                             "yyyy-mm-dd",
                             "h:mm AM/PM",
                             "0.0 yy",
                             "\"Total \"General",
                             "0/0/0",
                             ",0",
                             ""};
  for (const char* c : supported) EXPECT_TRUE(parse_number_format(c)) << c;
  const char* unsupported[] = {"0.0E0",     "0.00E+", "[color 57]0", "[Blue2]0",  "0.00 1",
                               "General 0", "@;0",    "0;0;0;0",     "0;0;0;0;0", "[>1]0;[>2]0;[>3]0",
                               "[>1][<2]0", "yy@",    "\"open",      "[Red",      "0_",
                               "0\\",       "0*"};
  for (const char* c : unsupported) EXPECT_FALSE(parse_number_format(c)) << c;
}

}  // namespace
}  // namespace folivex::formats::sheets
