#include "formats/odf/text.h"

#include <fmt/format.h>

#include "importer/limits.h"
#include "render/markdown/markdown.h"

namespace folivex::formats::odf {

namespace xml = package::xml;
using model::Block;
using model::Blocks;
using model::Inline;
using model::Inlines;
using xml::XmlNode;

namespace {

void append(Blocks& out, Blocks&& more) {
  for (Block& b : more) out.push_back(std::move(b));
}

void push_title_heading(Blocks blocks, Blocks& titles) {
  Inlines collected;
  for (Block& b : blocks) {
    auto* p = b.get_if<model::Paragraph>();
    if (!p || model::inlines_blank(p->inlines)) continue;
    if (!collected.empty()) collected.emplace_back().value.emplace<model::LineBreak>();
    collected.insert(collected.end(), std::make_move_iterator(p->inlines.begin()),
                     std::make_move_iterator(p->inlines.end()));
  }
  if (model::inlines_blank(collected)) return;
  model::Heading h;
  std::string anchor;
  model::inlines_plain_text(collected, anchor);
  h.inlines = std::move(collected);
  h.id = std::move(anchor);
  h.level = 2;
  titles.push_back(std::move(h));
}

ImportResult<void> convert_frame_rule(XmlNode frame, OdfContext& ctx, Blocks& titles, Blocks& body) {
  const std::string_view cls = xml::attribute(frame, kPresentationNs, "class").value_or("");
  if (cls == "header" || cls == "footer" || cls == "date-time" || cls == "page-number") return {};
  Blocks collected;
  // The frame's first object is read once, before its replacement picture.
  bool object_read = false;
  auto read_object = [&](XmlNode object) -> ImportResult<bool> {
    object_read = true;
    auto embedded = convert_embedded_object(ctx, object);
    if (!embedded) return std::unexpected(embedded.error());
    if (embedded->tex) {
      collected.push_back(model::MathBlock{std::move(*embedded->tex)});
      return true;
    }
    append(collected, std::move(embedded->blocks));
    return !collected.empty();
  };
  for (XmlNode c : frame.children()) {
    if (c.is(kDrawNs, "text-box")) {
      auto r = convert_odf_children(c, ctx);
      if (!r) return std::unexpected(r.error());
      append(collected, std::move(*r));
    } else if (c.is(kTableNs, "table")) {
      auto r = convert_odf_table(c, ctx);
      if (!r) return std::unexpected(r.error());
      append(collected, std::move(*r));
    } else if (c.is(kDrawNs, "object")) {
      if (object_read) continue;
      auto shown = read_object(c);
      if (!shown) return std::unexpected(shown.error());
      if (*shown) break;
    } else if (c.is(kDrawNs, "image")) {
      // The picture beside a table (Pictures/TablePreview*.svm) only stands in for it.
      if (xml::find_child(frame, kTableNs, "table")) continue;
      if (!object_read) {
        if (auto object = xml::find_child(frame, kDrawNs, "object")) {
          auto shown = read_object(*object);
          if (!shown) return std::unexpected(shown.error());
          if (*shown) break;
        }
      }
      // With a text box the frame's rule shows the box; else its picture.
      if (auto box = xml::find_child(frame, kDrawNs, "text-box")) {
        Inlines inl;
        Blocks extra;
        if (auto r = convert_odf_frame(frame, ctx, inl, extra); !r) return std::unexpected(r.error());
        if (!model::inlines_blank(inl)) collected.push_back(model::Paragraph{std::move(inl)});
        append(collected, std::move(extra));
        break;
      }
      Inlines inl;
      if (auto r = convert_frame_image(frame, ctx, inl); !r) return std::unexpected(r.error());
      if (!model::inlines_blank(inl)) collected.push_back(model::Paragraph{std::move(inl)});
      break;
    }
  }
  if (cls == "title") {
    push_title_heading(std::move(collected), titles);
  } else {
    append(body, std::move(collected));
  }
  return {};
}

ImportResult<void> convert_notes(XmlNode notes, OdfContext& ctx, Blocks& out) {
  std::vector<XmlNode> stack;
  xml::seed_descendants(stack, notes);
  while (auto n = xml::descendants_next(stack)) {
    if (!n->is(kDrawNs, "frame")) continue;
    if (auto box = xml::find_child(*n, kDrawNs, "text-box")) {
      auto r = convert_odf_children(*box, ctx);
      if (!r) return std::unexpected(r.error());
      append(out, std::move(*r));
    }
  }
  return {};
}

// Sheets and pages are the units of one content part: one over a limit is
// left out with a warning, and what it added to the conversion (repetition
// weight, notes) is taken back so that the units after it convert.
class UnitBudget {
 public:
  struct Mark {
    std::uint64_t repeat_weight = 0;
    std::size_t notes = 0;
  };
  // `out` receives the units charged, and nothing else.
  UnitBudget(OdfContext& ctx, const Blocks& out) : ctx_(ctx), refund_(kImportLimits.max_repeat_weight) {
    if (ctx_.parts)
      ctx_.parts->measure_charged_with([&out] { return render::markdown::markdown_bytes_bound(out); });
  }
  UnitBudget(const UnitBudget&) = delete;
  UnitBudget& operator=(const UnitBudget&) = delete;
  ~UnitBudget() {
    if (ctx_.parts) ctx_.parts->measure_charged_with({});
  }
  Mark mark() const { return {ctx_.repeat_weight, ctx_.notes.size()}; }
  bool leave_out(const Mark& m, std::string_view unit, const ImportError& error) {
    if (!ctx_.parts || !ctx_.parts->leave_out(unit, error)) return false;
    if (!first_limit_) first_limit_ = error;
    if (refund_.give_back(ctx_.repeat_weight - m.repeat_weight)) ctx_.repeat_weight = m.repeat_weight;
    drop_notes(m);
    return true;
  }
  bool charge_markdown(const Mark& m, std::string_view unit, const Blocks& blocks) {
    if (!ctx_.parts || ctx_.parts->charge_markdown(unit, blocks)) return true;
    if (!first_limit_) first_limit_ = ctx_.parts->first_limit();
    drop_notes(m);
    return false;
  }
  // When every unit was left out for a limit, that limit is the answer.
  ImportResult<Blocks> nothing_left(Blocks out) {
    if (first_limit_) return std::unexpected(std::move(*first_limit_));
    return out;
  }

