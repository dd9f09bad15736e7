// Model operations of the class kind and member parsing. They never fail:
// a statement naming a missing class either creates it or is ignored.
#include <algorithm>

#include "diagrams/class/class.h"
#include "svg/output.h"
#include "text/entities.h"
#include "text/generic.h"
#include "text/label.h"
#include "util/unicode.h"

namespace orvane::diagrams::classes {

namespace {

// Edits a ClassModel in place, one operation per call. Classes, notes and namespaces sit in
// vectors, and index maps turn an id into a position, which stays valid when a vector grows while
// a pointer may not. Names may carry a generic part between tildes, which split_generic cuts off
// to get the id. css_class_members ties style names to class positions: ensure_class and
// add_css_class fill it and add_style_def reads it, so the order of calls decides which classes
// receive a style. open_namespace and close_namespace work as a pair through namespace_stack.
constexpr std::uint64_t kCountCap = 4294967295u;

// Turns a count into the number part of an id. Counts above kCountCap give the same text, so ids
// are distinct only up to that point.
std::string capped_count(std::size_t n) { return std::to_string(std::min<std::uint64_t>(n, kCountCap)); }

// Keeps empty pieces: "A,,B" gives "A", "" and "B", and an empty input gives one empty piece. The
// pieces are views into the argument, so its text must outlive them.
std::vector<std::string_view> split_commas(std::string_view names) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t c = names.find(',', start);
    out.push_back(names.substr(start, c == std::string_view::npos ? std::string_view::npos : c - start));
    if (c == std::string_view::npos) break;
    start = c + 1;
  }
  return out;
}

void append_split(std::vector<std::string>& out, std::string_view decl) {
  for (std::string_view piece : split_commas(decl)) out.emplace_back(piece);
}

// The pointer leads into model.classes and is good only until the next class is added.
ClassNode* find_class(ClassModel& model, const std::string& id) {
  auto it = model.class_index.find(id);
  return it == model.class_index.end() ? nullptr : &model.classes[it->second];
}

// Matches newline, carriage return and the UTF-8 bytes of U+2028 and U+2029. The caller must keep
// i below s.size(); near the end substr returns fewer bytes and simply does not match.
bool is_line_break_at(std::string_view s, std::size_t i) {
  return s[i] == '\n' || s[i] == '\r' || s.substr(i, 3) == "\xE2\x80\xA8" || s.substr(i, 3) == "\xE2\x80\xA9";
}

// Trim, except that a text beginning with a blank keeps one leading blank.
std::string trim_member_text(std::string_view s) {
  // Only a space counts as the leading blank, not a tab. A text of nothing but blanks still ends
  // up empty, because the blank is put back only before remaining text.
  const bool lead = !s.empty() && s[0] == ' ';
  std::string out(util::js_trim(s));
  if (lead && !out.empty()) out.insert(out.begin(), ' ');
  return out;
}

bool is_visibility(char c) { return c == '+' || c == '-' || c == '#' || c == '~'; }

}  // namespace

// "List~int~" gives id "List" and generic "int". Without a second tilde the generic runs to the
// end, and what follows a second tilde is dropped. A tilde in first place does not split, so the
// id is not empty unless the name is.
SplitName split_generic(std::string_view name) {
  const std::size_t t = name.find('~');
  if (t == std::string_view::npos || t == 0) return {std::string(name), {}};
  const std::size_t e = name.find('~', t + 1);
  return {std::string(name.substr(0, t)),
          std::string(name.substr(t + 1, e == std::string_view::npos ? std::string_view::npos : e - t - 1))};
}

// A name that begins with a digit is looked up with a prefix: "1A" becomes "classId-1A". Other
// names just lose their generic part.
std::string class_ref_id(std::string_view name) {
  if (!name.empty() && util::is_ascii_digit(static_cast<unsigned char>(name[0])))
    return split_generic("classId-" + std::string(name)).id;
  return split_generic(name).id;
}

