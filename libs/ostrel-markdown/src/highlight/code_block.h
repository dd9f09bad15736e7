#pragma once
// One code block of the preview as raw HTML: <pre><code> with tok-* spans for
// the highlighted languages, escaped plain text otherwise.
#include <string>
#include <string_view>

namespace ostrel::markdown {

// Never fails: anything that cannot be highlighted is written plain.
std::string highlight_code_block(std::string_view info, std::string_view code);

}  // namespace ostrel::markdown
