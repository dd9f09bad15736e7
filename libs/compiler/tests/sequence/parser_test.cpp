/*
 * Checks what the sequence parser builds from a source text and how it reports what it rejects.
 * Most tests pass a body without the header through a helper that returns either the filled model
 * or the error, then read participants, events and counters from the model. Others go through the
 * compile entry, where line numbers, excerpts and front matter can be seen as well. Syntax errors
 * carry code 2 and rule violations found while building the model carry code 1. Wrap settings are
 * read into the model before the source is parsed into that same model.
 */
#include <gtest/gtest.h>

#include <string>

#include "compiler/compiler.h"
#include "diagrams/sequence/sequence.h"
#include "yaml/yaml.h"

namespace orvane::diagrams::sequence {
namespace {

std::expected<SequenceModel, CompileError> parse(std::string_view body) {
  SequenceModel m;
  std::string src = "sequenceDiagram\n";
  src += body;
  src += "\n";
  if (auto r = parse_sequence(src, m); !r) return std::unexpected(r.error());
  return m;
}

std::string error_of(std::string_view body) {
  auto r = parse(body);
  // A body that parses gives "(no error)", so an unexpected success appears as a readable mismatch
  // in the tables and r.error() is not touched on a value.
  return r ? std::string("(no error)") : r.error().message;
}

// The last line of a parse error: the "Expecting ..." part.
std::string expecting(std::string_view body) {
  const std::string m = error_of(body);
  const std::size_t nl = m.rfind('\n');
  // Without a line feed the whole message is returned, which also lets "(no error)" through
  // unchanged.
  return nl == std::string::npos ? m : m.substr(nl + 1);
}

TEST(SequenceParser, SyntaxErrorsNameTheExpectedTokens) {
  struct Case {
    std::string_view body, expected;
  };
  // The lists are compared as plain text, so the order of the names matters as much as the names.
  // They need not be complete: the row for "A: hi" names eight arrows, while the lexer also has
  // others, such as the bidirectional ones.
  const Case cases[] = {
      {"A->>B", "Expecting 'TXT', got 'NEWLINE'"},
      {"end", "Expecting 'NEWLINE', 'EOF', got 'end'"},
      {"loop x\nA->>B: y", "Expecting 'end', got '$end'"},
      {"loop x\nelse y\nend", "Expecting 'end', got 'else'"},
      {"box B\nnote over A: x\nend",
       "Expecting 'end', 'NEWLINE', 'participant', 'participant_actor', 'destroy', got 'note'"},
      {"autonumber off 5", "Expecting 'NEWLINE', 'NUM', 'off', got 'NUM'"},
      {"A ()->>+ B: hi", "Expecting 'ACTOR', got '+'"},
      {"A: hi",
       "Expecting 'SOLID_OPEN_ARROW', 'DOTTED_OPEN_ARROW', 'SOLID_ARROW', 'DOTTED_ARROW', 'SOLID_CROSS', "
       "'DOTTED_CROSS', 'SOLID_POINT', 'DOTTED_POINT', got 'TXT'"},
      {"->>B: x", "Expecting 'NEWLINE', 'ACTOR', 'participant', 'note', 'end', got 'SOLID_ARROW'"},
      {"note A: x", "Expecting 'over', 'left_of', 'right_of', got 'ACTOR'"},
      {"create note", "Expecting 'participant', 'participant_actor', 'destroy', got 'note'"},
      {"participant A B: x", "Expecting 'ACTOR', got 'INVALID'"},
      {"participant A@{ type: x } B", "Expecting 'AS', 'NEWLINE', got 'ACTOR'"},
  };
  for (const Case& c : cases) EXPECT_EQ(expecting(c.body), c.expected) << c.body;
}

TEST(SequenceParser, ErrorsThroughTheCompileEntryCarryPositions) {
  auto r = compile_diagram("sequenceDiagram\n  Alice->>Bob\n", "", 0);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, 2);
  // kind is dereferenced without a check, so these tests rely on the error having one set.
  EXPECT_EQ(*r.error().kind, "sequence");
  EXPECT_EQ(r.error().line, 2u);
  EXPECT_EQ(r.error().message,
            "Parse error on line 2:\n" + r.error().excerpt + "\nExpecting 'TXT', got 'NEWLINE'");
  EXPECT_NE(r.error().excerpt.find("Alice->>Bob"), std::string::npos);

