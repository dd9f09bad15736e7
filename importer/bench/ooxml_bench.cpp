// Converting a generated 100-page Word document (headings, styled text,
// nested lists, tables, a few pictures, footnotes) and a generated 50-slide
// presentation (titles, bullets, a table, notes) to Markdown; a deck and a
// workbook whose 2,000 entries all name one large part; and a document whose
// numbering goes through a long chain of numbering-style links.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "../tests/support/zip_builder.h"
#include "importer/importer.h"

namespace {

// Heap use of one conversion: while `tracking` is set, the bytes held are
// counted and their peak kept (the benchmark is single-threaded).
bool tracking = false;
// An estimate of what is held since tracking began, not of the whole heap: blocks allocated
// earlier are not in it.
std::size_t current_bytes = 0;
// Raised only in operator new, because the total can reach a new high only when something is
// allocated.
std::size_t peak_bytes = 0;

}  // namespace

// GCC cannot see that the replaced operators pair malloc with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  // malloc may return null for a size of zero, which the next line would take for exhausted
  // memory, so at least one byte is requested.
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  if (tracking) {
    // The usable size of the block is counted rather than the requested size, because operator
    // delete can ask for the same figure again and subtract exactly what was added. Memory that a
    // C library takes with malloc directly does not pass through here and is not counted.
    current_bytes += malloc_usable_size(p);
    if (current_bytes > peak_bytes) peak_bytes = current_bytes;
  }
  return p;
}
void operator delete(void* p) noexcept {
  if (p && tracking) {
    // The size has to be read before the block is freed.
    const std::size_t n = malloc_usable_size(p);
    // A block allocated before tracking began may be freed during it. Stopping at zero keeps the
    // unsigned total from wrapping: with 100 bytes counted and 160 freed, it becomes 0 instead of
    // a huge number that would spoil the peak.
    current_bytes = n > current_bytes ? 0 : current_bytes - n;
  }
  std::free(p);
}
// The compiler may call the sized form, so it forwards to the one above; otherwise such frees
// would skip the count.
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

// Builds the archive with libzip in a growable memory buffer, then reads the finished bytes back
// out of that buffer. The entries are written in the order given.
std::string zip_of(const std::vector<std::pair<std::string, std::string>>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &error);
  // The archive takes over one reference to the source and drops it on closing. The extra
  // reference taken here keeps the buffer alive so that it can be read afterwards.
  zip_source_keep(src);
  // ZIP_TRUNCATE starts a new archive and ignores what the source holds, which here is an empty
  // buffer.
  zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &error);
  for (const auto& [name, data] : entries) {
    // The last argument of zip_source_buffer is 0, so libzip neither copies nor frees the data.
    // The strings in `entries` must therefore stay alive and unchanged until zip_close, which is
    // when they are compressed.
    zip_file_add(za, name.c_str(), zip_source_buffer(za, data.data(), data.size(), 0), 0);
  }
  zip_close(za);
  // The archive exists in the buffer only after zip_close. Seeking to the end gives its size, and
  // the position is set back to the start before the read.
  zip_source_open(src);
  zip_source_seek(src, 0, SEEK_END);
  std::string out(static_cast<std::size_t>(zip_source_tell(src)), '\0');
  zip_source_seek(src, 0, SEEK_SET);
  zip_source_read(src, out.data(), out.size());
  zip_source_close(src);
  // Gives up the reference taken by zip_source_keep, which frees the buffer; `out` has its own
  // copy by now.
  zip_source_free(src);
  zip_error_fini(&error);
  return out;
}

std::string rels(const std::string& body) {
  return "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
         "relationships\">" +
         body + "</Relationships>";
}
// `type` is only the last segment of the relationship type and `target` is relative to the folder
// of the part that owns the relationships. Neither is escaped, so they must not contain XML
// special characters.
std::string rel(const std::string& id, const std::string& type, const std::string& target) {
  return "<Relationship Id=\"" + id +
         "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + type +
         "\" Target=\"" + target + "\"/>";
}

constexpr const char* kW =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";