// Returns the position of the class, adding it if its id is new. For a known id the generic part
// of this name is ignored, so the first mention decides it.
std::size_t ensure_class(ClassModel& model, std::string_view name) {
  SplitName split = split_generic(name);
  if (auto it = model.class_index.find(split.id); it != model.class_index.end()) return it->second;
  ClassNode node;
  node.id = split.id;
  node.label = split.id;
  node.generic = std::move(split.generic);
  const std::size_t at = model.classes.size();
  // The position is taken before push_back, so index and vector agree.
  model.class_index.emplace(node.id, at);
  model.classes.push_back(std::move(node));
  // A new class joins "default", so a later add_style_def for that name reaches it.
  model.css_class_members["default"].push_back(at);
  return at;
}

void add_annotation(ClassModel& model, std::string_view name, std::string_view text) {
  model.classes[ensure_class(model, name)].annotations.emplace_back(text);
}

// Splits one member into visibility, text, parameters, classifier and return type. In method form
// "+add(int a) int$" gives "+", "add", "int a", "$" and "int". If no line has a usable pair of
// parentheses, the whole text is read as an attribute and is_method stays unset, so callers must
// check that flag.
ClassMember parse_member(std::string_view text, bool method_form) {
  ClassMember m;
  if (method_form) {
    // The first line that holds a usable "(" ... ")" pair.
    std::size_t line_start = 0;
    while (line_start <= text.size()) {
      std::size_t line_end = line_start;
      while (line_end < text.size() && !is_line_break_at(text, line_end)) ++line_end;
      const std::string_view line = text.substr(line_start, line_end - line_start);
      // The last ")" pairs with the nearest "(" before it: "a(b)(c)" has the name "a(b)" and the
      // parameters "c".
      const std::size_t close = line.rfind(')');
      const std::size_t open =
          close == std::string_view::npos || close == 0 ? std::string_view::npos : line.rfind('(', close - 1);
      // There must be something before "(" to serve as the name.
      if (open != std::string_view::npos && open > 0 && close > 1) {
        std::size_t name_start = 0;
        // With open at 1 the sign is the only character before "(", so it stays as the name and is
        // not taken as visibility.
        if (is_visibility(line[0]) && open > 1) {
          m.visibility = std::string(1, line[0]);
          name_start = 1;
        }
        m.text = trim_member_text(line.substr(name_start, open - name_start));
        m.parameters = std::string(util::js_trim(line.substr(open + 1, close - open - 1)));
        std::size_t rest = close + 1;
        // A classifier may stand right after ")" or at the end of the return type. The first place
        // wins: in "f()$ int*" the classifier is "$" and the star stays in the return type.
        if (rest < line.size() && (line[rest] == '$' || line[rest] == '*')) {
          m.classifier = std::string(1, line[rest]);
          ++rest;
        } else if (rest < line.size() && util::is_js_whitespace(util::decode_utf8(line, rest).cp)) {
          rest += util::decode_utf8(line, rest).len;
        }
        m.return_type = std::string(util::js_trim(line.substr(rest)));
        if (m.classifier.empty() && !m.return_type.empty() &&
            (m.return_type.back() == '$' || m.return_type.back() == '*')) {
          m.classifier = std::string(1, m.return_type.back());
          m.return_type.pop_back();
        }
        m.is_method = true;
        return m;
      }
      if (line_end >= text.size()) break;
      // U+2028 and U+2029 take three bytes in UTF-8, the other two breaks take one.
      line_start = line_end + (text[line_end] == '\n' || text[line_end] == '\r' ? 1 : 3);
    }
  }
  std::size_t b = 0, e = text.size();
  if (e > 0 && is_visibility(text[0])) {
    m.visibility = std::string(1, text[0]);
    b = 1;
  }
  // The test against b keeps a lone visibility sign from being read twice. "-count$" leaves
  // "count" as the text.
  if (e > b && (text[e - 1] == '$' || text[e - 1] == '*')) {
    m.classifier = std::string(1, text[e - 1]);
    --e;
  }
  m.text = trim_member_text(text.substr(b, e - b));
  return m;
}

