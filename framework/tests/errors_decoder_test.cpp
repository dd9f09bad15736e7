/*
 * Checks how the core's JSON results become values or errors, and which sentences the user gets
 * for them. Failure tables go through conversion_error, which turns the thrown error into a value
 * to compare. The tests of the JSON reader itself go through preview_document, which wraps one raw
 * value in an otherwise valid result, and preview_html, which decodes it. Errors compare equal by
 * case and message, while the reason is checked separately.
 */
#include <gtest/gtest.h>

#include "framework/ostrel_framework.h"

namespace ostrel {
namespace {

// A conversion error shows its own message and falls back to the general sentence only when that
// is empty; a single space counts as a message and is not trimmed.
TEST(OstrelError, UserMessages) {
  const std::pair<OstrelError, std::string> cases[] = {
      {OstrelError::conversion(""), "The document could not be converted."},
      {OstrelError::conversion(" "), " "},
      {OstrelError::unavailable(), "The document converter is not available in this build."},
      {OstrelError::encrypted(), "This document is encrypted and cannot be previewed."},
      {OstrelError::needsOCR(), "This document needs OCR before it can be previewed."},
      {OstrelError::resourceLimit(), "This document exceeds the preview resource limit."},
      {OstrelError::malformed(), "This document is malformed or unsupported."},
      {OstrelError::sandboxRead(), "Ostrel could not read this document. Check its permissions."},
      {OstrelError::unsupportedFormat(), "This file format is not supported."},
      {OstrelError::fileNotFound(), "This file does not exist."},
      {OstrelError::notRegularFile(), "This is not a regular file and cannot be previewed."},
      {OstrelError::emptyDocument(), "This document is empty."},
  };
  for (const auto& [error, message] : cases) EXPECT_EQ(error.userMessage(), message);
  EXPECT_EQ(OstrelError::conversion("a"), OstrelError::conversion("a"));
  // Two conversion errors with different messages differ, so the tables below also prove that the
  // message came through.
  EXPECT_FALSE(OstrelError::conversion("a") == OstrelError::conversion("b"));
  EXPECT_FALSE(OstrelError::malformed() == OstrelError::encrypted());
}

// Returns the error that decoding throws. When nothing is thrown the test is marked failed and an
// error that no table row expects is returned, so the caller can go on to its next row.
OstrelError conversion_error(std::string_view json) {
  try {
    CoreResultDecoder::decodeConversion(json);
  } catch (const OstrelError& e) {
    return e;
  }
  ADD_FAILURE() << "no error for " << json;
  return OstrelError::unavailable();
}

// Codes match exactly: "NEEDS_OCR" in capitals is unknown and becomes a conversion error with its
// message. The last rows are JSON or near it but lack the required shape: ok must be a boolean, a
// success needs its warnings, each warning a message, and a failure needs both code and message.
TEST(CoreResultDecoder, FailureCodesMapToCases) {
  const std::pair<std::string_view, OstrelError> cases[] = {
      {R"({"code":"encrypted","message":"m","ok":false})", OstrelError::encrypted()},
      {R"({"code":"needs_ocr","message":"m","ok":false})", OstrelError::needsOCR()},
      {R"({"code":"resource_limit","message":"m","ok":false})", OstrelError::resourceLimit()},
      {R"({"code":"unsupported_format","message":"m","ok":false})", OstrelError::unsupportedFormat()},
      {R"({"code":"invalid_document","message":"m","ok":false})", OstrelError::malformed()},
      // An empty document (a CSV of a byte-order mark alone) is told as empty.
      {R"({"code":"invalid_document","message":"invalid document: input is empty","ok":false})",
       OstrelError::emptyDocument()},
      {R"({"code":"invalid_argument","message":"m","ok":false})", OstrelError::malformed()},
      {R"({"code":"invalid_utf8","message":"markdown is not valid UTF-8","ok":false})",
       OstrelError::malformed()},
      {R"({"code":"conversion_failed","message":"document conversion failed: x","ok":false})",
       OstrelError::conversion("document conversion failed: x")},
      {R"({"code":"NEEDS_OCR","message":"","ok":false})", OstrelError::conversion("")},
      // Not result documents at all.
      {"", OstrelError::malformed()},
      {"[1]", OstrelError::malformed()},
      {R"({"ok":"yes"})", OstrelError::malformed()},
      {R"({"ok":true,"markdown":"x"})", OstrelError::malformed()},
      {R"({"ok":true,"markdown":"x","warnings":[{"text":"w"}]})", OstrelError::malformed()},
      {R"({"ok":false,"code":"encrypted"})", OstrelError::malformed()},
  };
  for (const auto& [json, error] : cases) EXPECT_EQ(conversion_error(json), error) << json;
}

// The reason is what follows "unsupported input: ", with or without "invalid document: " before
// it, closed with a full stop: "unsupported input: Word 2 documents are not supported" gives "Word
// 2 documents are not supported." This holds only under the code invalid_document; the same
// wording under conversion_failed gives no reason, and neither does an empty remainder.
TEST(CoreResultDecoder, UnsupportedInputGivesTheUserItsReason) {
  const std::pair<std::string_view, std::string> cases[] = {
      {R"({"code":"invalid_document","message":"invalid document: unsupported input: Word 6.0/95 documents are not supported","ok":false})",
       "Word 6.0/95 documents are not supported."},
      {R"({"code":"invalid_document","message":"unsupported input: Word 6.0/95 documents are not supported","ok":false})",
       "Word 6.0/95 documents are not supported."},
      {R"({"code":"invalid_document","message":"unsupported input: Word 2 documents are not supported","ok":false})",
       "Word 2 documents are not supported."},
      {R"({"code":"invalid_document","message":"unsupported input: PowerPoint 95 presentations are not supported","ok":false})",
       "PowerPoint 95 presentations are not supported."},
      {R"({"code":"invalid_document","message":"unsupported input: PowerPoint 4 presentations are not supported","ok":false})",
       "PowerPoint 4 presentations are not supported."},
      {R"({"code":"invalid_document","message":"unsupported input: Excel 2 workbooks are not supported","ok":false})",
       "Excel 2 workbooks are not supported."},
      {R"({"code":"invalid_document","message":"unsupported input: Excel 3 and 4 workbooks are not supported","ok":false})",
       "Excel 3 and 4 workbooks are not supported."},
      // The detector's verdict and page count mean nothing to the user.
      {R"j({"code":"invalid_document","message":"invalid document: unsupported input: PDF has no extractable text (Scanned, 1 pages)","ok":false})j",
       "This PDF has no text to convert."},
      // A damaged document has no reason for the user; its detail stays for logs.
      {R"({"code":"invalid_document","message":"invalid document: malformed document: invalid FIB magic","ok":false})",
       ""},
      {R"({"code":"invalid_document","message":"unsupported input: ","ok":false})", ""},
      // A page that is not UTF-8 says so; the user can save it in UTF-8.
      {R"({"code":"invalid_utf8","message":"markdown is not valid UTF-8","ok":false})",
       "The file is not valid UTF-8 text."},
      {R"({"code":"invalid_utf8","message":"extension is not valid UTF-8","ok":false})", ""},
      {R"({"code":"conversion_failed","message":"unsupported input: x","ok":false})", ""},
      // An empty document cut off before its text says it is damaged too.
      {R"({"code":"invalid_document","message":"invalid document: input is empty: the file is damaged","ok":false})",
       "The file is damaged."},
      {R"({"code":"invalid_document","message":"invalid document: input is empty","ok":false})", ""},
  };
  for (const auto& [json, reason] : cases) {
    const OstrelError error = conversion_error(json);
    EXPECT_EQ(error.reason(), reason) << json;
    // Rows of other cases, such as conversion_failed, have sentences of their own and are left out
    // here.
    if (error.errorCase() == OstrelError::Case::malformed) {
      // The case and its sentence stay those of a malformed document.
      EXPECT_EQ(error, OstrelError::malformed()) << json;
      EXPECT_EQ(error.userMessage(), "This document is malformed or unsupported.");
    }
    // Both rows with this text must stay the empty case, whether or not a note about damage
    // follows it.
    if (json.find("input is empty") != std::string_view::npos) {
      EXPECT_EQ(error, OstrelError::emptyDocument()) << json;
    }
  }
}

TEST(CoreResultDecoder, SuccessDocuments) {
  const auto conversion = CoreResultDecoder::decodeConversion(
      R"({"markdown":"# a","ok":true,"warnings":[{"message":"w1"},{"message":"w2"}]})");
  // Warnings keep their order, and each object is reduced to its message.
  EXPECT_EQ(conversion, (OstrelConversion{"# a", {{"w1"}, {"w2"}}}));
  const auto preview = CoreResultDecoder::decodePreview(
      R"({"html":"h","ok":true,"resolved_theme_slug":"nord","used_fallback":false})");
  EXPECT_EQ(preview.html(), "h");
  EXPECT_EQ(preview.resolvedThemeSlug(), "nord");
  EXPECT_FALSE(preview.usedFallback());
}

// Lets the decoder's OstrelError through, so the same helper serves the tests of accepted and of
// refused input.
std::string preview_html(std::string_view json) { return CoreResultDecoder::decodePreview(json).html(); }

// Takes the raw JSON of the value, quotes included, and puts it last. A row can therefore add text
// after its string: "a","html":"b" makes a second html member, and "h" trailing leaves a stray
// word before the closing brace.
std::string preview_document(std::string_view html_value) {
  return std::string(R"({"ok":true,"resolved_theme_slug":"nord","used_fallback":true,"html":)") +
         std::string(html_value) + "}";
}

TEST(CoreResultDecoder, ReadsStringsExactly) {
  const std::pair<std::string_view, std::string> cases[] = {
      {R"("a\"b\\c\/d\b\f\n\r\t")", "a\"b\\c/d\b\f\n\r\t"},
      {R"("\u00e9\u20AC\ud83d\ude00")", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"\"\xC3\xA9 \xF0\x9F\x98\x80\"", "\xC3\xA9 \xF0\x9F\x98\x80"},
      {R"("")", ""},
  };
  for (const auto& [value, html] : cases) EXPECT_EQ(preview_html(preview_document(value)), html) << value;
  // Long strings are scanned in blocks: the same texts at every place of one.
  for (const auto& [value, html] : cases) {
    // Takes off the surrounding quotes so that padding can go inside the string.
    const std::string_view inner = value.substr(1, value.size() - 2);
    // Padding of 0 to 17 bytes starts the text at 18 successive places, so an escape or a
    // multibyte character also falls across the end of a block. The 20 bytes behind it make sure
    // that plain scanning resumes correctly.
    for (size_t pad = 0; pad < 18; ++pad) {
      const std::string x(pad, 'x');
      const std::string y(20, 'y');
      EXPECT_EQ(preview_html(preview_document("\"" + x + std::string(inner) + y + "\"")), x + html + y)
          << pad;
    }
  }
  // Members the decoder does not know are read past, whatever they hold.
  EXPECT_EQ(preview_html(R"({"extra":[1,-2.5e+3,{"x":null},[]],"ok":true,"html":"h",)"
                         R"("resolved_theme_slug":"s","used_fallback":false,"more":{}})"),
            "h");
  // Whitespace after the closing brace is accepted along with the mark in front.
  EXPECT_EQ(preview_html("\xEF\xBB\xBF" + preview_document(R"("h")") + " \n"), "h");
  // A name given twice means its last value.
  EXPECT_EQ(preview_html(preview_document(R"("a","html":"b")")), "b");
}

TEST(CoreResultDecoder, RefusesWhatIsNotJson) {
  const std::string_view values[] = {
      R"("unterminated)",  "\"bad \xC3\x28 utf8\"",
      "\"\xED\xA0\x80\"",  "\"tab\there\"",
      R"("\x")",           R"("\u12")",
      R"("\ud83d")",       R"("\ude00")",
      R"("\ud83d\u0041")", R"("h" trailing)",
      R"("h",)",           R"("h" "i")",
  };
  for (std::string_view value : values) {
    EXPECT_THROW(preview_html(preview_document(value)), OstrelError) << value;
    // The same faults inside a long string.
    if (value.starts_with('"')) {
      // The 19 bytes go in behind the opening quote, which moves a fault in the string away from
      // its start and into the part read in runs.
      const std::string padded = "\"" + std::string(19, 'x') + std::string(value.substr(1));
      EXPECT_THROW(preview_html(preview_document(padded)), OstrelError) << padded;
    }
  }
  // The backslash is followed by the brace that preview_document adds, which is no valid escape,
  // and the string is never closed.
  EXPECT_THROW(preview_html(preview_document("\"" + std::string(40, 'x') + "\\")), OstrelError);
  // All but the last carry the four members a preview needs, so only the faulty syntax can cause
  // the refusal: a leading zero, a point without digits, a bare minus, a cut-off literal and stray
  // commas. The last one uses single quotes.
  const std::string_view documents[] = {
      R"({"ok":true,"html":"h","resolved_theme_slug":"s","used_fallback":false,"n":01})",
      R"({"ok":true,"html":"h","resolved_theme_slug":"s","used_fallback":false,"n":1.})",
      R"({"ok":true,"html":"h","resolved_theme_slug":"s","used_fallback":false,"n":-})",
      R"({"ok":true,"html":"h","resolved_theme_slug":"s","used_fallback":false,"n":tru})",
      R"({"ok":true,"html":"h","resolved_theme_slug":"s","used_fallback":false,,})",
      R"({"ok":true,"html":"h","resolved_theme_slug":"s","used_fallback":false,"a":[1,]})",
      R"({'ok':true})",
  };
  for (std::string_view document : documents) EXPECT_THROW(preview_html(document), OstrelError) << document;
  // Nesting is bounded, not followed as deep as it goes.
  std::string deep = R"({"ok":true,"html":"h","resolved_theme_slug":"s","used_fallback":false,"d":)";
  // The brackets match, so the depth limit is the only ground for refusal; 100000 levels are far
  // beyond kMaxDepth, and following them by recursion could exhaust the stack.
  deep += std::string(100000, '[') + std::string(100000, ']') + "}";
  EXPECT_THROW(preview_html(deep), OstrelError);
}

}  // namespace
}  // namespace ostrel