// Spaces are marked as significant because the text from prose() ends in one, which keeps
// adjoining runs apart. The text goes in unescaped, so it must be free of < and &. With an empty
// `rpr` the property element is left out altogether.
std::string run(const std::string& text, const std::string& rpr = "") {
  return "<w:r>" + (rpr.empty() ? "" : "<w:rPr>" + rpr + "</w:rPr>") + "<w:t xml:space=\"preserve\">" + text +
         "</w:t></w:r>";
}

// About 100 pages: 100 sections of a heading, four paragraphs, a nested
// list, a small table, and every tenth a picture and a footnote.
// Prose that compresses like real text: words drawn from a vocabulary by a
// fixed-seed generator.
std::string prose(std::uint32_t& seed, int words) {
  // There are 55 words. Changing the list or its order changes the text and the file size, so
  // figures taken before and after are not comparable.
  static constexpr const char* kWords[] = {
      "committee", "reviewed", "figures",  "quarter", "agreed",  "steps",    "budget",   "revenue",
      "growth",    "market",   "customer", "product", "launch",  "schedule", "risk",     "team",
      "office",    "region",   "north",    "south",   "report",  "estimate", "forecast", "increase",
      "decrease",  "the",      "a",        "of",      "and",     "to",       "in",       "for",
      "with",      "on",       "during",   "after",   "before",  "under",    "plan",     "review",
      "annual",    "monthly",  "staff",    "hiring",  "costs",   "supply",   "demand",   "price",
      "contract",  "partner",  "delivery", "quality", "support", "service",  "project"};
  std::string out;
  for (int i = 0; i < words; ++i) {
    // The seed is the caller's variable, so each call carries on where the last one stopped and
    // paragraphs differ. The unsigned arithmetic wraps at 32 bits by definition, which gives the
    // same sequence on every platform.
    seed = seed * 1664525u + 1013904223u;
    if (i) out += ' ';
    // The word is picked from the upper 16 bits, since the low bits of a generator of this kind
    // repeat after short periods.
    out += kWords[(seed >> 16) % (sizeof(kWords) / sizeof(kWords[0]))];
  }
  return out + ". ";
}