void add_member(ClassModel& model, std::string_view name, std::string_view raw) {
  // The class is created before the member is looked at, so even a blank member declares it. The
  // reference holds because nothing below adds a class.
  ClassNode& c = model.classes[ensure_class(model, name)];
  const std::string_view t = util::js_trim(raw);
  if (t.size() >= 2 && t.starts_with("<<") && t.ends_with(">>")) {
    // "<<interface>>" has 13 characters, so the 9 from position 2 are kept: "interface".
    c.annotations.emplace_back(t.size() < 4 ? std::string_view() : t.substr(2, t.size() - 4));
    return;
  }
  const std::size_t close = t.find(')');
  // A ")" in first place cannot close a method, so such text goes to the attributes.
  if (close != std::string_view::npos && close != 0) {
    ClassMember m = parse_member(t, true);
    (m.is_method ? c.methods : c.attributes).push_back(std::move(m));
    return;
  }
  if (t.empty()) return;
  c.attributes.push_back(parse_member(t, false));
}

// Builds the text to show, such as "+add(int a) : int". The classifier is returned beside it and
// is not part of the text.
MemberDisplay member_display(const ClassMember& member, double font_size) {
  std::string s = member.visibility;
  s += text::expand_generic_markers(member.text);
  if (member.is_method) {
    s += '(';
    s += text::expand_generic_markers(util::js_trim(member.parameters));
    s += ')';
    if (!member.return_type.empty()) {
      s += " : ";
      s += text::expand_generic_markers(member.return_type);
    }
  }
  std::string shown(util::js_trim(s));
  // The trim is repeated on the decoded text, and the width is measured on the very string that is
  // returned.
  shown = std::string(util::js_trim(text::decoded(shown)));
  MemberDisplay d;
  d.classifier = member.classifier;
  d.width = text::measure_text_width(shown, font_size).width;
  d.text = std::move(shown);
  return d;
}

// With a lollipop at one end and nothing at the other, the name on the lollipop side is no class.
// It becomes the label of a new interface, and the relation points to that interface's id, such as
// "interface0". With markers at both ends, both names are ordinary classes.
void add_relation(ClassModel& model, std::string_view name1, std::string_view name2,
                  std::optional<std::string_view> title1, std::optional<std::string_view> title2,
                  std::optional<std::string> label, std::optional<RelationEnd> end1,
                  std::optional<RelationEnd> end2, bool dotted) {
  std::string a(name1), b(name2);
  auto add_interface = [&](std::string_view class_name, std::string_view label_text) {
    LollipopInterface li;
    li.class_id = std::string(class_name);
    // The number is the count before the push, so ids start at 0.
    li.id = "interface" + capped_count(model.interfaces.size());
    li.label = std::string(label_text);
    model.interfaces.push_back(li);
    return li.id;
  };
  if (end1 == RelationEnd::Lollipop && !end2) {
    ensure_class(model, b);
    a = add_interface(b, a);
  } else if (end2 == RelationEnd::Lollipop && !end1) {
    ensure_class(model, a);
    b = add_interface(a, b);
  } else {
    ensure_class(model, a);
    ensure_class(model, b);
  }
  ClassRelation r;
  r.id1 = split_generic(a).id;
  r.id2 = split_generic(b).id;
  // A missing title is stored as the word "none", while a missing label stays an empty optional.
  r.title1 = title1 ? std::string(util::js_trim(*title1)) : "none";
  r.title2 = title2 ? std::string(util::js_trim(*title2)) : "none";
  r.label = std::move(label);
  r.end1 = end1;
  r.end2 = end2;
  r.dotted = dotted;
  model.relations.push_back(std::move(r));
}

// Returns the new id, such as "note0", which close_namespace later looks up in note_index. The
// class named here is not created if it is missing.
std::string add_note(ClassModel& model, std::string_view text, std::optional<std::string_view> class_name) {
  ClassNote n;
  n.id = "note" + capped_count(model.notes.size());
  n.text = std::string(text);
  if (class_name) n.class_id = std::string(*class_name);
  n.index = model.notes.size();
  model.note_index.emplace(n.id, n.index);
  model.notes.push_back(n);
  return n.id;
}

