#include "svgraster/svgraster.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <librsvg/rsvg.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace ostrel::platform::svg {

struct Tree {
  RsvgHandle* handle = nullptr;
  PangoFontMap* font_map = nullptr;
  bool owns_font_map = false;  // false: the thread's kept map
};

void TreeDeleter::operator()(Tree* tree) const {
  if (tree->handle) g_object_unref(tree->handle);
  if (tree->font_map && tree->owns_font_map) {
    // Pango keeps its reference to the configuration past the font map's
    // end; handing it one shared empty configuration instead frees ours with
    // the map. (Handing back none makes Pango list every system font.)
    static FcConfig* const empty = FcConfigCreate();
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(tree->font_map), empty);
    g_object_unref(tree->font_map);
  }
  delete tree;
}

namespace {

constexpr const char* kXIncludeNs = "http://www.w3.org/2001/XInclude";

bool ascii_iequal(const char* text, const char* word, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

// Turns every url() that leaves the document into a fragment reference that
// resolves to nothing, and every @import into an unknown at-rule.
std::string neutralise_references(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (i + 4 <= text.size() && ascii_iequal(text.data() + i, "url(", 4)) {
      out.append(text.substr(i, 4));
      i += 4;
      size_t j = i;
      while (j < text.size() && (text[j] == ' ' || text[j] == '\t' || text[j] == '\n' || text[j] == '\r' ||
                                 text[j] == '"' || text[j] == '\''))
        ++j;
      if (j >= text.size() || text[j] != '#') out += '#';
      continue;
    }
    if (i + 7 <= text.size() && ascii_iequal(text.data() + i, "@import", 7)) {
      out += "@x-import";
      i += 7;
      continue;
    }
    out += text[i++];
  }
  return out;
}

bool needs_neutralising(const xmlChar* value) {
  if (value == nullptr) return false;
  const char* v = reinterpret_cast<const char*>(value);
  for (size_t i = 0; v[i] != '\0'; ++i) {
    if (v[i] == 'u' || v[i] == 'U' || v[i] == '@') return true;
  }
  return false;
}

bool is_local_reference(const xmlChar* value) {
  if (value == nullptr) return true;
  const char* v = reinterpret_cast<const char*>(value);
  while (*v == ' ' || *v == '\t' || *v == '\n' || *v == '\r') ++v;
  return *v == '#';
}

bool element_is(xmlNode* node, const char* name) {
  return std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Removes everything that could load a resource: image elements, XInclude,
// processing instructions, references to other documents. Iterative walk.
// Returns whether any element can lay out text.
bool sanitise(xmlDoc* doc) {
  bool text = false;
  std::vector<xmlNode*> stack;
  for (xmlNode* child = doc->children; child; child = child->next) stack.push_back(child);
  std::vector<xmlNode*> doomed;
  while (!stack.empty()) {
    xmlNode* node = stack.back();
    stack.pop_back();
    if (node->type == XML_PI_NODE) {
      doomed.push_back(node);
      continue;
    }
    if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
      if (node->parent && node->parent->type == XML_ELEMENT_NODE && element_is(node->parent, "style") &&
          needs_neutralising(node->content)) {
        const std::string cleaned = neutralise_references(reinterpret_cast<const char*>(node->content));
        xmlNodeSetContentLen(node, reinterpret_cast<const xmlChar*>(cleaned.data()),
                             static_cast<int>(cleaned.size()));
      }
      continue;
    }
    if (node->type != XML_ELEMENT_NODE) continue;
    const bool xinclude = node->ns && node->ns->href &&
                          std::strcmp(reinterpret_cast<const char*>(node->ns->href), kXIncludeNs) == 0;
    if (xinclude || element_is(node, "image") || element_is(node, "feImage")) {
      doomed.push_back(node);
      continue;
    }
    if (element_is(node, "text") || element_is(node, "tspan") || element_is(node, "textPath")) text = true;
    for (xmlAttr* attr = node->properties; attr;) {
      xmlAttr* next = attr->next;
      xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNode*>(attr));
      if (std::strcmp(reinterpret_cast<const char*>(attr->name), "href") == 0) {
        if (!is_local_reference(value)) xmlRemoveProp(attr);
      } else if (needs_neutralising(value)) {
        const std::string cleaned = neutralise_references(reinterpret_cast<const char*>(value));
        xmlSetNsProp(node, attr->ns, attr->name, reinterpret_cast<const xmlChar*>(cleaned.c_str()));
      }
      xmlFree(value);
      attr = next;
    }
    for (xmlNode* child = node->children; child; child = child->next) stack.push_back(child);
  }
  for (xmlNode* node : doomed) {
    xmlUnlinkNode(node);
    xmlFreeNode(node);
  }
  return text;
}