std::string make_docx() {
  // The fixed start value makes every run convert the same text.
  std::uint32_t seed = 2026;
  std::string body;
  std::string notes;
  for (int s = 0; s < 100; ++s) {
    body += "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>" + run("Section " + std::to_string(s + 1)) +
            "</w:p>";
    for (int p = 0; p < 4; ++p) {
      // Each paragraph has three runs: 40 plain words, a bold phrase and 20 words in italics, so
      // formatting changes twice within it.
      body += "<w:p><w:pPr><w:pStyle w:val=\"Body\"/></w:pPr>" + run(prose(seed, 40)) +
              run("key point", "<w:b/>") + run(prose(seed, 20), "<w:i/>");
      // True for the first paragraph of sections 0, 10, 20 up to 90, which gives ten references
      // with ids 1, 11 up to 91. The condition on `s` must stay the same as the one that writes
      // the notes below, or a reference would have no note.
      if (p == 0 && s % 10 == 0)
        body += "<w:r><w:footnoteReference w:id=\"" + std::to_string(s + 1) + "\"/></w:r>";
      body += "</w:p>";
    }
    for (int i = 0; i < 6; ++i) {
      // The level alternates between 0 and 1, so the six items form three numbered items with one
      // bullet under each. All sections use the same numbering instance, 1.
      body += "<w:p><w:pPr><w:pStyle w:val=\"ListParagraph\"/><w:numPr><w:ilvl w:val=\"" +
              std::to_string(i % 2) + "\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>" +
              run("List item with some words " + std::to_string(i)) + "</w:p>";
    }
    body += "<w:tbl>";
    for (int r = 0; r < 5; ++r) {
      // Only the first row is marked as a header. The std::string around the choice is needed
      // because a literal plus a plain character pointer does not compile.
      body += "<w:tr>" + std::string(r == 0 ? "<w:trPr><w:tblHeader/></w:trPr>" : "");
      for (int c = 0; c < 4; ++c)
        body += "<w:tc><w:p>" + run("cell " + std::to_string(r * 4 + c)) + "</w:p></w:tc>";
      body += "</w:tr>";
    }
    body += "</w:tbl>";
    if (s % 10 == 0) {
      // Section 0 uses rIdImg0 and section 90 uses rIdImg9, the ten ids that the loop over the
      // images below defines.
      body +=
          "<w:p><w:r><w:drawing><wp:inline><wp:docPr id=\"1\" name=\"p\" descr=\"Figure\"/><a:graphic>"
          "<a:graphicData><a:blip r:embed=\"rIdImg" +
          std::to_string(s / 10) + "\"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
      // The note's text goes to a separate part and is tied to the body only by this id.
      notes += "<w:footnote w:id=\"" + std::to_string(s + 1) + "\"><w:p>" +
               run("A note on section " + std::to_string(s)) + "</w:p></w:footnote>";
    }
  }
  std::string doc_rels = rel("rIdS", "styles", "styles.xml") + rel("rIdN", "numbering", "numbering.xml") +
                         rel("rIdF", "footnotes", "footnotes.xml");
  std::vector<std::pair<std::string, std::string>> parts;
  for (int i = 0; i < 10; ++i) {
    doc_rels += rel("rIdImg" + std::to_string(i), "image", "media/image" + std::to_string(i) + ".png");
    // Pictures do not compress: their bytes come from a fixed-seed generator.
    std::string image(20000, '\0');
    // Each picture starts from its own value, so the ten differ from one another and still come
    // out the same on every run.
    std::uint32_t x = 12345u + static_cast<std::uint32_t>(i);
    for (char& c : image) {
      x = x * 1664525u + 1013904223u;
      // The top byte is taken for the same reason as in prose(). At 20,000 bytes each, the
      // pictures add about 200 KB to the file.
      c = static_cast<char>(x >> 24);
    }
    parts.emplace_back("word/media/image" + std::to_string(i) + ".png", std::move(image));
  }
  // The body refers to styles by styleId, so Heading1, Body and ListParagraph must be spelled as
  // they are there. The names, such as "heading 1", are a separate attribute.
  const std::string styles =
      std::string("<w:styles ") + kW +
      "><w:style w:type=\"paragraph\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn "
      "w:val=\"Normal\"/>"
      "<w:rPr><w:b/></w:rPr></w:style><w:style w:type=\"paragraph\" w:styleId=\"Body\"><w:name w:val=\"Body "
      "Text\"/>"
      "<w:basedOn w:val=\"Normal\"/></w:style><w:style w:type=\"paragraph\" w:styleId=\"ListParagraph\">"
      "<w:name w:val=\"List Paragraph\"/><w:basedOn w:val=\"Normal\"/></w:style></w:styles>";
  // Paragraphs name instance 1, which points to abstract numbering 0; that holds the decimal level
  // 0 and the bullet level 1 that the list items alternate between.
  const std::string numbering = std::string("<w:numbering ") + kW +
                                "><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start "
                                "w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
                                "<w:lvlText w:val=\"%1.\"/></w:lvl><w:lvl w:ilvl=\"1\"><w:numFmt "
                                "w:val=\"bullet\"/></w:lvl></w:abstractNum>"
                                "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>";
  parts.emplace_back("_rels/.rels", rels(rel("rId1", "officeDocument", "word/document.xml")));
  parts.emplace_back("word/document.xml",
                     std::string("<w:document ") + kW + "><w:body>" + body + "</w:body></w:document>");
  // The ids of the pictures and of the styles, numbering and footnotes parts are resolved through
  // this part, so it is added after the loop that completes `doc_rels`.
  parts.emplace_back("word/_rels/document.xml.rels", rels(doc_rels));
  parts.emplace_back("word/styles.xml", styles);
  parts.emplace_back("word/numbering.xml", numbering);
  parts.emplace_back("word/footnotes.xml",
                     std::string("<w:footnotes ") + kW + ">" + notes + "</w:footnotes>");
  return zip_of(parts);
}

