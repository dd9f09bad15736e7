/*
 * Checks the lookup helpers on trees made by parse_xml: search for children and descendants,
 * attribute lookup, text gathering, the pre-order walk and the choice among AlternateContent
 * branches. Each test keeps its tree in a local for as long as it uses nodes from it. The last
 * test repeats parsing and lookup on a thread with a small stack, where recursion that grows with
 * depth would be costly.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>

#include "package/xml.h"

namespace folivex::package::xml {
namespace {

// The root can also hold nodes that are not elements, such as comments, so this takes the first
// element. ASSERT macros need a void function, so a missing element is recorded as a failure and
// the root is returned in its place.
XmlNode document_element(const XmlTree& tree) {
  for (XmlNode n : tree.root().children()) {
    if (n.is_element()) return n;
  }
  ADD_FAILURE() << "no document element";
  return tree.root();
}

// The element o:body comes before w:body with the same local name, so a search that ignored
// namespaces would pick the wrong one. The second w:body shows that the first match wins.
constexpr std::string_view kDoc = R"(<w:document xmlns:w="urn:w" xmlns:o="urn:o" xmlns:x="urn:x">
  <plain/>
  <o:body/>
  <w:body w:val="q" val="u" x:only="third">
    <w:p><w:r><w:t>Hello</w:t></w:r><w:r><w:t xml:space="preserve"> world</w:t></w:r></w:p>
  </w:body>
  <w:body id="second"/>
</w:document>)";

TEST(XmlLookup, FindsElementsByNamespaceAndLocalNameInDocumentOrder) {
  auto tree = parse_xml(kDoc);
  ASSERT_TRUE(tree);
  const XmlNode doc = document_element(*tree);

  auto body = find_child(doc, "urn:w", "body");
  ASSERT_TRUE(body);
  EXPECT_EQ(attribute(*body, "urn:w", "val"), "q");
  EXPECT_FALSE(find_child(doc, "", "plain"));   // no namespace never matches
  EXPECT_FALSE(find_child(doc, "urn:w", "t"));  // children only

  auto t = find_descendant(doc, "urn:w", "t");
  ASSERT_TRUE(t);
  EXPECT_EQ(descendant_text(*t), "Hello");
  EXPECT_FALSE(find_descendant(*t, "urn:w", "t"));  // the element itself is excluded
  // Whitespace between tags is text too, so the indentation before and after w:p frames the joined
  // text of both runs.
  EXPECT_EQ(descendant_text(*find_child(doc, "urn:w", "body")), "\n    Hello world\n  ");
  // The children also include whitespace text nodes; only plain, o:body and the two w:body
  // elements are counted.
  EXPECT_EQ(element_children(doc.children()).size(), 4u);
}

TEST(XmlLookup, AttributesPreferTheNamespaceThenTheUnqualifiedName) {
  auto tree = parse_xml(R"(<a xmlns:w="urn:w" xmlns:x="urn:x" x:k="third" k="plain" w:k="own" x:m="only"/>)");
  ASSERT_TRUE(tree);
  const XmlNode a = document_element(*tree);
  EXPECT_EQ(attribute(a, "urn:w", "k"), "own");
  // Without a match in the given namespace the unqualified attribute is used, but never one from a
  // third namespace, which is why m is not found under urn:w.
  EXPECT_EQ(attribute(a, "urn:none", "k"), "plain");
  EXPECT_EQ(attribute(a, "urn:w", "m"), std::nullopt);
  // The first attribute in document order wins here, and x:k is written before both k and w:k.
  EXPECT_EQ(attribute_any_namespace(a, "k"), "third");
  EXPECT_EQ(attribute_any_namespace(a, "m"), "only");
  EXPECT_EQ(attribute_any_namespace(a, "z"), std::nullopt);
}

TEST(XmlLookup, DescendantWalkIsPreOrderIncludingText) {
  auto tree = parse_xml("<r><a>1<b>2</b></a>3<c/></r>");
  ASSERT_TRUE(tree);
  std::vector<XmlNode> stack;
  // Seeding leaves out the starting element, so the walk begins with a and not r. It then visits
  // 1, b, 2, 3 and c, with its state kept in the caller's vector.
  seed_descendants(stack, document_element(*tree));
  std::string order;
  while (auto n = descendants_next(stack))
    order += n->is_text() ? std::string(n->text()) : std::string(n->name());
  EXPECT_EQ(order, "a1b23c");
}

// Wraps the given children in an AlternateContent element that binds the prefixes s and u, and
// returns the chosen branch as name:id. The result is a new string because the tree ends with this
// function.
std::string choose(std::string_view children, std::vector<std::string_view> supported) {
  const std::string xml =
      "<mc:AlternateContent xmlns:mc='http://schemas.openxmlformats.org/markup-compatibility/2006' "
      "xmlns:s='urn:s' xmlns:u='urn:u'>" +
      std::string(children) + "</mc:AlternateContent>";
  auto tree = parse_xml(xml);
  if (!tree) return "parse error";
  auto chosen = select_alternate_content(document_element(*tree).children(), supported);
  if (!chosen) return "none";
  return std::string(chosen->name()) + ":" + std::string(attribute_any_namespace(*chosen, "id").value_or(""));
}

TEST(AlternateContent, ChoosesFirstUnderstoodChoiceThenFallback) {
  struct Case {
    std::string_view children;
    std::string_view chosen;
  };
  // Only urn:s is supported. Every prefix in Requires must be understood, so 's u' fails, while a
  // blank or absent Requires demands nothing and matches. A Fallback is taken only when no Choice
  // fits, even if it comes first. A Choice without the mc namespace is ignored.
  const Case cases[] = {
      {"<mc:Choice Requires='u' id='1'/><mc:Choice id='2'/><mc:Fallback id='3'/>", "Choice:2"},
      {"<mc:Choice Requires='s' id='1'/><mc:Fallback id='3'/>", "Choice:1"},
      {"<mc:Choice Requires='s u' id='1'/><mc:Fallback id='3'/>", "Fallback:3"},
      {"<mc:Choice Requires=' ' id='1'/>", "Choice:1"},
      {"<mc:Choice Requires='u' id='1'/>", "none"},
      {"<mc:Fallback id='3'/><mc:Choice Requires='s' id='1'/>", "Choice:1"},
      {"<Choice id='x'/><mc:Fallback id='3'/>", "Fallback:3"},
  };
  for (const auto& c : cases) EXPECT_EQ(choose(c.children, {"urn:s"}), c.chosen) << c.children;
}

// Runs `body` on a thread with a 512 KiB stack, as previews may.
void run_on_small_stack(const std::function<void()>& body) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 512 * 1024);
  pthread_t thread;
  auto trampoline = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  // The thread gets only the address of body, which stays valid because the join waits for the
  // thread before this function returns.
  ASSERT_EQ(pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&body)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

TEST(XmlLookup, DeepAndHostileTreesFitASmallStack) {
  std::string deepest;
  // 255 elements plus the leaf make 256 levels, and each e declares the prefix p again, so
  // namespace lookup is exercised at every level.
  for (int i = 0; i < 255; ++i) deepest += "<e xmlns:p='urn:p' p:a='1'>";
  deepest += "<p:leaf>text</p:leaf>";
  std::string too_deep;
  // Spread over 100000 levels, 512 KiB is about 5 bytes of stack per level, so the parser has to
  // stop at its limit and cannot recurse to the bottom.
  for (int i = 0; i < 100000; ++i) too_deep += "<e>";
  // A failed ASSERT in this lambda leaves only the lambda, so the thread still ends normally and
  // is joined.
  run_on_small_stack([&] {
    auto tree = parse_xml(deepest);
    ASSERT_TRUE(tree);
    auto leaf = find_descendant(tree->root(), "urn:p", "leaf");
    ASSERT_TRUE(leaf);
    EXPECT_EQ(descendant_text(tree->root()), "text");
    auto refused = parse_xml(too_deep);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ImportErrorKind::ResourceLimit);
  });
}

}  // namespace
}  // namespace folivex::package::xml