std::string xml_escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

FcConfig* private_config(const std::vector<std::string>& files, const std::string& default_family) {
  FcConfig* config = FcConfigCreate();
  if (config == nullptr) return nullptr;
  std::string xml =
      "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\"><fontconfig>";
  for (const char* generic : {"serif", "sans-serif", "monospace", "Times New Roman", "Arial", "Courier New"})
    xml += std::string("<alias binding=\"same\"><family>") + generic + "</family><prefer><family>" +
           xml_escape(default_family) + "</family></prefer></alias>";
  xml += "</fontconfig>";
  FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(xml.c_str()), FcFalse);
  for (const std::string& file : files)
    FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file.c_str()));
  return config;
}

PangoFontMap* new_font_map(const std::vector<std::string>& files, const std::string& default_family) {
  FcConfig* config = private_config(files, default_family);
  PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  if (config == nullptr || map == nullptr) {
    if (config) FcConfigDestroy(config);
    if (map) g_object_unref(map);
    return nullptr;
  }
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
  FcConfigDestroy(config);  // the font map holds its own reference
  return map;
}

// A thread keeps one font map per font set for its whole life. Pango sorts
// fonts for a map on a thread of its own; a map torn down while such a sort
// is finishing can be freed under it (a crash one drawing in some hundreds
// under load), and building a map per drawing is slow besides. The maps are
// never freed: a thread uses a handful, and none may end under Pango's sort.
// When a thread ends, its maps are parked for later threads to take on.
struct KeptMap {
  std::vector<std::string> files;
  std::string default_family;
  PangoFontMap* map;
};

std::mutex& parked_mutex() {
  static std::mutex* const mutex = new std::mutex();
  return *mutex;
}

std::vector<KeptMap>& parked_maps() {
  static std::vector<KeptMap>* const parked = new std::vector<KeptMap>();
  return *parked;
}

struct ThreadMaps {
  std::vector<KeptMap> kept;
  ~ThreadMaps() {
    const std::lock_guard lock(parked_mutex());
    for (KeptMap& k : kept) parked_maps().push_back(std::move(k));
  }
};

// None when the thread already keeps its limit of maps.
PangoFontMap* kept_font_map(const std::vector<std::string>& files, const std::string& default_family) {
  constexpr size_t kMaxKept = 16;
  thread_local ThreadMaps maps;
  const auto same = [&](const KeptMap& k) { return k.files == files && k.default_family == default_family; };
  for (const KeptMap& k : maps.kept)
    if (same(k)) return k.map;
  if (maps.kept.size() >= kMaxKept) return nullptr;
  {
    const std::lock_guard lock(parked_mutex());
    auto& parked = parked_maps();
    if (auto it = std::find_if(parked.begin(), parked.end(), same); it != parked.end()) {
      maps.kept.push_back(std::move(*it));
      parked.erase(it);
      return maps.kept.back().map;
    }
  }
  PangoFontMap* map = new_font_map(files, default_family);
  if (map != nullptr) maps.kept.push_back(KeptMap{files, default_family, map});
  return map;
}

