#include "entry/entry.h"

#include <fmt/format.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "entry/unconverted.h"
#include "formats/csv/csv_reader.h"
#include "formats/pdf/pdf.h"
#include "formats/readers.h"
#include "package/archive.h"
#include "package/compound_file.h"
#include "package/relationships.h"
#include "package/xml.h"
#include "render/markdown/markdown.h"
#include "text/unicode.h"

namespace folivex {

namespace arc = package::archive;
namespace rel = package::relationships;
namespace xml = package::xml;

namespace {

constexpr std::string_view kOfficeDocumentRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
constexpr std::string_view kContentTypesNs = "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr std::string_view kManifestNs = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";

std::string_view as_chars(std::span<const std::uint8_t> b) {
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

bool begins(std::span<const std::uint8_t> b, std::string_view p) {
  return b.size() >= p.size() && std::memcmp(b.data(), p.data(), p.size()) == 0;
}

constexpr uint8_t u(InputFormat f) { return static_cast<uint8_t>(f); }

// Pre-order over all elements of a tree.
template <class F>
void for_each_element(const xml::XmlTree& tree, F&& f) {
  std::vector<xml::XmlNode> stack;
  xml::seed_descendants(stack, tree.root());
  while (auto n = xml::descendants_next(stack)) {
    if (n->is_element() && f(*n)) return;
  }
}

std::optional<xml::XmlNode> first_element(xml::XmlNode parent) {
  for (xml::XmlNode c : parent.children()) {
    if (c.is_element()) return c;
  }
  return std::nullopt;
}

std::optional<std::string_view> first_attr(xml::XmlNode e, std::string_view local) {
  return xml::attribute_any_namespace(e, local);
}

uint8_t classify_content_type(std::string ct) {
  ct = text::ascii_lower(ct);
  if (ct.find("wordprocessingml") != std::string::npos) return u(InputFormat::Docx);
  if (ct.find("presentationml") != std::string::npos) return u(InputFormat::Pptx);
  if (ct.find("spreadsheetml") != std::string::npos) return u(InputFormat::Spreadsheet);
  if (ct.find("ms-excel") != std::string::npos) return u(InputFormat::Spreadsheet);
  return kUnknownFormat;
}

uint8_t sniff_main_part(arc::Package& pkg, const std::string& main) {
  // a. Content types: an Override for the main part, else the Default of its extension.
  if (auto ct = arc::read_optional_xml_part(pkg, "[Content_Types].xml"); ct && *ct) {
    std::optional<std::string> type;
    const std::string wanted = "/" + main;
    for_each_element(**ct, [&](xml::XmlNode e) {
      if (e.name() != "Override" || e.namespace_uri() != kContentTypesNs) return false;
      auto part = first_attr(e, "PartName");
      if (!part || !text::ascii_iequals(*part, wanted)) return false;
      if (auto t = first_attr(e, "ContentType")) type = std::string(*t);
      return true;
    });
    if (!type) {
      if (auto dot = main.rfind('.'); dot != std::string::npos) {
        const std::string ext = main.substr(dot + 1);
        for_each_element(**ct, [&](xml::XmlNode e) {
          if (e.name() != "Default" || e.namespace_uri() != kContentTypesNs) return false;
          auto x = first_attr(e, "Extension");
          if (!x || !text::ascii_iequals(*x, ext)) return false;
          if (auto t = first_attr(e, "ContentType")) type = std::string(*t);
          return true;
        });
      }
    }
    if (type) {
      if (uint8_t f = classify_content_type(*type); f != kUnknownFormat) return f;
    }
  }
  // b. Namespace of the main part's root element.
  if (auto part = arc::read_optional_xml_part(pkg, main); part && *part) {
    if (auto root = first_element((*part)->root())) {
      if (uint8_t f = entry::format_from_main_namespace(root->namespace_uri()); f != kUnknownFormat) {
        return f;
      }
    }
  }
  // c. Path prefix.
  if (main.starts_with("word/")) return u(InputFormat::Docx);
  if (main.starts_with("ppt/")) return u(InputFormat::Pptx);
  if (main.starts_with("xl/")) return u(InputFormat::Spreadsheet);
  return kUnknownFormat;
}

// Whether the archive holds the entry. The package layer offers no index
// lookup, so this reads (and caches) the entry.
bool has_entry(arc::Package& pkg, std::string_view name) {
  auto r = arc::read_optional_part(pkg, name);
  return r && r->has_value();
}

uint8_t sniff_zip(std::span<const std::uint8_t> bytes) {
  auto opened = arc::open_package(as_chars(bytes));
  if (!opened) return kUnknownFormat;
  arc::Package& pkg = *opened;

  // 2. A mimetype entry decides alone.
  if (auto m = arc::read_optional_part(pkg, "mimetype"); m && *m) {
    const std::string& raw = ***m;
    if (!text::valid_utf8(raw)) return kUnknownFormat;
    return entry::format_from_mimetype(text::trim(raw));
  }
  // 3. The OPC main part.
  if (auto rels = rel::read_relationships(pkg, "_rels/.rels"); rels) {
    if (const auto* r = rel::find_relationship_by_type(*rels, kOfficeDocumentRel)) {
      if (auto resolved = rel::resolve_part_path("", r->second.target); resolved) {
        return sniff_main_part(pkg, resolved->path);
      }
    }
  }
  // 4. Well-known entries.
  if (has_entry(pkg, "word/document.xml")) return u(InputFormat::Docx);
  if (has_entry(pkg, "ppt/presentation.xml")) return u(InputFormat::Pptx);
  if (has_entry(pkg, "xl/workbook.xml")) return u(InputFormat::Spreadsheet);
  if (has_entry(pkg, "xl/workbook.bin")) return u(InputFormat::Spreadsheet);
  // 5. ODF manifest.
  if (auto man = arc::read_optional_xml_part(pkg, "META-INF/manifest.xml"); man && *man) {
    std::optional<uint8_t> decided;
    for_each_element(**man, [&](xml::XmlNode e) {
      if (!e.is(kManifestNs, "file-entry")) return false;
      auto path = xml::attribute(e, kManifestNs, "full-path");
      if (!path || *path != "/") return false;
      if (auto media = xml::attribute(e, kManifestNs, "media-type")) {
        decided = entry::format_from_mimetype(text::trim(*media));
      }
      return true;
    });
    if (decided) return *decided;
  }
  // 6. EPUB container.
  if (has_entry(pkg, "META-INF/container.xml")) return u(InputFormat::Epub);
  return kUnknownFormat;
}

// A package from which nothing was read goes to `unused`: its reader goes on
// with it rather than opening the bytes a second time.
uint8_t sniff_zip_mimetype(std::span<const std::uint8_t> bytes, std::optional<arc::Package>& unused) {
  auto opened = arc::open_package(as_chars(bytes));
  if (!opened) return kUnknownFormat;
  auto m = arc::read_optional_part(*opened, "mimetype");
  if (!m || !*m) {
    unused.emplace(std::move(*opened));
    return kUnknownFormat;
  }
  if (!text::valid_utf8(***m)) return kUnknownFormat;
  return entry::format_from_mimetype(text::trim(***m));
}

uint8_t sniff_cfb(std::span<const std::uint8_t> bytes) {
  auto names = package::cfb::cfb_root_entry_names(bytes);
  if (!names) return kUnknownFormat;
  for (const std::string& n : *names) {
    if (text::ascii_iequals(n, "Book") || text::ascii_iequals(n, "Workbook")) {
      return u(InputFormat::Spreadsheet);
    }
    if (text::ascii_iequals(n, "WordDocument")) return u(InputFormat::Doc);
    if (text::ascii_iequals(n, "PowerPoint Document")) return u(InputFormat::Ppt);
  }
  return kUnknownFormat;
}

}  // namespace

namespace {

constexpr ExtensionFormat kExtensions[] = {
    {"doc", InputFormat::Doc},          {"docx", InputFormat::Docx},
    {"docm", InputFormat::Docx},        {"odt", InputFormat::Odt},
    {"pdf", InputFormat::Pdf},          {"ppt", InputFormat::Ppt},
    {"pps", InputFormat::Ppt},          {"pot", InputFormat::Ppt},
    {"pptx", InputFormat::Pptx},        {"pptm", InputFormat::Pptx},
    {"ppsx", InputFormat::Pptx},        {"ppsm", InputFormat::Pptx},
    {"rtf", InputFormat::Rtf},          {"epub", InputFormat::Epub},
    {"xls", InputFormat::Spreadsheet},  {"xlsx", InputFormat::Spreadsheet},
    {"xlsm", InputFormat::Spreadsheet}, {"xlsb", InputFormat::Spreadsheet},
    {"ods", InputFormat::Ods},          {"odp", InputFormat::Odp},
    {"csv", InputFormat::Csv},
};

}  // namespace

std::span<const ExtensionFormat> supported_extensions() { return kExtensions; }

uint8_t format_from_extension(std::string_view extension) {
  if (extension.size() < 3 || extension.size() > 4) return kUnknownFormat;
  const std::string e = text::ascii_lower(extension);
  for (const ExtensionFormat& x : kExtensions) {
    if (x.extension == e) return u(x.format);
  }
  return kUnknownFormat;
}

uint8_t sniff_format(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4) return kUnknownFormat;
  if (bytes.size() == 4) return begins(bytes, "PK\x03\x04") ? sniff_zip(bytes) : kUnknownFormat;
  if (begins(bytes, "{\\rtf")) return u(InputFormat::Rtf);
  if (package::cfb::has_cfb_signature(bytes)) return sniff_cfb(bytes);
  if (begins(bytes, "PK\x03\x04")) return sniff_zip(bytes);
  if (begins(bytes, "%PDF-")) return u(InputFormat::Pdf);
  if (bytes.size() == 5) return kUnknownFormat;
  const std::string_view head = as_chars(bytes).substr(0, std::min<std::size_t>(bytes.size(), 1024));
  return head.find("%PDF-", 1) != std::string_view::npos ? u(InputFormat::Pdf) : kUnknownFormat;
}

namespace {

// How far into a text file its root element is looked for: a flat
// OpenDocument file declares some thirty namespaces on it.
constexpr std::size_t kOfficeTextHead = 64 * 1024;

bool xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The root element's start tag of an XML text: its name and the text of its
// attributes, past the declaration, comments, processing instructions and a
// document type. Nothing when the head holds no whole start tag.
struct RootTag {
  std::string_view name;
  std::string_view attributes;
};

std::optional<RootTag> root_tag(std::string_view s) {
  std::size_t i = 0;
  while (true) {
    while (i < s.size() && xml_space(s[i])) ++i;
    if (i >= s.size() || s[i] != '<') return std::nullopt;
    const std::string_view rest = s.substr(i);
    std::string_view close;
    if (rest.starts_with("<?")) {
      close = "?>";
    } else if (rest.starts_with("<!--")) {
      close = "-->";
    } else if (rest.starts_with("<!")) {
      close = ">";  // a document type without an internal subset
    } else {
      break;
    }
    const std::size_t end = s.find(close, i + 2);
    if (end == std::string_view::npos) return std::nullopt;
    i = end + close.size();
  }
  std::size_t name_end = i + 1;
  while (name_end < s.size() && !xml_space(s[name_end]) && s[name_end] != '>' && s[name_end] != '/') {
    ++name_end;
  }
  const std::size_t tag_end = s.find('>', name_end);
  if (tag_end == std::string_view::npos) return std::nullopt;
  return RootTag{s.substr(i + 1, name_end - i - 1), s.substr(name_end, tag_end - name_end)};
}

// The value of an attribute of a start tag, by its whole name.
std::optional<std::string_view> tag_attribute(std::string_view attributes, std::string_view name) {
  std::size_t at = 0;
  while ((at = attributes.find(name, at)) != std::string_view::npos) {
    const bool starts = at == 0 || xml_space(attributes[at - 1]);
    std::size_t k = at + name.size();
    at = k;
    if (!starts) continue;
    while (k < attributes.size() && xml_space(attributes[k])) ++k;
    if (k >= attributes.size() || attributes[k] != '=') continue;
    ++k;
    while (k < attributes.size() && xml_space(attributes[k])) ++k;
    if (k >= attributes.size() || (attributes[k] != '"' && attributes[k] != '\'')) continue;
    const std::size_t end = attributes.find(attributes[k], k + 1);
    if (end == std::string_view::npos) return std::nullopt;
    return attributes.substr(k + 1, end - k - 1);
  }
  return std::nullopt;
}

// Office documents written as text: RTF, and the XML formats whose root
// element says what they are (Word and Excel 2003 XML, flat OpenDocument).
std::optional<std::string_view> office_text_kind(std::span<const std::uint8_t> bytes) {
  std::string_view s = as_chars(bytes).substr(0, std::min(bytes.size(), kOfficeTextHead));
  if (s.starts_with("\xEF\xBB\xBF")) s.remove_prefix(3);
  while (!s.empty() && xml_space(s.front())) s.remove_prefix(1);
  if (s.starts_with("{\\rtf")) return formats::kind_name(InputFormat::Rtf);
  const auto root = root_tag(s);
  if (!root) return std::nullopt;
  const std::size_t colon = root->name.find(':');
  const std::string_view prefix = colon == std::string_view::npos ? "" : root->name.substr(0, colon);
  const std::string_view local = colon == std::string_view::npos ? root->name : root->name.substr(colon + 1);
  const auto ns =
      tag_attribute(root->attributes, prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix));
  if (!ns) return std::nullopt;
  if (local == "wordDocument" && *ns == "http://schemas.microsoft.com/office/word/2003/wordml") {
    return "a Word 2003 XML document";
  }
  if (local == "Workbook" && *ns == "urn:schemas-microsoft-com:office:spreadsheet") {
    return "an Excel 2003 XML workbook";
  }
  if (local == "document" && *ns == "urn:oasis:names:tc:opendocument:xmlns:office:1.0") {
    const auto mime =
        tag_attribute(root->attributes, prefix.empty() ? "mimetype" : std::string(prefix) + ":mimetype");
    const uint8_t f = mime ? entry::format_from_mimetype(text::trim(*mime)) : kUnknownFormat;
    if (f == u(InputFormat::Odt)) return "a flat OpenDocument text";
    if (f == u(InputFormat::Ods)) return "a flat OpenDocument spreadsheet";
    if (f == u(InputFormat::Odp)) return "a flat OpenDocument presentation";
    return "a flat OpenDocument file";
  }
  return std::nullopt;
}

// How much of a text file its kind is judged from.
constexpr std::size_t kTextHead = 8192;

// Text, judged from its head: no NUL byte and no control character other
// than white space, in UTF-8 (a character cut at the head's end allowed) or
// a single-byte code page.
bool is_text(std::string_view head) {
  for (unsigned char c : head) {
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') return false;
    if (c == 0x7F) return false;
  }
  return true;
}

// The lines of a text head, the last one (maybe cut) left out when there are others.
std::vector<std::string_view> head_lines(std::string_view head, bool whole) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < head.size()) {
    std::size_t end = head.find('\n', start);
    if (end == std::string_view::npos) {
      if (whole || lines.empty()) lines.push_back(head.substr(start));
      break;
    }
    std::string_view line = head.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Fields of the lines that hold any, split at `delimiter` outside quotes:
// a table when at least two lines have the same count of two or more.
bool delimited_by(const std::vector<std::string_view>& lines, char delimiter) {
  std::size_t first = 0, same = 0, filled = 0;
  for (std::string_view line : lines) {
    if (text::is_blank(line)) continue;
    std::size_t fields = 1;
    bool quoted = false;
    for (char c : line) {
      if (c == '"') quoted = !quoted;
      if (c == delimiter && !quoted) ++fields;
    }
    if (filled++ == 0) first = fields;
    if (fields == first) ++same;
    if (filled == 20) break;
  }
  return first >= 2 && same >= 2 && same * 10 >= filled * 8;
}

// Text files of other kinds than office documents: web pages, delimited
// tables, Markdown and plain text, named by what their head shows.
std::optional<std::string_view> text_head_kind(std::string_view head, bool whole);

std::optional<std::string_view> text_file_kind(std::span<const std::uint8_t> bytes) {
  // UTF-16 text (Excel's "Unicode Text", a CSV saved as UTF-16) is named as
  // its UTF-8 form is; the byte-order mark is what tells it from binary data.
  if (begins(bytes, "\xFF\xFE") || begins(bytes, "\xFE\xFF")) {
    const std::size_t take = std::min(bytes.size(), 2 * kTextHead);
    return text_head_kind(formats::csv::decode_csv_bytes(bytes.first(take)), bytes.size() <= take);
  }
  std::string_view head = as_chars(bytes).substr(0, std::min(bytes.size(), kTextHead));
  if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
  return text_head_kind(head, bytes.size() <= kTextHead);
}

std::optional<std::string_view> text_head_kind(std::string_view head, bool whole) {
  if (head.empty() || !is_text(head)) return std::nullopt;
  std::string_view start = head;
  while (!start.empty() && xml_space(start.front())) start.remove_prefix(1);
  if (start.starts_with('<')) {
    const std::string lower = text::ascii_lower(start.substr(0, std::min<std::size_t>(start.size(), 512)));
    for (std::string_view tag : {"<!doctype html", "<html", "<table", "<head", "<body", "<meta"}) {
      if (lower.starts_with(tag) || (lower.starts_with("<?xml") && lower.find(tag) != std::string::npos))
        return "an HTML page";
    }
    if (lower.starts_with("<?xml")) return "XML text";
  }
  const std::vector<std::string_view> lines = head_lines(head, whole);
  if (delimited_by(lines, '\t')) return "tab-separated text";
  if (delimited_by(lines, ',') || delimited_by(lines, ';')) return "CSV text";
  for (std::string_view line : lines) {
    std::size_t hashes = 0;
    while (hashes < line.size() && line[hashes] == '#') ++hashes;
    if ((hashes >= 1 && hashes <= 6 && hashes < line.size() && line[hashes] == ' ') ||
        line.starts_with("```"))
      return "Markdown text";
  }
  return "plain text";
}

}  // namespace

