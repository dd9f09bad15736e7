/*
 * Builds one set of parser options with many extensions switched on together, so that tests can
 * exercise how they interact. It starts from the preview preset, fills in two text options and
 * then turns on a list of flags.
 */
#include "support/option_sets.h"

namespace mdp::test {

mdp::ParserOptions all_options() {
  mdp::ParserOptions options = mdp::preview_options();
  // The preset is copied into a local value, and options not named below keep what it gave them.
  options.front_matter_fence = "---";
  options.fallback_info = "text";
  // Pointers to the members let one loop set them all. A flag added to ParserOptions later has to
  // be listed here by hand to be turned on. The value is true for restricting flags as well, such
  // as no_setext_headings, so the result is not simply the most permissive parser.
  for (bool* flag : {&options.superscript,
                     &options.caret_footnotes,
                     &options.definition_lists,
                     &options.fenced_quotes,
                     &options.callouts,
                     &options.backslash_math,
                     &options.dollar_backtick_math,
                     &options.double_bracket_links,
                     &options.double_bracket_links_reversed,
                     &options.no_double_bracket_images,
                     &options.underline,
                     &options.subscript,
                     &options.spoiler,
                     &options.quote_needs_space,
                     &options.percent_comments,
                     &options.wide_char_emphasis,
                     &options.dash_hash_lines,
                     &options.insert,
                     &options.colon_fences,
                     &options.smart,
                     &options.relaxed_task_marks,
                     &options.table_task_items,
                     &options.lenient_autolinks,
                     &options.no_setext_headings,
                     &options.footnotes_in_place,
                     &options.mark_escaped_chars,
                     &options.literal_blank_links}) {
    *flag = true;
  }
  return options;
}

}  // namespace mdp::test