// Pango's default font map is per thread; librsvg lays text out with it.
// It is ours for the duration of one parse or render and unset afterwards.
class ScopedFontMap {
 public:
  explicit ScopedFontMap(PangoFontMap* map) { pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(map)); }
  ~ScopedFontMap() { pango_cairo_font_map_set_default(nullptr); }
  ScopedFontMap(const ScopedFontMap&) = delete;
  ScopedFontMap& operator=(const ScopedFontMap&) = delete;
};

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void put_chunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t size) {
  put_u32(out, static_cast<uint32_t>(size));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (size) out.insert(out.end(), data, data + size);
  put_u32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(size + 4))));
}

// 8-bit RGBA PNG of a premultiplied ARGB32 surface. Rows are unfiltered and
// deflate runs at its fastest level: on diagrams and formulas (flat colour,
// antialiased edges) that is quicker than any filter and, with matching
// strings instead of runs alone, smaller than the Up filter with run-length
// matching (about a third on diagrams).
std::optional<std::vector<uint8_t>> encode_png(cairo_surface_t* surface) {
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* pixels = cairo_image_surface_get_data(surface);
  if (pixels == nullptr || width <= 0 || height <= 0) return std::nullopt;
  const size_t row_bytes = static_cast<size_t>(width) * 4;
  // A window no larger than the whole filtered image compresses the same and
  // spares small images (formulas) most of zlib's set-up.
  const uint64_t filtered = static_cast<uint64_t>(row_bytes + 1) * static_cast<uint64_t>(height);
  int window = 9;
  while (window < 15 && (uint64_t{1} << window) < filtered) ++window;
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, window, window < 15 ? 6 : 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return std::nullopt;
  std::vector<uint8_t> packed;
  packed.reserve(64 * 1024);
  std::vector<uint8_t> line(row_bytes + 1);
  line[0] = 0;  // no filter
  uint8_t buffer[16 * 1024];
  bool failed = false;
  for (int y = 0; y < height && !failed; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(pixels + static_cast<size_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      const uint32_t p = row[x];
      const uint32_t a = p >> 24;
      uint8_t* out = &line[1 + static_cast<size_t>(x) * 4];
      if (a == 0) {
        out[0] = out[1] = out[2] = out[3] = 0;
      } else if (a == 255) {
        out[0] = static_cast<uint8_t>(p >> 16);
        out[1] = static_cast<uint8_t>(p >> 8);
        out[2] = static_cast<uint8_t>(p);
        out[3] = 255;
      } else {
        // Undo the premultiplication, rounding to nearest.
        out[0] = static_cast<uint8_t>((((p >> 16) & 0xFF) * 255 + a / 2) / a);
        out[1] = static_cast<uint8_t>((((p >> 8) & 0xFF) * 255 + a / 2) / a);
        out[2] = static_cast<uint8_t>(((p & 0xFF) * 255 + a / 2) / a);
        out[3] = static_cast<uint8_t>(a);
      }
    }
    z.next_in = line.data();
    z.avail_in = static_cast<uInt>(line.size());
    const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
    int status;
    do {
      z.next_out = buffer;
      z.avail_out = sizeof buffer;
      status = deflate(&z, flush);
      if (status == Z_STREAM_ERROR) {
        failed = true;
        break;
      }
      packed.insert(packed.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    } while (z.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
  }
  deflateEnd(&z);
  if (failed) return std::nullopt;
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  put_u32(header, static_cast<uint32_t>(width));
  put_u32(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, deflate, no interlace
  put_chunk(png, "IHDR", header.data(), header.size());
  put_chunk(png, "IDAT", packed.data(), packed.size());
  put_chunk(png, "IEND", nullptr, 0);
  return png;
}

}  // namespace

std::optional<std::string> face_family(const std::string& file, uint32_t index) {
  int count = 0;
  FcPattern* pattern = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(file.c_str()),
                                       static_cast<int>(index), nullptr, &count);
  if (pattern == nullptr) return std::nullopt;
  FcChar8* family = nullptr;
  std::optional<std::string> result;
  if (FcPatternGetString(pattern, FC_FAMILY, 0, &family) == FcResultMatch && family)
    result = reinterpret_cast<const char*>(family);
  FcPatternDestroy(pattern);
  return result;
}

TreePtr parse_svg(std::string_view svg, const std::vector<std::string>& font_files,
                  const std::string& default_family) {
  if (svg.size() > static_cast<size_t>(INT32_MAX)) return nullptr;
  xmlDoc* doc = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), nullptr, nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc == nullptr) return nullptr;
  if (doc->intSubset != nullptr) {
    xmlFreeDoc(doc);
    return nullptr;
  }
  const bool has_text = sanitise(doc);
  xmlChar* text = nullptr;
  int length = 0;
  xmlDocDumpMemory(doc, &text, &length);
  xmlFreeDoc(doc);
  if (text == nullptr) return nullptr;

  // Pango initialises the system configuration on a thread of its own when
  // its first font map appears; doing it here first keeps that from running
  // alongside our own fontconfig calls.
  static std::once_flag system_config;
  std::call_once(system_config, [] { FcInit(); });
  TreePtr tree(new Tree);
  if (!has_text) {
    // Nothing to lay out with fonts (formulas are outlines): no font map.
    GError* error = nullptr;
    tree->handle = rsvg_handle_new_from_data(text, static_cast<gsize>(length), &error);
    xmlFree(text);
    if (error) g_error_free(error);
    if (tree->handle == nullptr) return nullptr;
    rsvg_handle_set_dpi(tree->handle, 96.0);
    return tree;
  }
  tree->font_map = kept_font_map(font_files, default_family);
  if (tree->font_map == nullptr) {
    tree->font_map = new_font_map(font_files, default_family);
    tree->owns_font_map = true;
  }
  if (tree->font_map == nullptr) {
    xmlFree(text);
    return nullptr;
  }

  const ScopedFontMap scoped(tree->font_map);
  GError* error = nullptr;
  tree->handle = rsvg_handle_new_from_data(text, static_cast<gsize>(length), &error);
  xmlFree(text);
  if (error) g_error_free(error);
  if (tree->handle == nullptr) return nullptr;
  rsvg_handle_set_dpi(tree->handle, 96.0);
  return tree;
}