std::optional<std::string_view> entry::describe_content(std::span<const std::uint8_t> bytes) {
  if (const uint8_t f = sniff_format(bytes); f != kUnknownFormat)
    return formats::kind_name(static_cast<InputFormat>(f));
  return office_text_kind(bytes);
}

std::optional<ImportError> refuse_as_csv(std::span<const std::uint8_t> bytes) {
  const bool zip = begins(bytes, "PK\x03\x04");
  const bool cfb = package::cfb::has_cfb_signature(bytes);
  const bool pdf = begins(bytes, "%PDF-");
  std::string_view what;
  if (zip || cfb || pdf) {
    const uint8_t sniffed = sniff_format(bytes);
    if (sniffed != kUnknownFormat) {
      what = formats::kind_name(static_cast<InputFormat>(sniffed));
    } else {
      what = zip ? "a ZIP archive" : cfb ? "an OLE compound file" : "a PDF document";
    }
  } else if (const auto text = office_text_kind(bytes)) {
    what = *text;
  } else {
    // UTF-16 text holds NULs in every other byte; without its byte-order
    // mark it is not told from binary data, which the first pages show.
    if (begins(bytes, "\xFF\xFE") || begins(bytes, "\xFE\xFF")) return std::nullopt;
    const std::string_view head = as_chars(bytes).substr(0, std::min<std::size_t>(bytes.size(), 8192));
    if (head.find('\0') == std::string_view::npos) return std::nullopt;
    what = "binary data (it holds NUL bytes)";
  }
  return ImportError::unsupported(fmt::format("not CSV text: the file is {}", what)).naming_content();
}

