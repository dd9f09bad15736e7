#pragma once
// Forms of many fields, built in memory: a page of widgets whose appearances
// show their values, and pages of fields that carry only their values.
#include <string>
#include <vector>

#include "support/pdf_builder.h"

namespace pagesift::testing {

// The value that widget or field `i` shows.
inline std::string form_value(int i) { return "v" + std::to_string(100000 + i); }

// One page with `widgets` text widgets in rows of 50, each appearance its
// own stream showing its value. With `taken`, the page's resources already
// use the names a reader might give the appearances (Widget.0, Widget.1, ...).
inline std::string widget_page(int widgets, bool taken) {
  std::vector<std::string> objects;
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  const int rows = (widgets + 49) / 50;
  const int height = 14 * rows + 60;
  std::string annots, names;
  for (int i = 0; i < widgets; ++i) annots += std::to_string(7 + i) + " 0 R ";
  if (taken) {
    for (int i = 0; i < widgets; ++i) names += "/Widget." + std::to_string(i) + " 6 0 R ";
  }
  objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 5100 " + std::to_string(height) +
                    "] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> /XObject << " + names +
                    ">> >> /Annots [" + annots + "] >>");
  objects.push_back(
      stream_body("", "BT /F1 12 Tf 40 " + std::to_string(height - 30) + " Td (Inventory of parts) Tj ET"));
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  objects.push_back(stream_body("/Type /XObject /Subtype /Form /BBox [0 0 1 1]", ""));
  const int first_stream = 7 + widgets;
  for (int i = 0; i < widgets; ++i) {
    const int x = 40 + 100 * (i % 50), y = height - 60 - 14 * (i / 50);
    objects.push_back("<< /Type /Annot /Subtype /Widget /FT /Tx /T (f" + std::to_string(i) + ") /Rect [" +
                      std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + 90) + " " +
                      std::to_string(y + 12) + "] /AP << /N " + std::to_string(first_stream + i) +
                      " 0 R >> >>");
  }
  for (int i = 0; i < widgets; ++i) {
    objects.push_back(
        stream_body("/Type /XObject /Subtype /Form /BBox [0 0 90 12] /Resources << /Font << "
                    "/Helv 5 0 R >> >>",
                    "/Tx BMC BT /Helv 9 Tf 2 3 Td (" + form_value(i) + ") Tj ET EMC"));
  }
  return build_pdf(objects);
}

// One page of `widgets` small text widgets with values and no appearances,
// in rows of 50, ten rows deep, the rows laid again over the first ones for
// every further 500 widgets; each widget is also a field of the form.
inline std::string widget_rows(int widgets) {
  std::vector<std::string> objects;
  std::string list;
  for (int i = 0; i < widgets; ++i) list += std::to_string(3 + i) + " 0 R ";
  const int page = 3 + widgets;
  objects.push_back("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + list + "] >> >>");
  objects.push_back("<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
  for (int i = 0; i < widgets; ++i) {
    const int x = 20 + 11 * (i % 50), y = 20 + 11 * ((i / 50) % 10);
    objects.push_back("<< /Type /Annot /Subtype /Widget /FT /Tx /T (f" + std::to_string(i) + ") /V (val" +
                      std::to_string(i) + ") /P " + std::to_string(page) + " 0 R /Rect [" +
                      std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + 10) + " " +
                      std::to_string(y + 10) + "] >>");
  }
  objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                    std::to_string(page + 1) + " 0 R /Resources << /Font << /F1 " + std::to_string(page + 2) +
                    " 0 R >> >> /Annots [" + list + "] >>");
  objects.push_back(stream_body("",
                                "BT /F1 12 Tf 72 740 Td (Before the form: ordinary page text.) Tj ET\n"
                                "BT /F1 12 Tf 72 700 Td (Name:) Tj ET"));
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  return build_pdf(objects);
}

// `pages` pages, each with a title and `per_page` text fields in rows of
// 10, with values and no appearances: the field tree is flat.
inline std::string field_pages(int pages, int per_page) {
  std::vector<std::string> objects;
  const int fields = pages * per_page;
  const int first_field = 3 + 2 * pages;
  std::string list;
  for (int i = 0; i < fields; ++i) list += std::to_string(first_field + i) + " 0 R ";
  objects.push_back("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + list + "] >> >>");
  std::string kids;
  for (int p = 0; p < pages; ++p) kids += std::to_string(3 + 2 * p) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  const int height = 14 * ((per_page + 9) / 10) + 60;
  for (int p = 0; p < pages; ++p) {
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1100 " + std::to_string(height) +
                      "] /Contents " + std::to_string(4 + 2 * p) + " 0 R /Resources << /Font << /F1 " +
                      std::to_string(first_field + fields) + " 0 R >> >> >>");
    objects.push_back(stream_body("", "BT /F1 12 Tf 40 " + std::to_string(height - 30) +
                                          " Td (Inventory sheet " + std::to_string(p + 1) + ") Tj ET"));
  }
  for (int i = 0; i < fields; ++i) {
    const int p = i / per_page, k = i % per_page;
    const int x = 40 + 100 * (k % 10), y = height - 60 - 14 * (k / 10);
    objects.push_back("<< /FT /Tx /T (f" + std::to_string(i) + ") /V (" + form_value(i) + ") /P " +
                      std::to_string(3 + 2 * p) + " 0 R /Rect [" + std::to_string(x) + " " +
                      std::to_string(y) + " " + std::to_string(x + 90) + " " + std::to_string(y + 12) +
                      "] >>");
  }
  return build_pdf(objects);
}

// One page with a title and `fields` text fields stacked on one spot, each
// with its value and no appearance.
inline std::string stacked_fields(int fields) {
  std::vector<std::string> objects;
  std::string list;
  for (int i = 0; i < fields; ++i) list += std::to_string(6 + i) + " 0 R ";
  objects.push_back("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + list + "] >> >>");
  objects.push_back("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  objects.push_back(
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R "
      ">> >> >>");
  objects.push_back(stream_body("", "BT /F1 12 Tf 40 750 Td (Stacked fields) Tj ET"));
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  for (int i = 0; i < fields; ++i) {
    objects.push_back("<< /FT /Tx /T (f" + std::to_string(i) + ") /V (" + form_value(i) +
                      ") /P 3 0 R /Rect [100 600 150 612] >>");
  }
  return build_pdf(objects);
}

}  // namespace pagesift::testing
