#pragma once
// The parser switches the preview turns on. Header-only, so that the parser's
// tests and the importer's round trip (which must not change what the preview
// parses) read the same preset without linking the renderer.
#include "markdown_parser/markdown_parser.h"

namespace ostrel::markdown {

// Every other switch stays off; the front-matter fence is set per document.
inline mdp::ParserOptions preview_parser_options() {
  mdp::ParserOptions options;
  options.strikethrough = true;
  options.table = true;
  options.autolink = true;
  options.tasklist = true;
  options.footnotes = true;
  options.alerts = true;
  options.dollar_math = true;
  options.highlight = true;
  return options;
}

}  // namespace ostrel::markdown
