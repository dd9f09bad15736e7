#include "formats/epub/epub_reader.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "assets/asset_store.h"
#include "base/log.h"
#include "formats/epub/css.h"
#include "formats/epub/html.h"
#include "formats/part_budget.h"
#include "package/archive.h"
#include "package/relationships.h"
#include "package/text.h"
#include "package/xml.h"
#include "render/markdown/markdown.h"
#include "text/unicode.h"

namespace folivex::formats::epub {

namespace arc = package::archive;
namespace rel = package::relationships;
namespace xml = package::xml;
using xml::XmlNode;

namespace {

constexpr std::string_view kTarget = "folivex::formats::epub";

void warn(const std::string& m) { ostrel::base::log(ostrel::base::LogLevel::Warn, kTarget, m); }

std::optional<XmlNode> first_named(XmlNode root, std::string_view name) {
  std::vector<XmlNode> stack;
  xml::seed_descendants(stack, root);
  while (auto n = xml::descendants_next(stack)) {
    if (n->is_element() && n->name() == name) return *n;
  }
  return std::nullopt;
}

std::optional<XmlNode> first_child_named(XmlNode parent, std::string_view name) {
  for (XmlNode c : parent.children()) {
    if (c.is_element() && c.name() == name) return c;
  }
  return std::nullopt;
}

std::optional<XmlNode> first_child_element(XmlNode parent) {
  for (XmlNode c : parent.children()) {
    if (c.is_element()) return c;
  }
  return std::nullopt;
}

std::optional<std::string_view> attr(XmlNode el, std::string_view name) {
  return xml::attribute_any_namespace(el, name);
}

// The image a part of the book holds, stored once however often it is used;
// none when the book has no such part.
ImportResult<std::optional<model::Image>> part_image(arc::Package& pkg, assets::AssetStore& store,
                                                     const std::string& path) {
  auto bytes = arc::read_optional_part(pkg, path);
  if (!bytes) return std::unexpected(bytes.error());
  if (!*bytes) return std::optional<model::Image>{};
  const std::string& data = ***bytes;
  auto ref = store.register_asset(
      std::string(assets::mime_from_extension(path)), path,
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
  if (!ref) return std::unexpected(ref.error());
  return std::optional<model::Image>{model::Image::from_asset("", *ref)};
}

struct ManifestItem {
  std::string href;
  std::string media_type;
  std::string fallback;
};

bool is_image_type(std::string_view media_type) { return media_type.starts_with("image/"); }

// A spine item whose media type is neither a page of text nor an image
// stands for the first item of its fallback chain that is; without one the
// item itself is read as a page of text.
const ManifestItem& spine_target(const std::unordered_map<std::string, ManifestItem>& manifest,
                                 const ManifestItem& item) {
  auto usable = [](const ManifestItem& m) {
    return m.media_type.empty() || m.media_type == "application/xhtml+xml" || m.media_type == "text/html" ||
           is_image_type(m.media_type);
  };
  std::unordered_set<std::string_view> visited;
  const ManifestItem* at = &item;
  while (!usable(*at)) {
    if (at->fallback.empty() || !visited.insert(at->fallback).second) return item;
    auto next = manifest.find(at->fallback);
    if (next == manifest.end()) return item;
    at = &next->second;
  }
  return *at;
}

struct SpineEntry {
  std::string path;
  std::string unit;
  bool image = false;
};

class ChapterResolver final : public HtmlResolver {
 public:
  ChapterResolver(std::string chapter, arc::Package& pkg, assets::AssetStore& store,
                  const std::unordered_set<std::string>& chapters)
      : chapter_(std::move(chapter)), package_(pkg), assets_(store), chapters_(chapters) {}

  std::optional<model::LinkTarget> link_target(std::string_view href) override {
    if (href.empty()) return std::nullopt;
    if (href.front() == '#') {
      std::string frag = rel::percent_decode(href.substr(1));
      return model::LinkTarget{model::LinkKind::Internal, frag.empty() ? chapter_ : chapter_ + "#" + frag};
    }
    if (model::has_uri_scheme(href)) return model::LinkTarget{model::LinkKind::Url, std::string(href)};
    auto r = rel::resolve_part_path(chapter_, href);
    if (r && chapters_.contains(r->path)) {
      if (!r->fragment || r->fragment->empty()) return model::LinkTarget{model::LinkKind::Internal, r->path};
      return model::LinkTarget{model::LinkKind::Internal, r->path + "#" + *r->fragment};
    }
    return model::LinkTarget{model::LinkKind::Path, std::string(href)};
  }

  ImportResult<std::optional<model::Image>> image_target(std::string_view source) override {
    if (source.empty()) return std::optional<model::Image>{};
    if (model::has_uri_scheme(source))
      return std::optional<model::Image>{model::Image::external("", std::string(source))};
    auto r = rel::resolve_part_path(chapter_, source);
    if (!r) return std::optional<model::Image>{};
    return part_image(package_, assets_, r->path);
  }

  std::string anchor_name(std::string_view id) override {
    if (id.empty()) return chapter_;
    return chapter_ + "#" + std::string(id);
  }

 private:
  std::string chapter_;
  arc::Package& package_;
  assets::AssetStore& assets_;
  const std::unordered_set<std::string>& chapters_;
};

bool rel_has_stylesheet(std::string_view rel_value) {
  std::size_t pos = 0;
  while (pos < rel_value.size()) {
    while (pos < rel_value.size() && text::is_white_space(static_cast<unsigned char>(rel_value[pos]))) ++pos;
    std::size_t end = pos;
    while (end < rel_value.size() && !text::is_white_space(static_cast<unsigned char>(rel_value[end]))) ++end;
    if (end > pos && text::ascii_iequals(rel_value.substr(pos, end - pos), "stylesheet")) return true;
    pos = end;
  }
  return false;
}

using SheetCache = std::unordered_map<std::string, std::optional<std::vector<CssRule>>>;

// The rules of the chapter's linked and embedded style sheets, in the order met.
ImportResult<CssRuleSet> chapter_rules(XmlNode html, const std::string& chapter, arc::Package& pkg,
                                       SheetCache& cache, formats::PartBudget& parts) {
  CssRuleSet set;
  std::vector<XmlNode> stack;
  xml::seed_descendants(stack, html);
  while (!stack.empty()) {
    XmlNode n = stack.back();
    stack.pop_back();
    if (!n.is_element()) continue;
    if (n.name() == "link") {
      auto r = attr(n, "rel");
      auto href = attr(n, "href");
      if (r && href && rel_has_stylesheet(*r)) {
        if (auto path = rel::resolve_part_path(chapter, *href)) {
          auto it = cache.find(path->path);
          if (it == cache.end()) {
            auto bytes = arc::read_optional_part(pkg, path->path);
            // A style sheet over a limit is left out, not the chapters using it.
            if (!bytes && !parts.leave_out("the style sheet " + path->path, bytes.error())) {
              return std::unexpected(bytes.error());
            }
            std::optional<std::vector<CssRule>> rules;
            if (bytes && *bytes) {
              rules.emplace();
              parse_css_stylesheet(*rules, package::lossy_utf8(***bytes));
            }
            it = cache.emplace(path->path, std::move(rules)).first;
          }
          if (it->second) set.add(*it->second);
        }
      }
      continue;
    }
    if (n.name() == "style") {
      std::vector<CssRule> rules;
      parse_css_stylesheet(rules, xml::descendant_text(n));
      set.add(rules);
      continue;
    }
    std::vector<XmlNode> kids;
    for (XmlNode c : n.children()) kids.push_back(c);
    for (auto k = kids.rbegin(); k != kids.rend(); ++k) stack.push_back(*k);
  }
  return set;
}

// A chapter read as an HTML reader reads it: markup that is not well-formed
// XML (pandoc copies raw HTML through) is repaired, not refused. An
// unparseable chapter gives none and `why` says what failed.
ImportResult<std::optional<xml::XmlTree>> read_chapter(arc::Package& pkg, const std::string& name,
                                                       std::string& why) {
  auto bytes = arc::read_optional_part(pkg, name);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (!*bytes) return std::optional<xml::XmlTree>();
  auto tree = xml::parse_html_xml(***bytes);
  if (tree) return std::optional<xml::XmlTree>(std::move(*tree));
  if (tree.error().kind() == ImportErrorKind::ResourceLimit) return std::unexpected(std::move(tree.error()));
  why = "it is not well-formed XML (" + describe_error(tree.error()) + ")";
  return std::optional<xml::XmlTree>();
}

// The book's title heading comes first already; a title page and a chapter
// that opens with the title would repeat it. Only a chapter's first heading
// is compared; its anchor stays for links to it.
void drop_repeated_title(model::Blocks& blocks, std::string_view title) {
  for (model::Block& b : blocks) {
    auto* h = b.get_if<model::Heading>();
    if (!h) continue;
    std::string t;
    model::inlines_plain_text(h->inlines, t);
    if (h->level == 1 && model::collapse_whitespace(text::trim(t)) == title) {
      model::Inlines anchor;
      if (h->id) anchor.push_back(model::Bookmark{*h->id});
      b = model::Paragraph{std::move(anchor)};
    }
    return;
  }
}

// References to notes that no chapter holds (a chapter left out) stay the
// links they were, so that their numbers are not lost.
void unresolved_notes_to_links(model::Blocks& blocks, const HtmlNotes& notes) {
  std::unordered_set<std::string> ids;
  for (const model::Note& n : notes.notes) ids.insert(n.id);
  std::vector<model::Blocks*> block_stack{&blocks};
  std::vector<model::Inlines*> inline_stack;
  while (!block_stack.empty()) {
    model::Blocks* cur = block_stack.back();
    block_stack.pop_back();
    for (model::Block& b : *cur) {
      if (auto* p = b.get_if<model::Paragraph>()) {
        inline_stack.push_back(&p->inlines);
      } else if (auto* h = b.get_if<model::Heading>()) {
        inline_stack.push_back(&h->inlines);
      } else if (auto* l = b.get_if<model::List>()) {
        for (model::ListItem& i : l->items) block_stack.push_back(&i.blocks);
      } else if (auto* q = b.get_if<model::Quote>()) {
        block_stack.push_back(&q->blocks);
      } else if (auto* t = b.get_if<model::Table>()) {
        for (model::TableRow& r : t->rows) {
          for (model::TableSlot& s : r) {
            if (auto* c = std::get_if<model::CellSlot>(&s)) block_stack.push_back(&c->blocks);
          }
        }
      }
    }
  }
  while (!inline_stack.empty()) {
    model::Inlines* run = inline_stack.back();
    inline_stack.pop_back();
    for (model::Inline& i : *run) {
      if (auto* l = i.get_if<model::Link>()) {
        inline_stack.push_back(&l->children);
      } else if (auto* r = i.get_if<model::NoteRef>(); r && !ids.contains(r->id)) {
        const auto text = notes.reference_texts.find(r->id);
        model::Inlines shown;
        if (text != notes.reference_texts.end() && !text->second.empty())
          shown.push_back(model::plain(text->second));
        i = model::Link{model::LinkTarget{model::LinkKind::Internal, r->id}, std::move(shown)};
      }
    }
  }
}

std::string unusable_chapter_reason(arc::Package& pkg, const std::string& name) {
  const arc::PartProblem p = arc::diagnose_unusable_part(pkg, name);
  switch (p.fault) {
    case arc::PartFault::Missing:
      return "the book has no such part";
    case arc::PartFault::NotXml:
      return "it is not well-formed XML (" + p.detail + ")";
    case arc::PartFault::Unreadable:
      break;
  }
  return p.detail.empty() ? "it cannot be read" : "it cannot be read (" + p.detail + ")";
}

// Parts that META-INF/encryption.xml lists as encrypted (publishers' DRM).
// Obfuscated fonts are listed there too, but that hides no text.
// A list that cannot be read (too large, not XML) is said to be unread.
std::unordered_set<std::string> encrypted_parts(arc::Package& pkg, std::vector<std::string>& warnings) {
  std::unordered_set<std::string> out;
  const auto unread = [&](const std::string& why) {
    warnings.push_back("the encryption list META-INF/encryption.xml was not read (" + why +
                       "): chapters it lists as encrypted are converted as they are");
    return out;
  };
  auto bytes = arc::read_optional_part(pkg, "META-INF/encryption.xml");
  if (!bytes) return unread(describe_error(bytes.error()));
  if (!*bytes) return out;
  // Entities are never expanded (an entity bomb is one), so what they hold
  // is not read either.
  if ((***bytes).find("<!ENTITY") != std::string::npos) return unread("it declares entities");
  auto tree = xml::parse_xml(***bytes);
  if (!tree) return unread(describe_error(tree.error()));
  std::vector<XmlNode> stack;
  xml::seed_descendants(stack, tree->root());
  while (auto n = xml::descendants_next(stack)) {
    if (!n->is_element() || n->name() != "EncryptedData") continue;
    const auto method = first_named(*n, "EncryptionMethod");
    const std::string_view algorithm = method ? attr(*method, "Algorithm").value_or("") : "";
    if (algorithm == "http://www.idpf.org/2008/embedding" || algorithm == "http://ns.adobe.com/pdf/enc#RC")
      continue;
    const auto reference = first_named(*n, "CipherReference");
    const auto uri = reference ? attr(*reference, "URI") : std::nullopt;
    if (!uri) continue;
    // References are relative to the root of the container.
    if (auto path = rel::resolve_part_path("", *uri)) out.insert(std::move(path->path));
  }
  return out;
}

}  // namespace

ImportResult<model::Document> read_epub(std::span<const std::uint8_t> bytes) {
  auto opened =
      arc::open_package(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!opened) return std::unexpected(opened.error());
  arc::Package& pkg = *opened;
  auto container = arc::read_xml_part(pkg, "META-INF/container.xml");
  if (!container) return std::unexpected(container.error());
  auto rootfile = first_named(container->root(), "rootfile");
  std::optional<std::string_view> full_path;
  if (rootfile) full_path = attr(*rootfile, "full-path");
  if (!full_path)
    return std::unexpected(ImportError::malformed("META-INF/container.xml", "no rootfile entry"));
  const std::string opf_name(*full_path);
  auto opf = arc::read_xml_part(pkg, opf_name);
  if (!opf) return std::unexpected(opf.error());
  // A rootfile naming the container itself or a chapter would convert to nothing.
  const auto opf_top = first_child_element(opf->root());
  if (!opf_top || opf_top->name() != "package") {
    return std::unexpected(ImportError::malformed(
        opf_name, opf_top
                      ? "not a package document (its root element is <" + std::string(opf_top->name()) + ">)"
                      : "not a package document"));
  }

  model::Document doc;
  std::string book_title;
  if (auto title = first_named(opf->root(), "title")) {
    std::string t(text::trim(xml::descendant_text(*title)));
    book_title = model::collapse_whitespace(t);
    if (!t.empty()) {
      model::Heading h;
      h.inlines.push_back(model::plain(std::move(t)));
      h.level = 1;
      doc.blocks.push_back(std::move(h));
    }
  }
  std::unordered_map<std::string, ManifestItem> manifest;
  std::vector<XmlNode> itemrefs;
  {
    std::vector<XmlNode> stack;
    xml::seed_descendants(stack, opf->root());
    while (auto n = xml::descendants_next(stack)) {
      if (!n->is_element()) continue;
      if (n->name() == "item") {
        auto id = attr(*n, "id");
        auto href = attr(*n, "href");
        if (id && href) {
          manifest.insert_or_assign(
              std::string(*id),
              ManifestItem{std::string(*href), std::string(attr(*n, "media-type").value_or("")),
                           std::string(attr(*n, "fallback").value_or(""))});
        }
      } else if (n->name() == "itemref") {
        itemrefs.push_back(*n);
      }
    }
  }
  formats::PartBudget parts(doc.warnings);
  // The chapters charged follow the book's title.
  parts.measure_charged_with([&doc, title = doc.blocks.size()] {
    return render::markdown::markdown_bytes_bound(std::span<const model::Block>(doc.blocks).subspan(title));
  });
  std::vector<SpineEntry> chapters;
  std::unordered_set<std::string> chapter_set;
  std::uint64_t referenced = 0;
  std::uint64_t position = 0;
  for (XmlNode ref : itemrefs) {
    auto idref = attr(ref, "idref");
    if (!idref) continue;
    ++position;
    auto it = manifest.find(std::string(*idref));
    if (it == manifest.end()) {
      warn("skipping spine entry " + std::string(*idref) + ": not in the manifest");
      doc.warnings.push_back("chapter " + std::string(*idref) +
                             " was left out: the spine names it, the manifest does not");
      continue;
    }
    ++referenced;
    const ManifestItem& item = spine_target(manifest, it->second);
    auto path = rel::resolve_part_path(opf_name, item.href);
    if (!path) {
      warn("skipping chapter with unresolvable href " + item.href + ": " + describe_error(path.error()));
      doc.warnings.push_back("chapter " + item.href + " was left out: its address cannot be resolved");
      continue;
    }
    if (parts.repeated(path->path, "spine item " + std::to_string(position))) continue;
    chapter_set.insert(path->path);
    chapters.push_back({path->path, "chapter " + path->path, is_image_type(item.media_type)});
  }

  if (itemrefs.empty())
    return std::unexpected(ImportError::malformed(opf_name, "the spine lists no chapters"));
  if (referenced == 0)
    return std::unexpected(ImportError::malformed(opf_name, "no spine entry names an item of the manifest"));

  const std::unordered_set<std::string> encrypted = encrypted_parts(pkg, doc.warnings);
  assets::AssetStore store;
  SheetCache sheets;
  HtmlNotes notes;
  std::uint64_t converted = 0;
  std::uint64_t encrypted_chapters = 0;
  // Chapters that gave text: a cover page alone is no readable book.
  std::uint64_t with_text = 0;
  // A book lost only to budgets fails with the limit that was hit.
  std::uint64_t lost_otherwise = 0;
  // A chapter over a budget (too large, too deep) is one bad chapter, not a
  // bad book; its blocks join the book only when they fit the Markdown budget.
  auto add_chapter = [&](const SpineEntry& entry, ImportResult<model::Blocks> blocks) -> ImportResult<void> {
    if (!blocks) {
      if (parts.leave_out(entry.unit, blocks.error())) return {};
      return std::unexpected(std::move(blocks.error()));
    }
    const bool text = std::any_of(blocks->begin(), blocks->end(), [](const model::Block& b) {
      const std::string t = model::block_plain_text(b);
      return t.find_first_not_of(" \t\r\n") != std::string::npos;
    });
    blocks->insert(blocks->begin(), model::Paragraph{{model::Bookmark{entry.path}}});
    if (!parts.charge_markdown(entry.unit, *blocks)) return {};
    with_text += text;
    for (model::Block& b : *blocks) doc.blocks.push_back(std::move(b));
    ++converted;
    return {};
  };
  for (const SpineEntry& entry : chapters) {
    const std::string& name = entry.path;
    if (encrypted.contains(name)) {
      ++encrypted_chapters;
      warn("skipping encrypted chapter " + name);
      doc.warnings.push_back(entry.unit + " was left out: it is encrypted");
      continue;
    }
    if (entry.image) {
      // A page of a fixed-layout book or a comic: the image alone.
      auto image = part_image(pkg, store, name);
      if (image && !*image) {
        ++lost_otherwise;
        warn("skipping missing page image " + name);
        doc.warnings.push_back(entry.unit + " was left out: the book has no such part");
        continue;
      }
      ImportResult<model::Blocks> page =
          image ? ImportResult<model::Blocks>(model::Blocks{model::Paragraph{{std::move(**image)}}})
                : std::unexpected(std::move(image.error()));
      if (auto r = add_chapter(entry, std::move(page)); !r) return std::unexpected(r.error());
      continue;
    }
    std::string why;
    auto tree = read_chapter(pkg, name, why);
    arc::release_entry(pkg, name);
    if (!tree) {
      if (parts.leave_out(entry.unit, tree.error())) continue;
      return std::unexpected(tree.error());
    }
    if (!*tree) {
      ++lost_otherwise;
      warn("skipping unusable chapter " + name);
      doc.warnings.push_back("chapter " + name +
                             " was left out: " + (why.empty() ? unusable_chapter_reason(pkg, name) : why));
      continue;
    }
    auto html = first_child_named((*tree)->root(), "html");
    std::optional<XmlNode> body;
    if (html) body = first_child_named(*html, "body");
    if (!body) {
      ++lost_otherwise;
      warn("skipping chapter " + name + ": no body element");
      doc.warnings.push_back("chapter " + name + " was left out: it has no body element");
      continue;
    }
    auto rules = chapter_rules(*html, name, pkg, sheets, parts);
    if (!rules) {
      if (parts.leave_out(entry.unit, rules.error())) continue;
      return std::unexpected(rules.error());
    }
    ChapterResolver resolver(name, pkg, store, chapter_set);
    auto blocks = convert_html_body(*body, *rules, resolver, &notes);
    if (blocks && !book_title.empty()) drop_repeated_title(*blocks, book_title);
    if (auto r = add_chapter(entry, std::move(blocks)); !r) return std::unexpected(r.error());
  }
  parts.finish();
  // What DRM left readable holds no text (the title and cover at most): the
  // book is encrypted, as an encrypted office file is.
  if (encrypted_chapters > 0 && with_text == 0) return std::unexpected(ImportError::encrypted());
  if (referenced > 0 && converted == 0) {
    if (parts.first_limit() && lost_otherwise == 0) return std::unexpected(std::move(*parts.first_limit()));
    return std::unexpected(ImportError::malformed("no chapter in the book could be read"));
  }
  unresolved_notes_to_links(doc.blocks, notes);
  for (model::Note& n : notes.notes) unresolved_notes_to_links(n.blocks, notes);
  doc.notes = std::move(notes.notes);
  parts.charge_notes_markdown(doc.notes);
  doc.assets = store.take_assets();
  return doc;
}

}  // namespace folivex::formats::epub