  auto lex = compile_diagram("sequenceDiagram\nparticipant\n", "", 0);
  ASSERT_FALSE(lex);
  EXPECT_EQ(lex.error().code, 2);
  EXPECT_EQ(lex.error().line, 2u);
  EXPECT_EQ(lex.error().message, "Lexical error on line 2. Unrecognized text.\n" + lex.error().excerpt);
}

TEST(SequenceModelBuilding, SemanticErrors) {
  struct Case {
    std::string_view body, message;
  };
  // Activation is counted per participant: "->>+B" opens a bar on the receiver, while "-->>-A"
  // closes one on the sender. In the row with three messages B therefore goes to 1, back to 0, and
  // the last line fails for B, not for A. "box Aqua" gives a colour but no title, which the
  // message shows as 'undefined'.
  const Case cases[] = {
      {"create participant B\nA->>C: hi",
       "The created participant B does not have an associated creating message after its declaration. Please "
       "check the sequence diagram."},
      {"destroy B\nA->>C: bye",
       "The destroyed participant B does not have an associated destroying message after its declaration. "
       "Please check the sequence diagram."},
      {"A->>B: x\ncreate participant A",
       "It is not possible to have actors with the same id, even if one is destroyed before the next is "
       "created. Use 'AS' aliases to simulate the behavior"},
      {"deactivate A", "Trying to inactivate an inactive participant (A)"},
      {"A->>+B: x\nB-->>-A: y\nB-->>-A: z", "Trying to inactivate an inactive participant (B)"},
      {"box One\nparticipant A\nend\nbox Two\nparticipant A\nend",
       "A same participant should only be defined in one Box: A can't be in 'One' and in 'Two' at the same "
       "time."},
      {"box Aqua\nparticipant A\nend\nbox Two\nparticipant A\nend",
       "A same participant should only be defined in one Box: A can't be in 'undefined' and in 'Two' at the "
       "same time."},
  };
  for (const Case& c : cases) {
    auto r = parse(c.body);
    // ASSERT ends the whole test at the first body that parses, because reading error() from a
    // result that holds a value is undefined.
    ASSERT_FALSE(r) << c.body;
    EXPECT_EQ(r.error().message, c.message);
    EXPECT_EQ(r.error().code, 1);
    EXPECT_EQ(*r.error().kind, "sequence");
    EXPECT_EQ(r.error().line, 0u);
    EXPECT_TRUE(r.error().excerpt.empty());
  }
}

TEST(SequenceModelBuilding, InvalidMetadataIsAParseError) {
  auto r = parse("participant A@{ type: [ }");
  ASSERT_FALSE(r);
  // The expected reason is taken from the YAML parser itself, run on the metadata set between
  // braces on their own lines. The test thus follows any change in the YAML wording, but it does
  // depend on this exact wrapping, since other line breaks could change the reported text.
  auto yaml = yaml::parse_yaml_document("{\ntype: [\n}");
  ASSERT_FALSE(yaml);
  EXPECT_EQ(r.error().message, "Config of participant \"A\" is not valid YAML. " + yaml.error());
  EXPECT_EQ(r.error().code, 2);
  // The code is that of a parse error, yet no line is given.
  EXPECT_EQ(r.error().line, 0u);
}

TEST(SequenceModelBuilding, CreateDestroyAndActivations) {
  auto m = parse("A->>B: x\ncreate participant C\nB->>C: hi\ndestroy B\nB->>A: bye");
  ASSERT_TRUE(m) << m.error().message;
  ASSERT_NE(m->created.find("C"), nullptr);
  // The numbers count from 0 over the messages: "B->>C" is 1 and "B->>A" is 2. The create and
  // destroy lines take no number of their own, and each is tied to the message that follows it.
  EXPECT_EQ(*m->created.find("C"), 1u);
  EXPECT_EQ(*m->destroyed.find("B"), 2u);
  // Both pending marks must be clear again once the matching message has been seen.
  EXPECT_FALSE(m->pending_create);
  EXPECT_FALSE(m->pending_destroy);

  // Activations nest, so A runs through 1, 2, 1 and 0. The counters stay in the map at 0 after the
  // last bar closes, which is why at() finds them.
  auto a = parse("activate A\nactivate A\ndeactivate A\ndeactivate A\nA->>+B: x\nB-->>-A: y");
  ASSERT_TRUE(a) << a.error().message;
  EXPECT_EQ(a->activation_counts.at("A"), 0);
  EXPECT_EQ(a->activation_counts.at("B"), 0);

  // One source line with "()" on both ends becomes three events: the message, then the mark for
  // the receiver B, then the one for the sender A. Event indexes therefore do not equal source
  // line counts.
  auto c = parse("A ()->>() B: hi");
  ASSERT_TRUE(c);
  ASSERT_EQ(c->events.size(), 3u);
  EXPECT_EQ(*c->events[0].central, 61);
  EXPECT_TRUE(*c->events[0].activate);
  EXPECT_EQ(c->events[1].line_type, line::central_target);
  EXPECT_EQ(*c->events[1].from, "B");
  EXPECT_EQ(c->events[2].line_type, line::central_source);
  EXPECT_EQ(*c->events[2].from, "A");

  // The grammar accepts "destroy" after "create" as a way to declare a participant, and X gets the
  // plain type.
  auto cd = parse("create destroy X\nA->>X: x");
  ASSERT_TRUE(cd) << cd.error().message;
  EXPECT_EQ(cd->participants[0].name, "X");
  EXPECT_EQ(cd->participants[0].type, "participant");
}

TEST(SequenceModelBuilding, LinksPropertiesAndDetails) {
  auto m = parse(
      "participant A\nlink A: Docs @ docs-page\nlink A: Docs@x\nlinks A: {\"b\": \"1\", \"a\": \"2\"}\n"
      "properties A: [5]\nlinks A: nonsense\ndetails A: more");
  ASSERT_TRUE(m) << m.error().message;
  const auto& links = m->participants[0].links.items();
  // The two link lines and the two keys of the JSON object collect in one list in source order, so
  // "b" stays before "a". The line "links A: nonsense" adds nothing and does not make the parse
  // fail.
  ASSERT_EQ(links.size(), 4u);
  EXPECT_EQ(links[0].first, "Docs");
  EXPECT_EQ(links[0].second.string, "docs-page");
  // The label ends one character before the "@": "Docs @ docs-page" loses only the space, while
  // "Docs@x" gives "Doc".
  EXPECT_EQ(links[1].first, "Doc");
  EXPECT_EQ(links[1].second.string, "x");
  EXPECT_EQ(links[2].first, "b");
  EXPECT_EQ(links[3].first, "a");
  const auto& props = m->participants[0].properties.items();
  ASSERT_EQ(props.size(), 1u);
  // An array is stored like an object whose keys are the positions, so [5] becomes the entry "0"
  // with the value 5.
  EXPECT_EQ(props[0].first, "0");
  EXPECT_EQ(props[0].second.number, 5);
  EXPECT_EQ(*m->participants[0].details, "more");

  // A link line placed before the declaration leaves no links on the participant.
  auto redeclared = parse("link A: x @ y\nparticipant A as Other");
  ASSERT_TRUE(redeclared);
  EXPECT_TRUE(redeclared->participants[0].links.empty());
  EXPECT_EQ(redeclared->participants[0].description, "Other");
}

TEST(SequenceModelBuilding, ParticipantDeclarations) {
  struct Case {
    std::string_view body, description, type;
  };
  // A name after "as" wins over the alias in the metadata, and with neither the id serves as
  // description. A leading "wrap:" is taken off the text.
  const Case cases[] = {
      {"participant A@{ alias: Alpha }", "Alpha", "participant"},
      {"participant A@{ alias: Alpha } as Beta", "Beta", "participant"},
      {"participant A@{ type: database }", "A", "database"},
      {"actor A", "A", "actor"},
      {"participant A as wrap: Long name", "Long name", "participant"},
  };
  for (const Case& c : cases) {
    auto m = parse(c.body);
    ASSERT_TRUE(m) << c.body << ": " << m.error().message;
    ASSERT_EQ(m->participants.size(), 1u);
    EXPECT_EQ(m->participants[0].description, c.description) << c.body;
    EXPECT_EQ(m->participants[0].type, c.type) << c.body;
  }
  // Participants are linked to their neighbours by name. C is never declared, only used in a
  // message, and still joins the end of the chain.
  auto chain = parse("participant A\nparticipant B\nA->>C: x");
  ASSERT_TRUE(chain);
  EXPECT_EQ(*chain->participants[0].next, "B");
  EXPECT_EQ(*chain->participants[1].prev, "A");
  EXPECT_EQ(*chain->participants[2].prev, "B");

  auto box = parse("box Team\nparticipant A\nparticipant A as Alpha\nparticipant A\nend");
  ASSERT_TRUE(box);
  // Three declarations of A leave two entries, so the member list can hold duplicates and its
  // length is not the number of distinct participants.
  EXPECT_EQ(box->boxes[0].members, (std::vector<std::string>{"A", "A"}));
  EXPECT_EQ(*box->participants[0].box, 0u);
}

TEST(SequenceParser, TitlesFramesAndAutonumber) {
  auto m =
      parse("title  Two spaces\naccTitle: T\naccDescr {\n one\n   two\n}\npar_over x\nA->>B: y\nand z\nend");
  ASSERT_TRUE(m) << m.error().message;
  // Just one space after "title" is dropped; the second remains part of the text. The description,
  // in contrast, loses the indentation of each line.
  EXPECT_EQ(*m->title, " Two spaces");
  EXPECT_EQ(*m->acc_title, "T");
  EXPECT_EQ(*m->acc_descr, "one\ntwo");
  // The title and accessibility lines add no events, so the frame start comes first.
  EXPECT_EQ(m->events.front().line_type, line::par_over_start);
  EXPECT_EQ(m->events.back().line_type, line::par_end);

  auto a = parse("autonumber 10\nautonumber\nautonumber off");
  ASSERT_TRUE(a);
  const auto& p0 = std::get<AutonumberParams>(a->events[0].content);
  EXPECT_EQ(*p0.start, 10);
  EXPECT_EQ(*p0.step, 1);
  EXPECT_TRUE(p0.visible);
  // A bare "autonumber" leaves start unset, which keeps it apart from an explicit number.
  EXPECT_FALSE(std::get<AutonumberParams>(a->events[1].content).start);
  EXPECT_FALSE(std::get<AutonumberParams>(a->events[2].content).visible);
}

TEST(SequenceParser, WrapPrefixes) {
  struct Case {
    std::string_view in, text;
    std::uint8_t wrap;
  };
  // wrap is 1 for "wrap:", 0 for "nowrap:" and 2 when there is no prefix, in which case the text
  // comes back unchanged. The prefix is matched by exact case, and a space between a leading colon
  // and the word, as in ": wrap: x", prevents a match.
  const Case cases[] = {
      {" wrap: long text", "long text", 1}, {":wrap:x", "x", 1},
      {": wrap: x", ": wrap: x", 2},        {"Wrap: x", "Wrap: x", 2},
      {"nowrap: short", "short", 0},        {"", "", 2},
  };
  for (const Case& c : cases) {
    const WrapText w = split_wrap_prefix(c.in);
    EXPECT_EQ(w.text, c.text) << c.in;
    EXPECT_EQ(w.wrap, c.wrap) << c.in;
  }
}

TEST(SequenceModelBuilding, WrapDefaultsFromConfiguration) {
  struct Case {
    std::string_view config;
    bool wrap;
  };
  // A top-level boolean wins over the one under "sequence", even when it is false. Values of
  // another type, such as 1, do not count, and a root that is not an object leaves wrapping off.
  const Case cases[] = {
      {"wrap: yes\nsequence:\n  wrap: true", true},  // a string leaves the top-level value unset
      {"sequence:\n  wrap: 1", false},
      {"wrap: false\nsequence:\n  wrap: true", false},
      {"[]", false},
  };
  for (const Case& c : cases) {
    auto root = yaml::parse_yaml_document(c.config);
    ASSERT_TRUE(root) << c.config;
    SequenceModel m;
    // This has to come before parse_sequence on the same model, because the messages get their
    // wrap value during parsing. A "nowrap:" prefix still overrides the configured value.
    read_wrap_config(*root, m);
    ASSERT_TRUE(parse_sequence("sequenceDiagram\nA->>B: x\nA->>B: nowrap: y\n", m));
    EXPECT_EQ(m.events[0].wrap, c.wrap) << c.config;
    EXPECT_FALSE(m.events[1].wrap);
  }
  // Of two top-level "wrap" entries only the first counts.
  util::ConfigValue root = util::ConfigValue::make_object();
  // The entries are pushed by hand so that both duplicates are sure to reach read_wrap_config.
  root.object.push_back({"wrap", util::ConfigValue::make_bool(true)});
  root.object.push_back({"wrap", util::ConfigValue::make_bool(false)});
  SequenceModel m;
  read_wrap_config(root, m);
  EXPECT_EQ(m.global_wrap, std::optional<bool>(true));
}

TEST(SequenceCompile, FrontMatterTitleAndTitleStatement) {
  auto kept = compile_diagram("---\ntitle: From front matter\n---\nsequenceDiagram\nA->>B: x\n", "", 0);
  ASSERT_TRUE(kept);
  // Searching with ">" and "</" around the text matches only the full content of an element. The
  // check for the replaced title below leaves them out, so that text must not occur anywhere in
  // the drawing.
  EXPECT_NE(kept->svg.find(">From front matter</"), std::string::npos);
  auto replaced =
      compile_diagram("---\ntitle: From front matter\n---\nsequenceDiagram\ntitle Own\nA->>B: x\n", "", 0);
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->svg.find("From front matter"), std::string::npos);
  EXPECT_NE(replaced->svg.find(">Own</"), std::string::npos);
}

}  // namespace
}  // namespace orvane::diagrams::sequence