 private:
  void drop_notes(const Mark& m) {
    ctx_.notes.erase(ctx_.notes.begin() + static_cast<std::ptrdiff_t>(m.notes), ctx_.notes.end());
  }
  OdfContext& ctx_;
  formats::SharedBudgetRefund refund_;
  std::optional<ImportError> first_limit_;
};

bool is_text_shape(std::string_view n) {
  return n == "rect" || n == "path" || n == "line" || n == "ellipse" || n == "polygon" || n == "caption" ||
         n == "connector" || n == "custom-shape";
}

// Groups nest as deep as the XML does; the walk keeps its own stack.
ImportResult<void> convert_page_children(XmlNode page, OdfContext& ctx, Blocks& titles, Blocks& body,
                                         Blocks& notes) {
  std::vector<std::pair<xml::ChildRange::iterator, xml::ChildRange::iterator>> stack;
  stack.emplace_back(page.children().begin(), page.children().end());
  while (!stack.empty()) {
    auto& [it, end] = stack.back();
    if (it == end) {
      stack.pop_back();
      continue;
    }
    XmlNode c = *it;
    ++it;
    if (!c.is_element()) continue;
    if (c.is(kPresentationNs, "notes")) {
      if (auto r = convert_notes(c, ctx, notes); !r) return r;
      continue;
    }
    if (c.namespace_uri() != kDrawNs) continue;
    const std::string_view n = c.name();
    if (n == "g") {
      stack.emplace_back(c.children().begin(), c.children().end());
    } else if (n == "frame") {
      if (auto r = convert_frame_rule(c, ctx, titles, body); !r) return r;
    } else if (is_text_shape(n)) {
      if (xml::find_child(c, kTextNs, "p") || xml::find_child(c, kTextNs, "list")) {
        auto r = convert_odf_children(c, ctx);
        if (!r) return std::unexpected(r.error());
        append(body, std::move(*r));
      }
    }
  }
  return {};
}

}  // namespace

ImportResult<Blocks> convert_spreadsheet_tables(XmlNode spreadsheet, OdfContext& ctx) {
  std::vector<XmlNode> tables;
  for (XmlNode c : spreadsheet.children()) {
    if (c.is(kTableNs, "table")) tables.push_back(c);
  }
  Blocks out;
  UnitBudget units(ctx, out);
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const XmlNode t = tables[i];
    const std::string name(xml::attribute(t, kTableNs, "name").value_or(""));
    const std::string unit =
        name.empty() ? fmt::format("sheet {}", i + 1) : fmt::format("sheet {}", model::sanitize_text(name));
    const UnitBudget::Mark mark = units.mark();
    ClosedRuns closed;
    auto r = convert_odf_sheet_table(t, ctx, closed);
    if (!r) {
      if (!units.leave_out(mark, unit, r.error())) return std::unexpected(r.error());
      continue;
    }
    if (r->empty()) continue;
    if ((closed.rows > 0 || closed.columns > 0) && ctx.parts) {
      std::string what;
      if (closed.rows > 0) what = fmt::format("{} empty rows", closed.rows);
      if (closed.columns > 0) {
        if (!what.empty()) what += " and ";
        what += fmt::format("{} empty columns", closed.columns);
      }
      ctx.parts->warn(fmt::format("sheet {}: {} between its data were closed up",
                                  model::sanitize_text(name.empty() ? std::to_string(i + 1) : name), what));
    }
    Blocks sheet;
    if (tables.size() > 1) {
      model::Heading h;
      h.inlines.push_back(model::plain(name));
      h.level = 2;
      sheet.push_back(std::move(h));
    }
    append(sheet, std::move(*r));
    if (units.charge_markdown(mark, unit, sheet)) append(out, std::move(sheet));
  }
  if (out.empty()) return units.nothing_left(std::move(out));
  return out;
}

ImportResult<Blocks> convert_draw_page(XmlNode presentation, OdfContext& ctx) {
  Blocks out;
  UnitBudget units(ctx, out);
  std::size_t number = 0;
  for (XmlNode page : presentation.children()) {
    if (!page.is(kDrawNs, "page")) continue;
    ++number;
    const std::string unit = fmt::format("slide {}", number);
    const UnitBudget::Mark mark = units.mark();
    Blocks titles, body, notes;
    if (auto r = convert_page_children(page, ctx, titles, body, notes); !r) {
      if (!units.leave_out(mark, unit, r.error())) return std::unexpected(r.error());
      continue;
    }
    // Every slide is a section of its own: an untitled one gets a heading with its number.
    if (titles.empty()) {
      model::Heading h;
      h.inlines.push_back(model::plain("Slide " + std::to_string(number)));
      h.level = 2;
      titles.push_back(std::move(h));
    }
    Blocks slide = std::move(titles);
    append(slide, std::move(body));
    if (!notes.empty()) slide.push_back(model::Quote{std::move(notes)});
    if (units.charge_markdown(mark, unit, slide)) append(out, std::move(slide));
  }
  if (out.empty()) return units.nothing_left(std::move(out));
  return out;
}

}  // namespace folivex::formats::odf
