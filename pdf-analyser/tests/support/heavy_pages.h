#pragma once
// Pages that make the reader work hard, built in memory: letters each set by
// a rotated text matrix of its own, and content that inflates to far more
// than the file holds.
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/pdf_builder.h"

namespace pagesift::testing {

inline std::string deflated(const std::string& data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                data.size(), 9) != Z_OK)
    return {};
  out.resize(size);
  return out;
}

// `pages` pages of `letters` letters each, every letter shown in its own text
// object by a matrix turned 7 degrees further than the last one's, on a grid
// of 100 letters a row.
inline std::string rotated_letters(int letters, int pages = 1) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding "
                                      "/WinAnsiEncoding >>"};
  std::string kids;
  for (int p = 0; p < pages; ++p) {
    kids += std::to_string(4 + 2 * p) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                      std::to_string(5 + 2 * p) + " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
    std::string content;
    char line[160];
    for (int i = 0; i < letters; ++i) {
      const double r = ((i * 7) % 360) * 3.14159265358979 / 180;
      const double x = 30 + (i % 100) * 5.5, y = 30 + ((i / 100) % 130) * 5.5;
      std::snprintf(line, sizeof line, "BT /F1 6 Tf %.4f %.4f %.4f %.4f %.2f %.2f Tm (%c) Tj ET\n",
                    std::cos(r), std::sin(r), -std::sin(r), std::cos(r), x, y,
                    static_cast<char>('a' + i % 26));
      content += line;
    }
    objects.push_back(stream_body("/Filter /FlateDecode", deflated(content)));
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  return build_pdf(objects);
}

// Twelve lines of text and then `mib` MiB of blanks.
inline std::string inflating_content(const std::string& label, int mib) {
  std::string content;
  for (int k = 0; k < 12; ++k)
    content += "BT /F1 12 Tf 72 " + std::to_string(700 - 14 * k) + " Td (" + label + " line " +
               std::to_string(k) + " of the report) Tj ET\n";
  return content + std::string(static_cast<std::size_t>(mib) << 20, ' ');
}

// `pages` pages that all draw one content stream of `mib` MiB, or (with
// `shared` false) each a stream of its own of the same size.
inline std::string inflating_pages(int pages, int mib, bool shared) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding "
                                      "/WinAnsiEncoding >>"};
  const std::string stream = stream_body("/Filter /FlateDecode", deflated(inflating_content("Page", mib)));
  if (shared) objects.push_back(stream);
  std::string kids;
  for (int p = 0; p < pages; ++p) {
    if (!shared) objects.push_back(stream);
    kids += std::to_string(objects.size() + 1) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                      std::to_string(shared ? 4 : objects.size()) +
                      " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  return build_pdf(objects);
}

// `pages` pages after a font (object 3) and one shared stream (object 4),
// each with a stream of its own that shows `line` with its number; the
// page's `/Contents` and the rest of its `/Resources` as `contents` and
// `resources` write them from the number of its own stream.
template <typename Contents>
std::string pages_sharing(int pages, const std::string& shared, const std::string& line, Contents contents,
                          const std::string& resources = "") {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>", shared};
  std::string kids;
  for (int p = 0; p < pages; ++p) {
    const std::size_t at = line.find('#');
    objects.push_back(
        stream_body("", line.substr(0, at) + std::to_string(p + 1) + line.substr(at + 1) + "\n"));
    kids += std::to_string(objects.size() + 1) + " 0 R ";
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> " +
        resources + ">> /Contents " + contents(std::to_string(objects.size()) + " 0 R") + " >>");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  return build_pdf(objects);
}

// `pages` pages whose content arrays each start with one shared stream of
// `content` and then draw one line from a stream of their own.
inline std::string shared_stream_pages(int pages, const std::string& content) {
  return pages_sharing(pages, stream_body("/Filter /FlateDecode", deflated(content)),
                       "BT /F1 12 Tf 72 700 Td (Page # text after a big stream.) Tj ET",
                       [](const std::string& own) { return "[4 0 R " + own + "]"; });
}

// The same with a shared stream of `mib` MiB of blanks.
inline std::string shared_blank_pages(int pages, int mib) {
  return shared_stream_pages(pages, std::string(static_cast<std::size_t>(mib) << 20, ' '));
}

// `mib` MiB of lines of `line`.
inline std::string repeated_lines(const std::string& line, int mib) {
  const std::size_t size = static_cast<std::size_t>(mib) << 20;
  std::string out;
  out.reserve(size + line.size());
  while (out.size() + line.size() <= size) out += line;
  return out;
}

// One page of `numbers` numbers in `columns` columns, a row every 12 points
// down a page as tall as the rows need.
inline std::string number_columns(int numbers, int columns) {
  const int rows = (numbers + columns - 1) / columns;
  std::string content;
  char line[128];
  for (int i = 0; i < numbers; ++i) {
    const int c = i % columns, r = i / columns;
    std::snprintf(line, sizeof line, "BT /F1 8 Tf %.2f %d Td (%d.%02d) Tj ET\n", 30 + c * (552.0 / columns),
                  30 + (rows - r) * 12, i * 7 % 100000, i % 100);
    content += line;
  }
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 " + std::to_string(rows * 12 + 60) +
          "] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
      stream_body("/Filter /FlateDecode", deflated(content)),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
  return build_pdf(objects);
}