// Opens a namespace inside the one on top of the stack and creates the missing levels of a dotted
// name. Inside "A", the name "B.C" adds "A.B", not marked as declared, and then "A.B.C", marked as
// declared.
void open_namespace(ClassModel& model, std::string_view name, std::optional<std::string_view> label) {
  const bool nested = !model.namespace_stack.empty() && !model.namespace_stack.back().empty();
  const std::string enclosing = nested ? model.namespace_stack.back() : std::string();
  const std::string full = nested ? enclosing + "." + std::string(name) : std::string(name);
  // Pushed before the early return below, so reopening a known namespace also leaves an entry for
  // close_namespace to pop.
  model.namespace_stack.push_back(full);
  const bool has_label = label && !label->empty();
  if (auto it = model.namespace_index.find(full); it != model.namespace_index.end()) {
    ClassNamespace& ns = model.namespaces[it->second];
    ns.declared = true;
    if (has_label) ns.label = std::string(*label);
    return;
  }
  // Skips the enclosing name and its dot, as those levels need no creating. For "A" the scan
  // starts at 2.
  const std::size_t written = nested ? enclosing.size() + 1 : 0;
  std::optional<std::string> parent = nested ? std::optional<std::string>(enclosing) : std::nullopt;
  std::size_t seg_start = written;
  while (true) {
    const std::size_t dot = full.find('.', seg_start);
    const bool last = dot == std::string::npos;
    const std::string prefix = last ? full : full.substr(0, dot);
    const std::string segment = full.substr(seg_start, last ? std::string::npos : dot - seg_start);
    if (auto it = model.namespace_index.find(prefix); it == model.namespace_index.end()) {
      ClassNamespace ns;
      ns.id = prefix;
      // The given label belongs to the last level only; the levels above it are labelled with
      // their own segment.
      ns.label = last && has_label ? std::string(*label) : segment;
      ns.parent = parent;
      ns.declared = last;
      model.namespace_index.emplace(prefix, model.namespaces.size());
      model.namespaces.push_back(std::move(ns));
      if (parent)
        if (auto p = model.namespace_index.find(*parent); p != model.namespace_index.end()) {
          // Looked up after the push_back above, which may have moved the vector's elements.
          auto& kids = model.namespaces[p->second].children;
          if (std::find(kids.begin(), kids.end(), prefix) == kids.end()) kids.push_back(prefix);
        }
    } else if (last) {
      model.namespaces[it->second].declared = true;
    }
    if (last) break;
    parent = prefix;
    seg_start = dot + 1;
  }
}

// Pops the innermost namespace and assigns the given classes and notes to it. Names that match
// nothing in the model are skipped.
void close_namespace(ClassModel& model, const std::vector<std::string>& classes,
                     const std::vector<std::string>& notes) {
  if (model.namespace_stack.empty()) return;
  const std::string full = model.namespace_stack.back();
  model.namespace_stack.pop_back();
  auto it = model.namespace_index.find(full);
  if (it == model.namespace_index.end()) return;
  const std::size_t ns_at = it->second;
  for (const std::string& name : classes)
    for (std::string_view piece : split_commas(name)) {
      const std::string id = split_generic(piece).id;
      ClassNode* c = find_class(model, id);
      if (!c) continue;
      c->namespace_name = full;
      auto& list = model.namespaces[ns_at].classes;
      // A class may be mentioned several times in one body but is listed once.
      if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
    }
  for (const std::string& note : notes) {
    auto n = model.note_index.find(note);
    if (n == model.note_index.end()) continue;
    model.notes[n->second].namespace_name = full;
    model.namespaces[ns_at].notes.push_back(note);
  }
}

