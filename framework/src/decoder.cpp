#include "framework/ostrel_framework.h"
#include "result_json.h"

namespace ostrel {

namespace {

using json = result_json::Value;
using Kind = result_json::Value::Kind;

// Thrown inside the decoder for any shape problem; always becomes malformed.
struct ShapeError {};

const json& member(const json& object, const char* key) {
  const json* value = object.find(key);
  if (value == nullptr) throw ShapeError{};
  return *value;
}

std::string string_member(const json& object, const char* key) {
  const json& v = member(object, key);
  if (v.kind != Kind::string) throw ShapeError{};
  return v.text;
}

// Moves the string out: a page is the bulk of its document.
std::string take_string_member(json& object, const char* key) {
  json* v = object.find(key);
  if (v == nullptr || v->kind != Kind::string) throw ShapeError{};
  return std::move(v->text);
}

bool bool_member(const json& object, const char* key) {
  const json& v = member(object, key);
  if (v.kind != Kind::boolean) throw ShapeError{};
  return v.boolean;
}

OstrelError failure_error(const json& object) {
  const std::string code = string_member(object, "code");
  const std::string message = string_member(object, "message");
  if (code == "encrypted") return OstrelError::encrypted();
  if (code == "needs_ocr") return OstrelError::needsOCR();
  if (code == "resource_limit") return OstrelError::resourceLimit();
  if (code == "unsupported_format") return OstrelError::unsupportedFormat();
  // An empty document, and one cut off before its text, which says so.
  constexpr std::string_view empty = "invalid document: input is empty";
  if (code == "invalid_document" && message == empty) return OstrelError::emptyDocument();
  if (code == "invalid_document" && message.starts_with(std::string(empty) + ": ")) {
    std::string reason = message.substr(empty.size() + 2);
    if (reason[0] >= 'a' && reason[0] <= 'z') reason[0] = static_cast<char>(reason[0] - 'a' + 'A');
    return OstrelError::emptyDocument().withReason(reason + ".");
  }
  if (code == "invalid_document" || code == "invalid_argument" || code == "invalid_utf8")
    return OstrelError::malformed();
  return OstrelError::conversion(message);
}

// The importer refuses old and unsupported kinds of a format with a sentence
// of its own ("unsupported input: Word 6.0/95 documents are not supported");
// that sentence is the user's reason. A PDF without text is refused the same
// way, with the detector's verdict, which means nothing to the user.
std::string unsupported_reason(std::string_view message) {
  constexpr std::string_view core = "invalid document: ";
  constexpr std::string_view prefix = "unsupported input: ";
  if (message.starts_with(core)) message.remove_prefix(core.size());
  if (!message.starts_with(prefix)) return {};
  std::string_view detail = message.substr(prefix.size());
  if (detail.starts_with("PDF has no extractable text")) return "This PDF has no text to convert.";
  while (!detail.empty() && (detail.back() == ' ' || detail.back() == '.')) detail.remove_suffix(1);
  if (detail.empty()) return {};
  std::string reason(detail);
  if (reason[0] >= 'a' && reason[0] <= 'z') reason[0] = static_cast<char>(reason[0] - 'a' + 'A');
  return reason + ".";
}

// Parses the document and answers the object on success; throws the failure's
// error, or malformed for anything that is not a result document.
template <class Decode>
auto decode_response(std::string_view data, Decode&& decode) {
  std::optional<json> document = result_json::parse(data);
  if (!document || document->kind != Kind::object) throw OstrelError::malformed();
  json& object = *document;
  std::optional<OstrelError> failure;
  try {
    if (bool_member(object, "ok")) return decode(object);
    const std::string message = string_member(object, "message");
    // An empty document says no more than the CLI's own check of it.
    const OstrelError error = failure_error(object);
    failure = error == OstrelError::emptyDocument() ? error : error.withDetail(message);
    if (failure->errorCase() == OstrelError::Case::malformed)
      failure = failure->withReason(message.starts_with("markdown is not valid UTF-8")
                                        ? "The file is not valid UTF-8 text."
                                        : unsupported_reason(message));
  } catch (const ShapeError&) {
    throw OstrelError::malformed();
  }
  throw *failure;
}

}  // namespace

OstrelConversion CoreResultDecoder::decodeConversion(std::string_view data) {
  return decode_response(data, [](const json& object) {
    OstrelConversion conversion;
    conversion.markdown = string_member(object, "markdown");
    const json& warnings = member(object, "warnings");
    if (warnings.kind != Kind::array) throw ShapeError{};
    for (const json& w : warnings.items) {
      if (w.kind != Kind::object) throw ShapeError{};
      conversion.warnings.push_back({string_member(w, "message")});
    }
    return conversion;
  });
}

OstrelPreview CoreResultDecoder::decodePreview(std::string_view data) {
  return decode_response(data, [](json& object) {
    OstrelPreview preview;
    preview.html_ = take_string_member(object, "html");
    preview.resolved_theme_slug_ = string_member(object, "resolved_theme_slug");
    preview.used_fallback_ = bool_member(object, "used_fallback");
    return preview;
  });
}

}  // namespace ostrel