namespace entry {

uint8_t format_from_mimetype(std::string_view m) {
  if (m.size() >= 9 && m.ends_with("-template")) m.remove_suffix(9);
  if (m == "application/vnd.oasis.opendocument.text") return u(InputFormat::Odt);
  if (m == "application/vnd.oasis.opendocument.spreadsheet") return u(InputFormat::Ods);
  if (m == "application/vnd.oasis.opendocument.presentation") return u(InputFormat::Odp);
  if (m == "application/epub+zip") return u(InputFormat::Epub);
  return kUnknownFormat;
}

uint8_t format_from_main_namespace(std::optional<std::string_view> ns) {
  if (!ns) return kUnknownFormat;
  if (*ns == "http://schemas.openxmlformats.org/wordprocessingml/2006/main") return u(InputFormat::Docx);
  if (*ns == "http://schemas.openxmlformats.org/presentationml/2006/main") return u(InputFormat::Pptx);
  if (*ns == "http://schemas.openxmlformats.org/spreadsheetml/2006/main") {
    return u(InputFormat::Spreadsheet);
  }
  return kUnknownFormat;
}

std::expected<InputFormat, ImportError> detect_format(std::span<const std::uint8_t> bytes, uint8_t format) {
  if (format <= u(InputFormat::Csv)) return static_cast<InputFormat>(format);
  const uint8_t sniffed = sniff_format(bytes);
  if (sniffed != kUnknownFormat) return static_cast<InputFormat>(sniffed);
  return std::unexpected(ImportError::unsupported("unrecognized file content: name the format explicitly"));
}

namespace {

// Documents of one kind: word processing, presentations, workbooks.
int format_family(InputFormat f) {
  switch (f) {
    case InputFormat::Doc:
    case InputFormat::Docx:
    case InputFormat::Odt:
    case InputFormat::Rtf:
      return 1;
    case InputFormat::Ppt:
    case InputFormat::Pptx:
    case InputFormat::Odp:
      return 2;
    case InputFormat::Spreadsheet:
    case InputFormat::Ods:
      return 3;
    default:
      return 0;
  }
}

// A document saved under a sibling's extension (a DOCX named .doc, a .ppt
// named .pptx, an .xls named .ods) is read by the reader its bytes call for,
// when they plainly are a package, a compound file or RTF of that kind.
InputFormat sibling_format(std::span<const std::uint8_t> bytes, InputFormat given,
                           std::optional<arc::Package>& opened) {
  const int family = format_family(given);
  if (family == 0) return given;
  // A package under an Office Open XML name can only be an OpenDocument
  // sibling, which its mimetype entry tells without reading the parts.
  const bool ooxml =
      given == InputFormat::Docx || given == InputFormat::Pptx || given == InputFormat::Spreadsheet;
  const uint8_t sniffed =
      ooxml && begins(bytes, "PK\x03\x04") ? sniff_zip_mimetype(bytes, opened) : sniff_format(bytes);
  if (sniffed == kUnknownFormat) return given;
  const auto found = static_cast<InputFormat>(sniffed);
  return format_family(found) == family ? found : given;
}

// `format` becomes the format read, a sibling's where the bytes call for it.
std::expected<model::Document, ImportError> parse_as(std::span<const std::uint8_t> bytes,
                                                     InputFormat& format) {
  std::optional<arc::Package> opened;
  format = sibling_format(bytes, format, opened);
  if (auto refused = formats::check_container(format, bytes)) return std::unexpected(std::move(*refused));
  if (format == InputFormat::Csv) {
    if (auto refused = refuse_as_csv(bytes)) return std::unexpected(std::move(*refused));
  }
  if (opened) return formats::read_opened_package(format, bytes, std::move(*opened));
  const formats::Reader read = formats::reader_for(format);
  if (read == nullptr) return std::unexpected(formats::no_reader("these"));
  return read(bytes);
}

// A reader's refusal of bytes of another kind than it reads names what they
// are, rather than what the reader missed in them.
ImportError naming_what_it_is(ImportError error, InputFormat read_as, std::span<const std::uint8_t> bytes) {
  const ImportErrorKind kind = error.kind();
  if (kind != ImportErrorKind::Malformed && kind != ImportErrorKind::MissingPart &&
      kind != ImportErrorKind::Unsupported) {
    return error;
  }
  if (error.names_content()) return error;
  auto what = describe_content(bytes);
  // The PDF reader names the text it was given itself.
  if (!what && read_as != InputFormat::Pdf) what = text_file_kind(bytes);
  if (!what || *what == formats::kind_name(read_as)) return error;
  return ImportError::unsupported(fmt::format("not {}: the file is {}", formats::kind_name(read_as), *what))
      .naming_content();
}

}  // namespace

std::expected<model::Document, ImportError> parse_document(std::span<const std::uint8_t> bytes,
                                                           InputFormat format) {
  auto doc = parse_as(bytes, format);
  if (!doc) return std::unexpected(naming_what_it_is(std::move(doc.error()), format, bytes));
  return doc;
}

std::expected<std::string, ImportError> convert_pdf(std::span<const std::uint8_t> bytes,
                                                    std::vector<std::string>& warnings) {
  return formats::pdf::convert_pdf(bytes, warnings);
}

}  // namespace entry