// Drops the whitespace that follows a newline, further newlines included, so "a", two newlines,
// two spaces and "b" become two lines. A later call replaces the text.
void set_acc_descr(ClassModel& model, std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    out.push_back(text[i]);
    if (text[i] == '\n')
      while (i + 1 < text.size() && (text[i + 1] == ' ' || (text[i + 1] >= '\t' && text[i + 1] <= '\r'))) ++i;
  }
  model.acc_descr = std::move(out);
}

// Repeated definitions of a name add up. The declarations are also copied into the classes that
// carry the name at this moment; classes that join later are not reached by this call.
void add_style_def(ClassModel& model, const std::vector<std::string>& names,
                   const std::vector<std::string>& declarations) {
  for (const std::string& name : names) {
    auto it = model.style_def_index.find(name);
    if (it == model.style_def_index.end()) {
      it = model.style_def_index.emplace(name, model.style_defs.size()).first;
      model.style_defs.push_back(StyleClassDef{name, {}, {}});
    }
    StyleClassDef& def = model.style_defs[it->second];
    for (const std::string& d : declarations) {
      // The word is searched anywhere in the declaration, so "background-color:red" is a text
      // style too. It goes into styles as well.
      if (d.find("color") != std::string::npos) {
        std::string t = d;
        if (const std::size_t f = t.find("fill"); f != std::string::npos) t.replace(f, 4, "bgFill");
        def.text_styles.push_back(std::move(t));
      }
      def.styles.push_back(d);
    }
    if (auto m = model.css_class_members.find(name); m != model.css_class_members.end())
      for (std::size_t at : m->second)
        for (const std::string& d : declarations) {
          // Counts the copying, which grows as members times declarations: 3 classes and 2
          // declarations of 10 bytes add 3 * 2 * 26 = 156. The parser checks this sum against a
          // budget.
          model.style_copy_bytes += d.size() + 16;
          append_split(model.classes[at].styles, d);
        }
  }
}

// The id is used as given, without cutting a generic part.
void add_styles(ClassModel& model, std::string_view id, const std::vector<std::string>& declarations) {
  ClassNode* c = find_class(model, std::string(id));
  if (!c) return;
  for (const std::string& d : declarations) append_split(c->styles, d);
}

void add_css_class(ClassModel& model, std::string_view names, std::string_view css_class) {
  for (std::string_view piece : split_commas(names)) {
    auto it = model.class_index.find(class_ref_id(piece));
    if (it == model.class_index.end()) continue;
    ClassNode& c = model.classes[it->second];
    // The name is appended even if the class has it already; only the member list below is kept
    // free of duplicates, so that add_style_def copies once per class.
    c.css_classes += ' ';
    c.css_classes += css_class;
    auto& list = model.css_class_members[std::string(css_class)];
    if (std::find(list.begin(), list.end(), it->second) == list.end()) list.push_back(it->second);
  }
}

void set_clickable(ClassModel& model, std::string_view names) {
  for (std::string_view piece : split_commas(names))
    if (ClassNode* c = find_class(model, split_generic(piece).id)) c->has_click = true;
  add_css_class(model, names, "clickable");
}

void set_link(ClassModel& model, std::string_view names, std::string_view url,
              std::optional<std::string_view> target) {
  // Decoding comes before sanitize_url, so the check sees the address in its final form.
  const std::string decoded_url(util::js_trim(text::decoded(url)));
  for (std::string_view piece : split_commas(names)) {
    ClassNode* c = find_class(model, class_ref_id(piece));
    if (!c) continue;
    // An empty address removes an earlier link, yet the target is still set and the class still
    // becomes "clickable".
    if (decoded_url.empty())
      c->link.reset();
    else
      c->link = text::sanitize_url(decoded_url);
    c->link_target = target ? std::string(*target) : std::string("_blank");
  }
  add_css_class(model, names, "clickable");
}

// A later tooltip replaces an earlier one. Missing classes are not created.
void set_tooltip(ClassModel& model, std::string_view names, std::string_view text) {
  for (std::string_view piece : split_commas(names))
    if (ClassNode* c = find_class(model, split_generic(piece).id)) c->tooltip = std::string(text);
}

}  // namespace orvane::diagrams::classes
