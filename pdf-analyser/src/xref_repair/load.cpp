/*
 * Turns PDF bytes into a document with at least one page, going from the plain reading to ever
 * stronger repairs. load_document first cuts off what precedes the header, then loads the input as
 * it is, then each repaired copy, and last lets the reader recover by itself. Each try runs
 * load_once, which deals with passwords, then the numeral repair, then finish_load, which rejects
 * a document without pages. The first try to pass all three wins; if none does, the error of the
 * very first try is reported.
 */
#include <fmt/format.h>

#include "base/log.h"
#include "form_bbox_repair/widen.h"
#include "lib/reader_error.h"
#include "overlong_numerals/repair.h"
#include "xref_repair/repair.h"

namespace pagesift {
namespace {

using ostrel::base::LogLevel;

void log_pagesift(LogLevel level, const std::string& message) {
  ostrel::base::log(level, "pagesift", message);
}

using LoadAttempt = std::expected<object::Document, object::ReaderError>;

// Turns the reader's result, a document or an error, into an expected. The error is read only when
// there is no document.
LoadAttempt attempt(const object::SharedBytes& bytes, std::optional<std::string_view> password,
                    bool recover) {
  object::LoadResult r = object::Document::load(bytes, password, recover);
  if (r.document) return std::move(*r.document);
  return std::unexpected(std::move(r.error));
}

// A missing password counts as an empty one. If a given password fails, the empty one is tried
// too, since a file can be encrypted and still open without a password. When both fail, the caller
// gets the error for the password it supplied.
LoadAttempt load_with_password(const object::SharedBytes& bytes, std::optional<std::string_view> password,
                               bool recover) {
  const std::string_view p = password.value_or(std::string_view());
  auto first = attempt(bytes, p, recover);
  if (first || p.empty()) return first;
  auto second = attempt(bytes, std::string_view(), recover);
  if (second) return second;
  return first;
}

// Takes ownership of the document. An error from here makes load_document go on to its repairs,
// just as a failed load does.
std::expected<LoadedDocument, PdfError> finish_load(object::Document document) {
  const auto pages = document.pages();
  if (pages.empty()) return std::unexpected(PdfError::parse("document has no readable pages"));
  // Counting the loaded objects reads every object, so only a log asks for it.
  if (ostrel::base::log_enabled()) {
    const std::uint64_t loaded = document.loaded_object_count();
    const std::uint64_t highest = document.highest_object_number();
    const std::uint64_t missing = highest > loaded ? highest - loaded : 0;
    // Warns when at least 1001 slots are missing and they are more than 1/64 of the highest
    // number. With 2000 missing, a highest number of 100000 warns (128000 is greater), while
    // 200000 does not.
    if (missing >= 1001 && missing * 64 > highest) {
      log_pagesift(
          LogLevel::Warn,
          fmt::format("loaded {} of {} xref object slots; the rest are free xref entries or object streams "
                      "skipped over the {}-byte decompression bound, and will resolve as not-found",
                      loaded, highest, object::kObjectStreamDecodeLimit));
    }
  }
  form_bbox_repair::widen_zero_area_bboxes(document);
  document.mend_objects_on_read();
  // The page list is not empty here, so the count is at least 1; a larger size is clamped, not
  // wrapped.
  const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(pages.size(), UINT32_MAX));
  return LoadedDocument{std::move(document), count};
}

}  // namespace

namespace xref_repair {

// The first attempt passes no password at all. Only if the document turns out to be encrypted, or
// the reader fails with an encryption error, is it loaded again with one. Other errors are
// returned unchanged.
std::expected<object::Document, object::ReaderError> load_once(object::SharedBytes bytes,
                                                               std::optional<std::string_view> password,
                                                               bool recover) {
  auto plain = attempt(bytes, std::nullopt, recover);
  if (plain) {
    if (!plain->is_encrypted()) return plain;
    return load_with_password(bytes, password, recover);
  }
  if (is_encryption_error(plain.error())) return load_with_password(bytes, password, recover);
  return plain;
}

}  // namespace xref_repair