constexpr const char* kP =
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// `ph` is a complete placeholder element or an empty string, and `paras` is ready-made paragraph
// XML; an empty one leaves a text body without paragraphs, as the layout uses it.
std::string shape(const std::string& ph, const std::string& paras) {
  return "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"s\"/><p:cNvSpPr/><p:nvPr>" + ph +
         "</p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:lstStyle/>" + paras + "</p:txBody></p:sp>";
}
// Levels count from 0 here, while the master's styles count from 1: level 0 takes lvl1pPr and
// level 1 takes lvl2pPr. No bullet is set, so it has to be inherited.
std::string para(const std::string& text, int level = 0) {
  return "<a:p><a:pPr lvl=\"" + std::to_string(level) + "\"/><a:r><a:rPr lang=\"en-US\" dirty=\"0\"/><a:t>" +
         text + "</a:t></a:r></a:p>";
}

std::string make_pptx() {
  std::vector<std::pair<std::string, std::string>> parts;
  std::string list, pres_rels;
  for (int s = 1; s <= 50; ++s) {
    const std::string n = std::to_string(s);
    // Slide ids start at 256, the lowest value the format allows, and run to 305. The order of
    // this list is the order of the slides, and the r:id leads to the file through `pres_rels`.
    list += "<p:sldId id=\"" + std::to_string(255 + s) + "\" r:id=\"rId" + n + "\"/>";
    pres_rels += rel("rId" + n, "slide", "slides/slide" + n + ".xml");
    std::string bullets;
    for (int i = 0; i < 6; ++i)
      bullets += para("Point " + std::to_string(i) + " about the plan for slide " + n, i % 2);
    std::string shapes =
        shape("<p:ph type=\"title\"/>", para("Slide title " + n)) + shape("<p:ph idx=\"1\"/>", bullets);
    // Slides 5, 10 up to 50 get a table, ten in all, with cells numbered v0 to v11 across four
    // rows of three.
    if (s % 5 == 0) {
      shapes += "<p:graphicFrame><a:graphic><a:graphicData><a:tbl><a:tblPr firstRow=\"1\"/>";
      for (int r = 0; r < 4; ++r) {
        shapes += "<a:tr>";
        for (int c = 0; c < 3; ++c) {
          shapes += "<a:tc><a:txBody><a:bodyPr/><a:p><a:r><a:t>v" + std::to_string(r * 3 + c) +
                    "</a:t></a:r></a:p></a:txBody></a:tc>";
        }
        shapes += "</a:tr>";
      }
      shapes += "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
    }
    parts.emplace_back("ppt/slides/slide" + n + ".xml", std::string("<p:sld ") + kP +
                                                            "><p:cSld><p:spTree><p:nvGrpSpPr/><p:grpSpPr/>" +
                                                            shapes + "</p:spTree></p:cSld></p:sld>");
    // The ids rId1 and rId2 need to be unique only within one slide's relationships, so every
    // slide can use the same pair. The targets climb one folder because they are relative to
    // ppt/slides.
    parts.emplace_back("ppt/slides/_rels/slide" + n + ".xml.rels",
                       rels(rel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml") +
                            rel("rId2", "notesSlide", "../notesSlides/notesSlide" + n + ".xml")));
    parts.emplace_back("ppt/notesSlides/notesSlide" + n + ".xml",
                       std::string("<p:notes ") + kP + "><p:cSld><p:spTree>" +
                           shape("<p:ph type=\"body\" idx=\"1\"/>", para("Speaker notes for slide " + n)) +
                           "</p:spTree></p:cSld></p:notes>");
  }
  parts.emplace_back("_rels/.rels", rels(rel("rId1", "officeDocument", "ppt/presentation.xml")));
  parts.emplace_back("ppt/presentation.xml", std::string("<p:presentation ") + kP + "><p:sldIdLst>" + list +
                                                 "</p:sldIdLst></p:presentation>");
  parts.emplace_back("ppt/_rels/presentation.xml.rels", rels(pres_rels));
  // The empty title and idx 1 shapes match the placeholders on the slides and pass the lookup of
  // inherited properties on to the master.
  parts.emplace_back("ppt/slideLayouts/slideLayout1.xml",
                     std::string("<p:sldLayout ") + kP + "><p:cSld><p:spTree>" +
                         shape("<p:ph type=\"title\"/>", "") + shape("<p:ph idx=\"1\"/>", "") +
                         "</p:spTree></p:cSld></p:sldLayout>");
  parts.emplace_back("ppt/slideLayouts/_rels/slideLayout1.xml.rels",
                     rels(rel("rId1", "slideMaster", "../slideMasters/slideMaster1.xml")));
  // The bold titles and the dashes on both bullet levels are defined only here, so reading the
  // slides as lists takes the whole path from slide to layout to master.
  parts.emplace_back(
      "ppt/slideMasters/slideMaster1.xml",
      std::string("<p:sldMaster ") + kP +
          "><p:cSld><p:spTree/></p:cSld><p:txStyles><p:titleStyle><a:lvl1pPr><a:defRPr b=\"1\"/>"
          "</a:lvl1pPr></p:titleStyle><p:bodyStyle><a:lvl1pPr><a:buChar char=\"-\"/></a:lvl1pPr>"
          "<a:lvl2pPr><a:buChar char=\"-\"/></a:lvl2pPr></p:bodyStyle></p:txStyles></p:sldMaster>");
  return zip_of(parts);
}

