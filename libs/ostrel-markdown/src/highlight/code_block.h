#pragma once
// One code block of the preview as raw HTML: <pre><code> with tok-* spans for
// the highlighted languages, escaped plain text otherwise.
#include <string>
#include <string_view>

#include "platform_highlight/highlight.h"

namespace ostrel::markdown {

// Never fails: anything that cannot be highlighted is written plain. With a
// budget, the block takes its highlighting time from it, and is written plain
// once it is spent.
std::string highlight_code_block(std::string_view info, std::string_view code,
                                 platform::highlight::SharedBudget* budget = nullptr);

}  // namespace ostrel::markdown