namespace {

// A document that shows nothing is refused as an empty file is; one whose
// reader said what it left out (hidden sheets, no slides) keeps its empty
// text with those warnings.
std::expected<MarkdownConversion, ImportError> unless_empty(MarkdownConversion converted,
                                                            std::span<const uint8_t> bytes) {
  if (converted.warnings.empty() && text::is_blank(converted.markdown)) {
    // Text a reader sees in parts that are not converted is named.
    return std::unexpected(entry::unconverted_text(bytes).value_or(ImportError::empty()));
  }
  return converted;
}

std::expected<MarkdownConversion, ImportError> convert_any(std::span<const uint8_t> bytes, uint8_t format);

}  // namespace

std::expected<MarkdownConversion, ImportError> to_markdown_with_warnings(std::span<const uint8_t> bytes,
                                                                         uint8_t format) {
  auto converted = convert_any(bytes, format);
  if (!converted) {
    if (const auto* e = converted.error().get_if<import_error::Empty>(); e && e->detail.empty()) {
      if (auto where = entry::unconverted_text(bytes)) return std::unexpected(std::move(*where));
    }
    return converted;
  }
  return unless_empty(std::move(*converted), bytes);
}

namespace {

std::expected<MarkdownConversion, ImportError> convert_any(std::span<const uint8_t> bytes, uint8_t format) {
  auto resolved = entry::detect_format(bytes, format);
  if (!resolved) return std::unexpected(resolved.error());
  auto only_text =
      [](std::expected<std::string, ImportError> r) -> std::expected<MarkdownConversion, ImportError> {
    if (!r) return std::unexpected(std::move(r.error()));
    return MarkdownConversion{std::move(*r), {}};
  };
  if (*resolved == InputFormat::Pdf) {
    std::vector<std::string> warnings;
    auto markdown = entry::convert_pdf(bytes, warnings);
    if (!markdown)
      return std::unexpected(entry::naming_what_it_is(std::move(markdown.error()), *resolved, bytes));
    return MarkdownConversion{std::move(*markdown), std::move(warnings)};
  }
  // A CSV table can hold millions of cells; rendering them as they are read
  // gives the same text without building the document first.
  if (*resolved == InputFormat::Csv) {
    if (auto refused = refuse_as_csv(bytes)) return std::unexpected(std::move(*refused));
    return only_text(formats::csv::csv_to_markdown(bytes));
  }
  auto doc = entry::parse_document(bytes, *resolved);
  if (!doc) return std::unexpected(doc.error());
  auto markdown = render::markdown::render_markdown_releasing_body(*doc);
  if (!markdown) return std::unexpected(markdown.error());
  return MarkdownConversion{std::move(*markdown), std::move(doc->warnings)};
}

}  // namespace

std::expected<std::string, ImportError> to_markdown_bytes(std::span<const uint8_t> bytes, uint8_t format) {
  auto r = to_markdown_with_warnings(bytes, format);
  if (!r) return std::unexpected(std::move(r.error()));
  return std::move(r->markdown);
}

std::expected<std::string, ImportError> to_markdown(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(ImportError::io("cannot open " + path.string()));
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::unexpected(ImportError::io("cannot read " + path.string()));
  std::string ext = path.extension().string();
  while (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
  return to_markdown_bytes(bytes, format_from_extension(ext));
}

}  // namespace folivex