std::expected<LoadedDocument, PdfError> load_document(std::string_view bytes,
                                                      std::optional<std::string_view> password) {
  return load_document(object::SharedBytes(std::make_shared<const std::string>(bytes)), password);
}

std::expected<LoadedDocument, PdfError> load_document(object::SharedBytes input,
                                                      std::optional<std::string_view> password) {
  if (const auto header = find_pdf_header(*input); header && *header > 0) {
    if (ostrel::base::log_enabled()) {
      log_pagesift(LogLevel::Debug,
                   fmt::format("dropping {} leading bytes before the %PDF- header", *header));
    }
    // From here on the first load, the candidates and the recovery all see bytes that start at the
    // header, so file offsets count from there.
    input.remove_prefix(*header);
  }
  // Bare structure type names need no patching here: the structure tree
  // reader takes a type that the object reader kept as a string or keyword.

  // The reader reads objects lazily, so damage may only show when the pages
  // are walked: a load whose pages cannot be read counts as failed too, and
  // the repairs below get their chance.
  std::optional<object::ReaderError> first_reader_error;
  // Exactly one of the two errors is set once the first try has failed: this one if the document
  // opened but had no pages, the reader's if it did not open.
  std::optional<PdfError> first_finish_error;
  if (auto first = xref_repair::load_once(input, password)) {
    auto finished =
        finish_load(overlong_numerals::repair_overlong_numerals(std::move(*first), input, password));
    if (finished) return finished;
    first_finish_error = std::move(finished.error());
  } else {
    first_reader_error = std::move(first.error());
  }

  std::vector<std::string> candidates;
  xref_repair::push_candidate(candidates, xref_repair::complete_eof_marker(*input), *input);
  xref_repair::push_candidate(candidates, xref_repair::append_startxref(*input), *input);
  xref_repair::push_candidate(candidates, xref_repair::rebuild_xref_tables(*input), *input);
  for (auto& candidate : candidates) {
    // The candidate is moved into shared ownership, so the repaired bytes are not copied again.
    object::SharedBytes owned(std::make_shared<const std::string>(std::move(candidate)));
    auto loaded = xref_repair::load_once(owned, password);
    if (loaded) {
      auto finished =
          finish_load(overlong_numerals::repair_overlong_numerals(std::move(*loaded), owned, password));
      if (finished) {
        if (ostrel::base::log_enabled()) {
          log_pagesift(LogLevel::Debug, "loaded PDF after repairing malformed container bytes");
        }
        return finished;
      }
      // The copy opened but has no readable pages, so the next candidate gets its turn.
      continue;
    }
    // The copy was readable as far as its encryption, so the password is the obstacle and further
    // repairs are not tried. Other reader errors are dropped in favour of the first one.
    if (is_encryption_error(loaded.error()))
      return std::unexpected(pdf_error_from_reader(std::move(loaded.error())));
  }
  // Last, the reader's own reconstruction of the cross-reference data, which
  // handles damage that none of the byte patterns above describes.
  if (!(first_reader_error && is_encryption_error(*first_reader_error))) {
    if (auto recovered = xref_repair::load_once(input, password, true)) {
      auto finished =
          finish_load(overlong_numerals::repair_overlong_numerals(std::move(*recovered), input, password));
      if (finished && ostrel::base::log_enabled()) {
        log_pagesift(LogLevel::Debug, "loaded PDF after the reader rebuilt its cross-reference data");
      }
      if (finished) return finished;
    } else if (is_encryption_error(recovered.error())) {
      return std::unexpected(pdf_error_from_reader(std::move(recovered.error())));
    }
  }
  // The dereference below relies on this order: without a finish error, the reader error must be
  // set.
  if (first_finish_error) return std::unexpected(std::move(*first_finish_error));
  return std::unexpected(pdf_error_from_reader(std::move(*first_reader_error)));
}

}  // namespace pagesift
