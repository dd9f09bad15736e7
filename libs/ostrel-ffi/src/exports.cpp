// The exported C functions. Nothing may unwind across them: each one answers
// every failure, an unexpected exception included, with a failure document.
#include <cstdlib>
#include <exception>
#include <new>

#include "backends.h"
#include "ostrel.h"
#include "result.h"

namespace ostrel::ffi {
namespace {

// Runs the work and turns whatever it throws into a conversion_failed document. The bad_alloc
// handler must stay ahead of the catch-all: handlers are tried in order, and only this one reports
// "out of memory".
template <class Work>
ResultBuffer guarded(Work&& work) noexcept {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return conversion_failure_json({import_folivex::ConversionErrorKind::ConversionFailed, "out of memory"});
  } catch (...) {
    return conversion_failure_json({import_folivex::ConversionErrorKind::ConversionFailed, "internal error"});
  }
}

// Data is checked before the extension, so when both are bad the data failure is the one reported.
// Both views borrow the caller's memory, which must stay valid until the call returns.
ResultBuffer convert(const std::uint8_t* data, std::intptr_t data_len, const std::uint8_t* extension,
                     std::intptr_t extension_len) {
  auto bytes = check_input_range(data, data_len);
  if (!bytes) return bytes.error();
  auto ext = check_input_text(extension, extension_len, "extension");
  if (!ext) return ext.error();
  ConvertFn convert_bytes = document_converter();
  // A null function pointer is a reportable outcome, so it is tested before the call and answered
  // with a document.
  if (convert_bytes == nullptr)
    return conversion_failure_json(
        {import_folivex::ConversionErrorKind::ConversionFailed, "the converter could not be loaded"});
  return convert_bytes(*bytes, std::string_view(*ext));
}

}  // namespace
}  // namespace ostrel::ffi

extern "C" {

ResultBuffer ostrel_convert_to_markdown(const uint8_t* data, intptr_t data_len, const uint8_t* extension,
                                        intptr_t extension_len) noexcept {
  return ostrel::ffi::guarded([&] { return ostrel::ffi::convert(data, data_len, extension, extension_len); });
}

// Pairs with the malloc in json_to_buffer. A null pointer or a length of zero or less is ignored.
void ostrel_buffer_free(uint8_t* data, intptr_t len) noexcept {
  if (data != nullptr && len > 0) std::free(data);
}

}  // extern "C"