// One page of `numbers` consecutive numbers in four columns of 1-point type,
// rows 0.0308 points apart (a column reads as an axis of even steps).
inline std::string dense_number_columns(int numbers) {
  const double pitch = 770.0 / (numbers / 4.0);
  std::string content = "BT /F1 1 Tf\n";
  char line[96];
  for (int i = 0; i < numbers; ++i) {
    std::snprintf(line, sizeof line, "1 0 0 1 %d %.4f Tm (%d) Tj\n", 100 + 120 * (i % 4),
                  780 - (i / 4) * pitch, i);
    content += line;
  }
  content += "ET\n";
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R "
      ">> >> >>",
      stream_body("/Filter /FlateDecode", deflated(content)),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
  return build_pdf(objects);
}

// 2 * `n` pages, page i drawing streams s[i % n] and s[(i + 1) % n] of 6,000
// text objects each and a line of its own; with `shared` false each page
// holds copies of the two streams instead.
inline std::string stream_pairs(int n, bool shared) {
  const auto big = [](int k) {
    std::string out;
    char line[96];
    for (int j = 0; j < 6000; ++j) {
      std::snprintf(line, sizeof line, "BT /F1 6 Tf %d %d Td (s%d w%d) Tj ET\n", 20 + j % 100 * 5,
                    20 + j / 100 % 150 * 5, k, j);
      out += line;
    }
    return stream_body("/Filter /FlateDecode", deflated(out));
  };
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  if (shared) {
    for (int k = 0; k < n; ++k) objects.push_back(big(k));
  }
  std::string kids;
  for (int i = 0; i < 2 * n; ++i) {
    std::string contents;
    if (shared) {
      contents = std::to_string(4 + i % n) + " 0 R " + std::to_string(4 + (i + 1) % n) + " 0 R ";
    } else {
      for (const int k : {i % n, (i + 1) % n}) {
        objects.push_back(big(k));
        contents += std::to_string(objects.size()) + " 0 R ";
      }
    }
    objects.push_back(stream_body("", "BT /F1 9 Tf 72 40 Td (own page " + std::to_string(i) + ") Tj ET\n"));
    contents += std::to_string(objects.size()) + " 0 R";
    kids += std::to_string(objects.size() + 1) + " 0 R ";
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R "
        ">> >> /Contents [" +
        contents + "] >>");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(2 * n) + " >>";
  return build_pdf(objects);
}

// One page of text in a composite font whose CID font lists `entries`
// widths one by one, as `W` ("c [w]") or, with `vertical`, as `W2`
// ("c [w1y vx vy]"); `packed` lists them all after the first CID
// ("0 [w1 w2 ...]").
inline std::string listed_widths(int entries, bool vertical, bool packed = false) {
  std::string widths = packed ? "[0 [" : "[";
  char entry[48];
  for (int c = 0; c < entries; ++c) {
    if (packed) {
      std::snprintf(entry, sizeof entry, vertical ? "-1000 500 880 " : "%d ", 500 + c % 400);
    } else if (vertical) {
      std::snprintf(entry, sizeof entry, "%d [-1000 500 880] ", c);
    } else {
      std::snprintf(entry, sizeof entry, "%d [%d] ", c, 500 + c % 400);
    }
    widths += entry;
  }
  widths += packed ? "]]" : "]";
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R "
      "/F2 7 0 R >> >> >>",
      stream_body("",
                  "BT /F1 12 Tf 72 700 Td <00480045004C004C004F> Tj ET\n"
                  "BT /F2 12 Tf 72 650 Td (Hello plain words here) Tj ET\n"),
      std::string("<< /Type /Font /Subtype /Type0 /BaseFont /Foo /Encoding /Identity-") +
          (vertical ? "V" : "H") + " /DescendantFonts [6 0 R] >>",
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Foo /CIDSystemInfo << /Registry (Adobe) /Ordering "
      "(Identity) /Supplement 0 >> /DW 1000 " +
          std::string(vertical ? "/W2 " : "/W ") + widths + " >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  return build_pdf(objects);
}

// `pages` pages that each draw one shared form XObject of twelve lines and
// `mib` MiB of blanks, beside a line of their own.
inline std::string shared_form_pages(int pages, int mib) {
  return pages_sharing(
      pages,
      stream_body("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                  "/Filter /FlateDecode",
                  deflated(inflating_content("Form", mib))),
      "/Fm0 Do BT /F1 12 Tf 72 400 Td (Page # has a line of its own.) Tj ET",
      [](const std::string& own) { return own; }, "/XObject << /Fm0 4 0 R >> ");
}

}  // namespace pagesift::testing