// 2,000 slide-list entries naming one slide of about 5 MB.
std::string make_repeated_slide_pptx() {
  std::string list, pres_rels, paras;
  for (int s = 1; s <= 2000; ++s) {
    const std::string n = std::to_string(s);
    list += "<p:sldId id=\"" + std::to_string(255 + s) + "\" r:id=\"rId" + n + "\"/>";
    // Each entry has its own relationship id but the target is the same every time, so the
    // repetition shows only once the ids are resolved.
    pres_rels += rel("rId" + n, "slide", "slides/slide1.xml");
  }
  // A paragraph is about 80 bytes of markup and 45 of text, which at 40,000 paragraphs makes the 5
  // MB. Parsed afresh for each entry, that would be 80 million paragraphs.
  for (int i = 0; i < 40000; ++i)
    paras += para("Line " + std::to_string(i) + " of the one slide every entry names");
  return zip_of({{"_rels/.rels", rels(rel("rId1", "officeDocument", "ppt/presentation.xml"))},
                 {"ppt/presentation.xml", std::string("<p:presentation ") + kP + "><p:sldIdLst>" + list +
                                              "</p:sldIdLst></p:presentation>"},
                 {"ppt/_rels/presentation.xml.rels", rels(pres_rels)},
                 {"ppt/slides/slide1.xml", std::string("<p:sld ") + kP + "><p:cSld><p:spTree>" +
                                               shape("", paras) + "</p:spTree></p:cSld></p:sld>"}});
}

// 2,000 sheets naming one worksheet of 20,000 text cells.
std::string make_repeated_sheet_xlsx() {
  constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  std::string sheets, cells;
  for (int s = 1; s <= 2000; ++s) {
    // Unlike the slides above, all the sheets share one relationship id; only their names and
    // sheet ids differ.
    sheets +=
        "<sheet name=\"S" + std::to_string(s) + "\" sheetId=\"" + std::to_string(s) + "\" r:id=\"r1\"/>";
  }
  for (int r = 1; r <= 2000; ++r) {
    cells += "<row r=\"" + std::to_string(r) + "\">";
    for (int c = 0; c < 10; ++c) {
      // The text is inline, so no shared-strings part is needed. The cells carry no reference, so
      // their column follows from their position in the row.
      cells +=
          "<c t=\"inlineStr\"><is><t>cell " + std::to_string(r) + " " + std::to_string(c) + "</t></is></c>";
    }
    cells += "</row>";
  }
  return zip_of({{"_rels/.rels", rels(rel("rId1", "officeDocument", "xl/workbook.xml"))},
                 {"xl/workbook.xml",
                  std::string("<workbook xmlns=\"") + kMain +
                      "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                      "<sheets>" +
                      sheets + "</sheets></workbook>"},
                 {"xl/_rels/workbook.xml.rels", rels(rel("r1", "worksheet", "worksheets/one.xml"))},
                 {"xl/worksheets/one.xml", std::string("<worksheet xmlns=\"") + kMain + "\"><sheetData>" +
                                               cells + "</sheetData></worksheet>"}});
}

