#pragma once
// The normal appearances of a page's form widgets, drawn as part of the page
// so that field values stand where the form shows them.
#include <string>
#include <vector>

#include "extractor/text_item.h"
#include "extractor/xobjects.h"
#include "object/document.h"

namespace pagesift::extractor {

// A check box or a radio button, and where its drawing stands in `content`.
struct ButtonWidget {
  Box rect;
  bool radio = false;
  bool on = false;  // its appearance state is not "Off"
  std::size_t begin = 0, end = 0;
};

// A list box with options chosen, and their texts as it reads.
struct ListWidget {
  Box rect;
  std::string value;
};

// A text field's value as its /V holds it.
struct TextWidget {
  Box rect;
  std::string value;
};

struct WidgetAppearances {
  std::string content;          // operators that paint each widget's appearance at its rectangle
  std::string typed;            // the same for text typed onto the page (free-text annotations)
  XObjectMap xobjects;          // the appearance forms under the names both use
  std::vector<Box> rectangles;  // the widgets' rectangles, as in the annotations
  std::vector<ButtonWidget> buttons;
  std::vector<ListWidget> lists;
  std::vector<TextWidget> texts;
};

// `taken` holds the names the page's resources already use.
WidgetAppearances widget_appearances(const object::Object& page, const XObjectMap& taken);

// Check boxes and radio buttons that stand before a label of `items` (a
// page's own text) become marks that show their state, "☒" or "☐", "◉" or
// "○", set before the label; returns the indices of those buttons.
std::vector<std::size_t> lead_button_marks(std::vector<TextItem>& items,
                                           const std::vector<ButtonWidget>& buttons);

// A list box's appearance shows every option it has room for, the chosen
// ones only highlighted: in `drawn` (a page's widget text) its options give
// way to one run of the chosen ones, as a combo box shows its value.
void show_list_choices(std::vector<TextItem>& drawn, const std::vector<ListWidget>& lists);

// A text field whose appearance lacks glyphs for some of its value's
// letters (a font subset without "æ" shows "nste" for "næste") reads its
// value whole: in `drawn`, each line of text inside the field's rectangle
// whose letters are the value line's less some, in order, takes that line.
// Text that is not such a shortened copy (a formatted number, a masked
// entry) is left as drawn.
void restore_field_values(std::vector<TextItem>& drawn, const std::vector<TextWidget>& texts);

// Marks a run drawn by a widget, or a field value standing in its rectangle,
// as field content set at `size` (the page's text size; 0 keeps its own).
void set_as_field(TextItem& item, float size);

// Where in items[begin, end) a field's value reads: after the page's own
// text nearest above it or on its line (and the fields already put there),
// so that it follows its label rather than the whole page.
std::size_t field_slot(const std::vector<TextItem>& items, std::size_t begin, std::size_t end,
                       const TextItem& field);

// Drawn field text in the order of the page: rows top down, each left to
// right (appearance streams paint a field's lines bottom up).
void order_as_read(std::vector<TextItem>& fields);

// Puts the fields of one page into items[begin, end), each after the text
// `field_slot` finds for it, in one pass; those with no text above lead, in
// their order. A page of fields only is read in page order.
void place_fields(std::vector<TextItem>& items, std::size_t begin, std::size_t end,
                  std::vector<TextItem>&& fields);

}  // namespace pagesift::extractor