Size tree_size(const Tree& tree) {
  double width = 0, height = 0;
  if (rsvg_handle_get_intrinsic_size_in_pixels(tree.handle, &width, &height)) return {width, height};
  gboolean has_width = FALSE, has_height = FALSE, has_viewbox = FALSE;
  RsvgLength w{}, h{};
  RsvgRectangle viewbox{};
  rsvg_handle_get_intrinsic_dimensions(tree.handle, &has_width, &w, &has_height, &h, &has_viewbox, &viewbox);
  if (has_viewbox) return {viewbox.width, viewbox.height};
  return {100, 100};
}

std::optional<std::vector<uint8_t>> render_png(const Tree& tree, uint32_t width, uint32_t height,
                                               float scale) {
  if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) return std::nullopt;
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return std::nullopt;
  }
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, scale, scale);
  const Size size = tree_size(tree);
  const RsvgRectangle viewport{0, 0, size.width, size.height};
  GError* error = nullptr;
  bool ok;
  if (tree.font_map) {
    const ScopedFontMap scoped(tree.font_map);
    ok = rsvg_handle_render_document(tree.handle, cr, &viewport, &error);
  } else {
    ok = rsvg_handle_render_document(tree.handle, cr, &viewport, &error);
  }
  if (error) g_error_free(error);
  cairo_destroy(cr);
  std::optional<std::vector<uint8_t>> png;
  if (ok) {
    cairo_surface_flush(surface);
    png = encode_png(surface);
  }
  cairo_surface_destroy(surface);
  return png;
}

}  // namespace ostrel::platform::svg