// Slides that fill the Markdown budget: 130 slides of 60,000 short
// paragraphs each, every slide's text its own, or, with `notes`, 130 slides
// with 56,000 paragraphs of speaker notes each (`gen_notes_deck.py` writes
// such a deck as a file).
std::string make_budget_filling_pptx(bool notes) {
  constexpr int kSlides = 130;
  // Notes get fewer paragraphs than slides do: 7,280,000 in all against 7,800,000. Both counts are
  // tied to the size of the Markdown that comes out, so a longer line text below calls for new
  // counts.
  const int paragraphs = notes ? 56000 : 60000;
  std::vector<std::pair<std::string, std::string>> small;
  std::string list, pres_rels;
  for (int s = 1; s <= kSlides; ++s) {
    const std::string n = std::to_string(s);
    list += "<p:sldId id=\"" + std::to_string(255 + s) + "\" r:id=\"rId" + n + "\"/>";
    pres_rels += rel("rId" + n, "slide", "slides/slide" + n + ".xml");
  }
  // Each page names its slide in every line, so that no two are alike.
  const auto page = [&](int slide) {
    const std::string of = " of slide " + std::to_string(slide);
    std::string body;
    for (int i = 0; i < paragraphs; ++i) {
      body +=
          notes ? "<a:p><a:r><a:t>Note " + std::to_string(i) + of + ", said while it shows.</a:t></a:r></a:p>"
                : "<a:p><a:r><a:t>Line " + std::to_string(i) + of + ", a text of its own.</a:t></a:r></a:p>";
    }
    // The opening and closing tags must be chosen by the same flag, since the body between them is
    // the same for both kinds of part.
    return std::string(notes ? "<p:notes " : "<p:sld ") + kP +
           "><p:cSld><p:spTree><p:sp><p:txBody><a:bodyPr/>" + body +
           "</p:txBody></p:sp></p:spTree></p:cSld>" + (notes ? "</p:notes>" : "</p:sld>");
  };
  // In the notes deck every slide part is this same one-line slide, so nearly all the text comes
  // from the notes.
  const std::string title_slide = std::string("<p:sld ") + kP +
                                  "><p:cSld><p:spTree><p:sp><p:txBody><a:bodyPr/><a:p><a:r><a:t>Slide"
                                  "</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>";
  small.emplace_back("_rels/.rels", rels(rel("rId1", "officeDocument", "ppt/presentation.xml")));
  small.emplace_back("ppt/presentation.xml", std::string("<p:presentation ") + kP + "><p:sldIdLst>" + list +
                                                 "</p:sldIdLst></p:presentation>");
  small.emplace_back("ppt/_rels/presentation.xml.rels", rels(pres_rels));
  // With `notes` false the condition fails at once and no slide gets a relationships part.
  for (int s = 1; s <= kSlides && notes; ++s) {
    const std::string n = std::to_string(s);
    small.emplace_back("ppt/slides/_rels/slide" + n + ".xml.rels",
                       rels(rel("rId1", "notesSlide", "../notesSlides/notesSlide" + n + ".xml")));
  }
  std::vector<std::string> pages;
  pages.reserve(kSlides);
  // All pages are finished before an entry is made, as the entries below get views into these
  // strings. They have to stay unmoved until make_zip returns; holding them all is why the
  // generator itself needs a lot of memory.
  for (int s = 1; s <= kSlides; ++s) pages.push_back(page(s));
  std::vector<folivex::testing::ZipEntry> entries;
  for (const auto& [name, data] : small) entries.push_back({name, data});
  for (int s = 1; s <= kSlides; ++s) {
    const std::string n = std::to_string(s);
    // Slides are numbered from 1 and the vector from 0.
    const std::string_view own = pages[static_cast<std::size_t>(s - 1)];
    // Both choices are views, so no page text is copied here. Notes and slide keep the same
    // number, which is what the relationships written above rely on.
    entries.push_back({"ppt/slides/slide" + n + ".xml", notes ? std::string_view(title_slide) : own});
    if (notes) entries.push_back({"ppt/notesSlides/notesSlide" + n + ".xml", own});
  }
  return folivex::testing::make_zip(entries);
}

