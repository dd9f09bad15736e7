// The pictures of the floating shapes of a Word 97 document: the shape
// anchors of the main text and the Office Drawing records that give each
// shape its entry of the drawing's blip store.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "assets/image_assets.h"
#include "formats/doc/doc_props.h"

namespace folivex::formats::doc {

struct DrawingPictures {
  // Character position of a shape anchor of the main text to the 1-based
  // blip store entry that its shape (or the first picture of its group) shows.
  std::unordered_map<std::uint32_t, std::uint32_t> anchors;
  // Where each entry's blip record starts: in the table stream when the
  // entry holds it, else in the WordDocument stream.
  struct Blip {
    bool in_table = false;
    std::uint64_t offset = 0;
  };
  std::vector<std::optional<Blip>> store;
  // Character position of a shape anchor of the main text to the text boxes
  // its shape (or a member of its group) shows, as character ranges of the
  // text-box story, each box once.
  struct Box {
    std::uint32_t first = 0;
    std::uint32_t limit = 0;
  };
  std::unordered_map<std::uint32_t, std::vector<Box>> boxes;
};

DrawingPictures read_drawing_pictures(Bytes word, Bytes table);

// The picture of blip store entry `index` (1-based); none when it is missing
// or not a picture the importer keeps.
std::optional<assets::BlipPicture> drawing_picture(const DrawingPictures& drawing, Bytes word, Bytes table,
                                                   std::uint32_t index);

}  // namespace folivex::formats::doc
