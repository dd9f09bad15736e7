#pragma once
// Lowering of the render tree into the CommonMark writer's events.
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform_commonmark/commonmark.h"
#include "render/render_tree.h"

namespace ostrel::markdown {

using platform::commonmark::Event;

// The same events, made as they are asked for: only a few are alive at a time.
class EventStream {
 public:
  EventStream(RenderTree& tree, RenderId root, std::string_view source);
  ~EventStream();
  EventStream(const EventStream&) = delete;
  EventStream& operator=(const EventStream&) = delete;

  // The next event (valid until the following call), or null at the end.
  Event* next();

 private:
  struct Walk;
  std::unique_ptr<Walk> walk_;
};

// Gives the memory the allocator holds free back to the system (where the C
// library can), after a large tree is gone.
void return_free_memory();

// Front matter as a table node added to `tree` (unattached), or nothing when
// the front matter is not a clean mapping.
std::optional<RenderId> front_matter_table(RenderTree& tree, RenderId front_matter, std::string_view source);
// Whether the front matter is over the reader's budget: it is then shown as
// plain code at once, since highlighting it would parse it all the same.
bool front_matter_over_budget(const RenderNode& front_matter);

}  // namespace ostrel::markdown