// A chain of `links` numbering-style links: abstract numbering k holds only
// a link to style k+1, whose numbering is abstract k+1; the last abstract has
// one decimal level. 2,000 numbered paragraphs use the first 50 instances.
std::string make_numbering_link_chain_docx(int links) {
  std::string paras;
  for (int i = 0; i < 2000; ++i) {
    // The remainder spreads the paragraphs over instances 1 to 50, 40 paragraphs each. Instance 1
    // starts at the head of the chain and instance 50 starts 49 links further on.
    paras += "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"" + std::to_string(i % 50 + 1) +
             "\"/></w:numPr></w:pPr>" + run("item " + std::to_string(i)) + "</w:p>";
  }
  paras += "<w:p>" + run("tail paragraph") + "</w:p>";
  std::string abstracts, nums, styles;
  for (int k = 0; k < links; ++k) {
    abstracts += "<w:abstractNum w:abstractNumId=\"" + std::to_string(k) + "\"><w:numStyleLink w:val=\"S" +
                 std::to_string(k + 1) + "\"/></w:abstractNum>";
  }
  // The chain ends here, at the abstract whose number is `links`. It is the only one with a level,
  // so the format of every instance depends on reaching it.
  abstracts += "<w:abstractNum w:abstractNumId=\"" + std::to_string(links) +
               "\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
               "<w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum>";
  // Runs up to and including `links`, since there is one more abstract than there are links.
  // Instance ids start at 1 and abstract ids at 0, hence the shift.
  for (int k = 0; k <= links; ++k) {
    nums += "<w:num w:numId=\"" + std::to_string(k + 1) + "\"><w:abstractNumId w:val=\"" + std::to_string(k) +
            "\"/></w:num>";
  }
  for (int k = 1; k <= links; ++k) {
    // Style k names instance k + 1, which is abstract k. With three links, instance 1 goes from
    // abstract 0 by S1 to instance 2 and abstract 1, by S2 to abstract 2, and by S3 to instance 4
    // and abstract 3, the decimal one.
    styles += "<w:style w:type=\"numbering\" w:styleId=\"S" + std::to_string(k) +
              "\"><w:pPr><w:numPr><w:numId w:val=\"" + std::to_string(k + 1) +
              "\"/></w:numPr></w:pPr></w:style>";
  }
  return zip_of({
      {"[Content_Types].xml",
       "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"rels\" "
       "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
       "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Override "
       "PartName=\"/word/document.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></"
       "Types>"},
      {"_rels/.rels", rels(rel("rId1", "officeDocument", "word/document.xml"))},
      {"word/_rels/document.xml.rels",
       rels(rel("rIdN", "numbering", "numbering.xml") + rel("rIdS", "styles", "styles.xml"))},
      {"word/document.xml", std::string("<?xml version=\"1.0\"?><w:document ") + kW + "><w:body>" + paras +
                                "</w:body></w:document>"},
      {"word/numbering.xml",
       std::string("<?xml version=\"1.0\"?><w:numbering ") + kW + ">" + abstracts + nums + "</w:numbering>"},
      {"word/styles.xml",
       std::string("<?xml version=\"1.0\"?><w:styles ") + kW + ">" + styles + "</w:styles>"},
  });
}

