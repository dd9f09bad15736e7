#pragma once
// The heading of an event-modeling box: caption, a middle dot, the frame id
// and, when a frame of that id exists (the last one wins), its label.
#include <string>
#include <string_view>
#include <vector>

namespace orvane::text {

// Element: any record with `name` and `text` texts.
template <class Element>
std::string join_event_label(std::string_view first, std::string_view second,
                             const std::vector<Element>& elements) {
  std::string out(first);
  out += " \xC2\xB7 ";
  out += second;
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
    if (std::string_view(it->name) == second) {
      out.push_back(' ');
      out += it->text;
      break;
    }
  }
  return out;
}

}  // namespace orvane::text
