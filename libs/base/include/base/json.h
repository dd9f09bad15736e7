#pragma once
// JSON string output shared by the writers of JSON documents.
#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel::base {

// Appends the string with quotation marks: only the quotation mark, the
// reverse solidus and U+0000-U+001F are escaped (with the short forms where
// JSON has them); other bytes pass as they are.
void write_json_string(std::string& out, std::string_view text);

// How many bytes write_json_string appends for the text.
size_t json_string_size(std::string_view text);

// For readers: the first byte from `p` that ends a run of plain ASCII in a
// JSON string (a quotation mark, a reverse solidus, a control byte or a byte
// of 0x80 and above), or `end` when there is none.
const char* json_plain_run_end(const char* p, const char* end);

}  // namespace ostrel::base