// Converts once with the heap counted and then repeatedly under the clock, so the counting does
// not weigh on the timed passes. `format` must be the code that belongs to the file.
void convert(benchmark::State& state, const std::string& file, std::uint8_t format) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
  // The file was built before this point, so its bytes are not part of the peak. Both totals are
  // reset because earlier benchmarks leave their figures in them.
  tracking = true;
  current_bytes = 0;
  peak_bytes = 0;
  (void)folivex::to_markdown_bytes(bytes, format);
  // The discarded result is destroyed at the end of the call's statement, while tracking is still
  // on, so its release is counted too.
  tracking = false;
  state.counters["peak_heap_bytes"] = static_cast<double>(peak_bytes);
  std::size_t out = 0;
  for (auto _ : state) {
    auto md = folivex::to_markdown_bytes(bytes, format);
    if (!md) {
      // The error's own text is reported. Leaving the loop this way skips the rest of the passes,
      // and the Markdown size stays at what the last good pass gave, or 0.
      state.SkipWithError(folivex::describe_error(md.error()).c_str());
      break;
    }
    // Taken before the result goes out of scope. The input does not change, so the last pass
    // stands for all of them.
    out = md->size();
    benchmark::DoNotOptimize(md);
  }
  state.counters["file_bytes"] = static_cast<double>(file.size());
  state.counters["markdown_bytes"] = static_cast<double>(out);
}

void BM_Docx100Pages(benchmark::State& state) {
  static const std::string file = make_docx();
  // The number is the format code, which has to fit the generator: 1 goes with the Word files
  // here, 5 with the presentations and 8 with the workbook.
  convert(state, file, 1);
}
BENCHMARK(BM_Docx100Pages)->Unit(benchmark::kMillisecond);

// Every numbering instance resolves its link chain; each link is followed once.
void BM_DocxNumberingStyleLinkChain(benchmark::State& state) {
  // Not static, unlike the other files here: the chain's length changes with the argument, and a
  // static would keep the first length for all three.
  const std::string file = make_numbering_link_chain_docx(static_cast<int>(state.range(0)));
  convert(state, file, 1);
}
// Each length is four times the one before while the paragraphs stay at 2,000, so work in
// proportion to the chain grows at most about fourfold per step, and quadratic work would show as
// nearly sixteenfold.
BENCHMARK(BM_DocxNumberingStyleLinkChain)->Arg(625)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Pptx50Slides(benchmark::State& state) {
  static const std::string file = make_pptx();
  convert(state, file, 5);
}
BENCHMARK(BM_Pptx50Slides)->Unit(benchmark::kMillisecond);

// Each run takes seconds; the peak heap is the figure to watch.
void BM_PptxSlidesFillMarkdownBudget(benchmark::State& state) {
  static const std::string file = make_budget_filling_pptx(false);
  convert(state, file, 5);
}
// One timed pass is fixed, so the library does not repeat the run to settle on a count. With the
// untimed pass in convert(), the deck is still converted twice.
BENCHMARK(BM_PptxSlidesFillMarkdownBudget)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PptxNotesFillMarkdownBudget(benchmark::State& state) {
  // The flag moves the bulk of the text from the slides to the speaker notes, so the two peaks can
  // be compared.
  static const std::string file = make_budget_filling_pptx(true);
  convert(state, file, 5);
}
BENCHMARK(BM_PptxNotesFillMarkdownBudget)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PptxOneSlideNamed2000Times(benchmark::State& state) {
  // Time or peak heap far above what a single 5 MB slide needs would point to work being repeated
  // for each entry.
  static const std::string file = make_repeated_slide_pptx();
  convert(state, file, 5);
}
BENCHMARK(BM_PptxOneSlideNamed2000Times)->Unit(benchmark::kMillisecond);

void BM_XlsxOneSheetNamed2000Times(benchmark::State& state) {
  // The same question for worksheets: 2,000 sheets of 20,000 cells would be 40 million cells if
  // each entry were read on its own.
  static const std::string file = make_repeated_sheet_xlsx();
  convert(state, file, 8);
}
BENCHMARK(BM_XlsxOneSheetNamed2000Times)->Unit(benchmark::kMillisecond);

}  // namespace
