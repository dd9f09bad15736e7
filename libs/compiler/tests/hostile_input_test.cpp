// Hostile input: markup in source text never escapes its text node or
// attribute, and deep nesting runs on a 512 KiB stack.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <pthread.h>

#include <functional>
#include <string>

#include "diagrams/kinds.h"
#include "diagrams/mindmap/icon.h"
#include "svg/document.h"
#include "svg/output.h"
#include "svg/style.h"
#include "svg/text_lines.h"
#include "text/label.h"
#include "text/url_policy.h"

namespace orvane {
namespace {

// Parses the document and counts elements named `name`.
int count_elements(const std::string& xml, const char* name, bool* ok) {
  // NONET keeps the parser off the network; the other two flags silence its messages, as failure
  // is reported through `ok`.
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "x.svg", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  *ok = doc != nullptr;
  // A value of -1 cannot be mistaken for "no such element", so a document that fails to parse also
  // fails a check for 0.
  if (!doc) return -1;
  int n = 0;
  // The stack holds the first child of each node and the inner loop walks its siblings, so each
  // node is visited once and deep trees need no recursion.
  std::vector<xmlNodePtr> stack{xmlDocGetRootElement(doc)};
  while (!stack.empty()) {
    xmlNodePtr node = stack.back();
    stack.pop_back();
    for (; node; node = node->next) {
      if (node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST name)) ++n;
      if (node->children) stack.push_back(node->children);
    }
  }
  // The nodes belong to the document, so it is freed only after the walk.
  xmlFreeDoc(doc);
  return n;
}

TEST(HostileText, StaysInsideTextAndAttributes) {
  const std::string hostile[] = {
      "\"><script>alert(1)</script>",
      "&lt;script&gt;x&lt;/script&gt;",
      "<b>bold</b><script>x</script>",
      "a\x01\x02\x1F\x7F b",
      "]]><script/><!--",
      "&#60;script&#62;",
      "\xEF\xAC\x82\xC2\xB0lt\xC2\xB6\xC3\x9Fscript\xEF\xAC\x82\xC2\xB0gt\xC2\xB6\xC3\x9F",
      "fa:fa-\"><script/>",
  };
  // Finds an icon for any name, so the code that embeds icons runs for hostile names too.
  const text::IconLookup icons = [](std::string_view) -> std::optional<std::string> { return "<path/>"; };
  for (const std::string& h : hostile) {
    DiagramOptions o;
    o.id_prefix = h;
    const auto m = text::layout_label_lines(h + "\n**" + h + "**", true, 0, &icons, 16, 100);
    // The output of every writer is gathered into one document, so a single parse shows whether
    // any of them let a string out of its place.
    std::string body = svg::write_text_block(m, " class=\"x\"", &icons, 10, 10);
    body += svg::write_cluster_title(m, "", h, 0, 0, {{-1}}, 0);
    body += svg::write_styled_text(svg::layout_text_lines(h, 1, 16, 50), "", 0, 0);
    body += diagrams::mindmap::write_mindmap_icon(h, nullptr, 0, 0, 10);
    const svg::ElementStyle st = svg::apply_style_declarations({"stroke:" + h, "fill:\"&x\"", "color:" + h});
    body += "<rect" + st.shape_style + "/><text" + st.text_style + ">t</text>";
    std::vector<text::LinkRecord> links;
    body += text::write_link_attributes("<g/>", text::sanitize_url("http://x/" + h), "", links,
                                        text::UrlPolicy{}, "");
    const std::string doc = svg::write_svg_document("pie", o, h, h, body, 10, 10, 16);
    bool ok = false;
    EXPECT_EQ(count_elements(doc, "script", &ok), 0) << h;
    EXPECT_TRUE(ok) << h << "\n" << doc;
  }
}

// Runs fn on a thread with a 512 KiB stack.
void on_small_stack(std::function<void()> fn) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 512 * 1024);
  pthread_t t;
  // A thread entry point receives only a void pointer, so the function is moved to the heap, and
  // the thread deletes it after the call.
  auto* heap_fn = new std::function<void()>(std::move(fn));
  ASSERT_EQ(pthread_create(
                &t, &attr,
                [](void* p) -> void* {
                  auto* f = static_cast<std::function<void()>*>(p);
                  (*f)();
                  delete f;
                  return nullptr;
                },
                heap_fn),
            0);
  // Waiting here keeps the checks made on the thread within the running test.
  pthread_join(t, nullptr);
  pthread_attr_destroy(&attr);
}

TEST(HostileText, DeepNestingOnASmallStack) {
  on_small_stack([] {
    const std::string json = std::string(1001, '[') + std::string(1001, ']');
    // The source nests 1001 deep in the directive and 65 deep in the front matter, and the options
    // nest 64 deep. The test asks only for a refusal, not which of them caused it.
    const std::string src = "%%{init: {\"a\": " + json + "}}%%\n" +
                            "---\nconfig:\n  x: " + std::string(65, '[') + std::string(65, ']') +
                            "\n---\npie";
    auto r = compile_diagram(src, "{\"x\": " + std::string(64, '[') + std::string(64, ']') + "}", 0);
    EXPECT_FALSE(r.has_value());
    // Here the options alone are too deep, at 70 levels, so the exact message can be checked.
    auto deep_options = compile_diagram("pie", std::string(70, '[') + std::string(70, ']'), 0);
    ASSERT_FALSE(deep_options.has_value());
    EXPECT_EQ(deep_options.error().message, "YAML: nesting is too deep");
  });
}

}  // namespace
}  // namespace orvane
