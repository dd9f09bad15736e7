/*
 * Opens a PDF held in memory with qpdf and answers questions about its objects, pages and streams
 * without letting a qpdf exception out of the public calls. Document::load parses the buffer,
 * takes the cross-reference table, then empties object streams and nulls objects that pass the
 * size limits; the page walk and lookups come after that and work on the bounded document. Objects
 * handed out by a Document are qpdf handles paired with the document's shared DecodeCache, which
 * Object::decode fills and Object::set clears. Failures come back as empty values, false or a null
 * Object, so a caller can't tell a broken object from a null one by its kind.
 */
#include "object/document.h"

// Only the new qpdf API (no PointerHolder).
#define POINTERHOLDER_TRANSITION 4
#include <brotli/decode.h>
// Complete before the headers that hold it in containers (clang in C++23 mode).
#include <qpdf/JSON.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFStreamFilter.hh>
#include <qpdf/QPDFSystemError.hh>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>

namespace pagesift::object {

// Content and form streams are read by the detector and again by the
// extractor: their decoded bytes are kept, under a budget, so they are
// inflated once.
struct DecodeCache {
  // 64 MiB of decoded bytes per document. Nothing is evicted when it is reached; later results are
  // just not kept.
  static constexpr std::size_t kBudget = 64u << 20;
  // Guards entries and bytes. It is held for a lookup, an insert or a clear, not while a stream is
  // being decoded.
  std::mutex mutex;
  // Keyed by object number and generation. Only complete decodes are stored, so the size of an
  // entry can be held against any later limit.
  std::map<std::pair<int, int>, std::shared_ptr<const std::string>> entries;
  std::size_t bytes = 0;
};

// Holds no link back to the Document, only the qpdf handle and a share of the cache.
struct Object::Impl {
  QPDFObjectHandle handle;
  std::shared_ptr<DecodeCache> cache;  // the document's; none for new direct objects
};

struct Document::Impl {
  // Declared before qpdf because qpdf reads this buffer in place: members are destroyed in reverse
  // order, so the reader goes first and the bytes after it.
  SharedBytes bytes;
  std::unique_ptr<QPDF> qpdf;
  std::optional<std::vector<QPDFObjectHandle>> pages;  // walked once
  // The reader hands out its table as a copy; it is taken once.
  std::optional<std::vector<XrefEntry>> xref;
  // Built by the first call of stream_candidates, with duplicates removed.
  std::optional<std::vector<std::uint64_t>> offsets;  // of the in-file entries, ascending
  // Filled once by load: objects whose text ran past the byte limit with no end in sight.
  std::vector<ObjectId> over_limit;                   // read as null
  std::vector<ObjectId> over_value_limit;             // likewise
  std::shared_ptr<DecodeCache> cache = std::make_shared<DecodeCache>();
};

// The bridge between Object and the qpdf handle inside it, for the free functions and Document
// methods here.
struct ObjectAccess {
  // Without a cache argument the Object decodes afresh each time; values made by integer and
  // integer_array are wrapped this way.
  static Object wrap(QPDFObjectHandle h, std::shared_ptr<DecodeCache> cache = nullptr) {
    return Object(std::make_shared<const Object::Impl>(Object::Impl{h, std::move(cache)}));
  }
  // An Object without an impl becomes a direct null, so callers need no check of their own.
  static QPDFObjectHandle handle(const Object& o) {
    return o.impl_ ? o.impl_->handle : QPDFObjectHandle::newNull();
  }
};

namespace {

// Thrown by the output end of a decode; caught in this file only.
struct LimitExceeded : std::runtime_error {
  LimitExceeded() : std::runtime_error("decoded data exceeds its limit") {}
};

// The last stage of every decode: keeps (or only counts) the bytes and stops
// the decode when the limit would be passed.
class LimitPipeline final : public Pipeline {
 public:
  // A null `out` makes this a pure counter: the limit still applies but no bytes are stored. There
  // is no next stage.
  LimitPipeline(std::string* out, std::size_t limit) : Pipeline("limit", nullptr), out_(out), limit_(limit) {}
  void write(unsigned char const* data, size_t len) override {
    // Compared by subtraction so that a huge len can't overflow a sum; total_ never passes limit_,
    // so the difference can't wrap. With a limit of 100 and 90 bytes taken, 10 more fit and 11
    // throw before anything is appended.
    if (len > limit_ - total_) {
      // The flag outlasts the exception, so decode_handle can tell a passed limit from a failed
      // decode whether qpdf lets the exception through or turns it into a false return.
      exceeded_ = true;
      throw LimitExceeded();
    }
    total_ += len;
    if (out_ != nullptr) out_->append(reinterpret_cast<const char*>(data), len);
  }
  void finish() override {}
  bool exceeded() const { return exceeded_; }

 private:
  std::string* out_;
  std::size_t limit_;
  std::size_t total_ = 0;
  bool exceeded_ = false;
};

// /BrotliDecode, which the reader does not know by itself.
class BrotliPipeline final : public Pipeline {
 public:
  // `next` is borrowed, not owned. If the decoder can't be created the constructor throws, and the
  // destructor then never runs on a null state.
  explicit BrotliPipeline(Pipeline* next) : Pipeline("brotli", next) {
    state_ = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (state_ == nullptr) throw std::runtime_error("brotli: out of memory");
  }
  ~BrotliPipeline() override { BrotliDecoderDestroyInstance(state_); }
  BrotliPipeline(const BrotliPipeline&) = delete;
  BrotliPipeline& operator=(const BrotliPipeline&) = delete;

  void write(unsigned char const* data, size_t len) override { run(data, len, false); }
  // The end of input is the one moment when a missing end of the compressed data can be
  // recognised, so the decoder is asked once more with `last` set before the next stage is
  // finished. A stream with no bytes at all fails here as truncated.
  void finish() override {
    run(nullptr, 0, true);
    getNext()->finish();
  }

 private:
  // Feeds one chunk to the decoder and passes its output on in pieces of at most 16384 bytes. The
  // decoder keeps its state between calls, so chunks may be cut anywhere.
  void run(const unsigned char* data, size_t len, bool last) {
    size_t avail_in = len;
    const uint8_t* next_in = data;
    unsigned char buffer[16384];
    // Each round either consumes input or produces output, so the loop ends.
    for (;;) {
      if (done_) return;  // bytes after the end of the compressed data are ignored
      size_t avail_out = sizeof buffer;
      uint8_t* next_out = buffer;
      const BrotliDecoderResult r =
          BrotliDecoderDecompressStream(state_, &avail_in, &next_in, &avail_out, &next_out, nullptr);
      const size_t produced = sizeof buffer - avail_out;
      // Output goes on before the result is looked at, because the last bytes can arrive together
      // with SUCCESS. This write may throw LimitExceeded, which ends the decompression early
      // however far the data would expand.
      if (produced > 0) getNext()->write(buffer, produced);
      if (r == BROTLI_DECODER_RESULT_ERROR) throw std::runtime_error("brotli: corrupt data");
      if (r == BROTLI_DECODER_RESULT_SUCCESS) {
        done_ = true;
        return;
      }
      if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) {
        // Running out of input is normal between two writes and an error only at the end.
        if (last) throw std::runtime_error("brotli: truncated data");
        return;
      }
      // NEEDS_MORE_OUTPUT: go round again.
    }
  }

  BrotliDecoderState* state_ = nullptr;
  bool done_ = false;
};

class BrotliFilter final : public QPDFStreamFilter {
 public:
  // Only a stream without decode parameters is accepted; false tells qpdf that this filter can't
  // handle the stream.
  bool setDecodeParms(QPDFObjectHandle parms) override { return parms.isNull(); }
  Pipeline* getDecodePipeline(Pipeline* next) override {
    // qpdf gets a raw pointer, so the filter object keeps the pipeline alive for as long as it
    // lives itself.
    pipeline_ = std::make_unique<BrotliPipeline>(next);
    return pipeline_.get();
  }

 private:
  std::unique_ptr<BrotliPipeline> pipeline_;
};

// qpdf's filter registry is shared by the whole process, so the registration is done once even
// when documents load on several threads. The factory makes a new filter for each use because a
// filter owns the pipeline of one decode.
void register_filters() {
  static std::once_flag once;
  std::call_once(once, [] {
    QPDF::registerStreamFilter("/BrotliDecode", [] { return std::make_shared<BrotliFilter>(); });
  });
}

// One logger for all documents, created on first use, that drops information, warnings and errors;
// problems reach the caller through exceptions and return values instead.
std::shared_ptr<QPDFLogger> silent_logger() {
  static const std::shared_ptr<QPDFLogger> logger = [] {
    auto l = QPDFLogger::create();
    l->setInfo(l->discard());
    l->setWarn(l->discard());
    l->setError(l->discard());
    return l;
  }();
  return logger;
}

// qpdf's error codes don't single out encryption trouble, so reader_error_from looks for it in the
// message, ignoring case.
bool mentions_encryption(std::string_view text) {
  std::string lower(text);
  // The unsigned char parameter keeps bytes above 127 from reaching tolower as negative numbers,
  // which would be undefined.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("encrypt") != std::string::npos || lower.find("security handler") != std::string::npos;
}

// Splits qpdf's codes further by their message: a damaged-file error that speaks of "Encrypt"
// becomes Decryption, any other one Structure.
ReaderError reader_error_from(const QPDFExc& e) {
  const std::string& detail = e.getMessageDetail();
  switch (e.getErrorCode()) {
    case qpdf_e_password:
      return {ReaderErrorKind::WrongPassword, detail};
    case qpdf_e_unsupported:
      if (mentions_encryption(detail)) return {ReaderErrorKind::UnsupportedSecurity, detail};
      return {ReaderErrorKind::Unimplemented, detail};
    case qpdf_e_damaged_pdf:
    case qpdf_e_linearization:
      if (mentions_encryption(detail)) return {ReaderErrorKind::Decryption, detail};
      return {ReaderErrorKind::Structure, detail};
    case qpdf_e_system:
      return {ReaderErrorKind::Io, detail};
    default:
      // Some errors carry no detail; the full what() text then stands in, so the message isn't
      // blank.
      return {ReaderErrorKind::Other, detail.empty() ? std::string(e.what()) : detail};
  }
}

// Fits qpdf's signed numbers into ObjectId: a number of zero or less becomes 0 and the generation
// is clamped to 16 bits. A direct object, which qpdf reports as 0 0, therefore gets number 0.
ObjectId id_of(QPDFObjGen og) {
  const int n = og.getObj();
  const int g = og.getGen();
  return ObjectId{n > 0 ? static_cast<std::uint32_t>(n) : 0u,
                  static_cast<std::uint16_t>(std::clamp(g, 0, 65535))};
}

// Runs a stream through its filters into a LimitPipeline. None means failure, and `exceeded` says
// whether the limit was the cause. With `keep` false a success returns an empty string: the decode
// is only measured.
std::optional<std::string> decode_handle(QPDFObjectHandle h, std::size_t limit, bool keep, bool& exceeded) {
  std::string out;
  LimitPipeline sink(keep ? &out : nullptr, limit);
  exceeded = false;
  try {
    if (!h.isStream()) return std::nullopt;
    bool attempted = false;
    // The generalized level undoes general-purpose filters such as Flate but leaves image
    // compression alone. `attempted` reports whether filtering took place.
    const bool ok = h.pipeStreamData(&sink, &attempted, 0, qpdf_dl_generalized, true, false);
    // Tested before `ok`, since a decode stopped by the limit may also be reported as a plain
    // failure.
    if (sink.exceeded()) {
      exceeded = true;
      return std::nullopt;
    }
    if (!ok) return std::nullopt;
    // Unfiltered bytes are the right answer only when the stream has no filter or an empty filter
    // array; otherwise they are still encoded.
    if (!attempted) {
      // Filters above the generalized level (images) were not applied.
      QPDFObjectHandle filter = h.getDict().getKey("/Filter");
      if (!filter.isNull() && !(filter.isArray() && filter.getArrayNItems() == 0)) return std::nullopt;
    }
  } catch (...) {
    exceeded = sink.exceeded();
    return std::nullopt;
  }
  return out;
}

// qpdf's table is a map ordered by object number and generation, and the order is kept here. The
// binary searches in xref_entry and reread_flattened, and highest_object_number, depend on it.
std::vector<XrefEntry> read_xref(QPDF& q) {
  std::vector<XrefEntry> out;
  const auto table = q.getXRefTable();
  out.reserve(table.size());
  for (const auto& [og, entry] : table) {
    XrefEntry e;
    e.id = id_of(og);
    switch (entry.getType()) {
      case 1:
        e.kind = XrefKind::InFile;
        // A negative offset would turn into a huge unsigned one, so it becomes 0.
        e.offset = entry.getOffset() > 0 ? static_cast<std::uint64_t>(entry.getOffset()) : 0;
        break;
      case 2:
        e.kind = XrefKind::Compressed;
        e.container = static_cast<std::uint32_t>(std::max(entry.getObjStreamNumber(), 0));
        e.index = static_cast<std::uint32_t>(std::max(entry.getObjStreamIndex(), 0));
        break;
      default:
        e.kind = XrefKind::Free;
    }
    out.push_back(e);
  }
  return out;
}

// The reader decodes object streams whole when it first resolves an object in
// one; a stream over the bound is emptied first so that its objects resolve
// as not found instead.
void bound_object_streams(QPDF& q, const std::vector<XrefEntry>& xref) {
  // A set, because many objects share one container and each container should be measured once.
  std::set<int> containers;
  for (const XrefEntry& e : xref) {
    if (e.kind == XrefKind::Compressed &&
        e.container <= static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
      containers.insert(static_cast<int>(e.container));
  }
  for (int n : containers) {
    try {
      // Object streams have generation 0 by the PDF format, so the number alone names them.
      QPDFObjectHandle s = q.getObjectByID(n, 0);
      bool exceeded = false;
      (void)decode_handle(s, kObjectStreamDecodeLimit, false, exceeded);
      if (exceeded) {
        // Null filter and parameters go with the empty data, so that it isn't run through the old
        // filters.
        s.replaceStreamData(std::string(), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
      }
    } catch (...) {
      // An unreadable container stays as it is; its objects fail on their own.
    }
  }
}

struct BoundObjects {
  std::vector<ObjectId> over_bytes;
  std::vector<ObjectId> over_values;
};

// The values of an object's text before its "endobj" or "stream" (numbers,
// names, strings, keywords, and each array and dictionary), counted until
// they pass `limit`.
std::size_t count_values(std::string_view text, std::size_t limit) {
  const auto space = [](char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
  };
  const auto delimiter = [](char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
  };
  std::size_t n = 0;
  std::size_t i = 0;
  const std::size_t size = text.size();
  // Counting stops as soon as the limit is passed, so the result is at most limit + 1, enough for
  // the caller's comparison. The text "<< /A [1 2] >> endobj" gives 5: the dictionary, the name,
  // the array and two numbers.
  while (i < size && n <= limit) {
    const char c = text[i];
    if (space(c)) {
      ++i;
    } else if (c == '%') {
      while (i < size && text[i] != '\n' && text[i] != '\r') ++i;
    } else if (c == '[') {
      // Arrays and dictionaries count at their opening; the closing brackets fall to the last
      // branch and add nothing.
      ++n;
      ++i;
    } else if (c == '<' && i + 1 < size && text[i + 1] == '<') {
      ++n;
      i += 2;
    } else if (c == '<') {
      // A hex string without its ">" takes up the rest of the text and still counts as one value.
      const std::size_t close = text.find('>', i + 1);
      i = close == std::string_view::npos ? size : close + 1;
      ++n;
    } else if (c == '(') {
      // Parentheses nest inside a string, so "(a(b)c)" is one value that ends at the outer ")".
      int depth = 0;
      for (; i < size; ++i) {
        // The character after a backslash is skipped, so an escaped parenthesis doesn't change the
        // depth.
        if (text[i] == '\\') {
          ++i;
        } else if (text[i] == '(') {
          ++depth;
        } else if (text[i] == ')' && --depth == 0) {
          ++i;
          break;
        }
      }
      ++n;
    } else if (c == '/') {
      ++i;
      while (i < size && !space(text[i]) && !delimiter(text[i])) ++i;
      ++n;
    } else {
      const std::size_t start = i;
      while (i < size && !space(text[i]) && !delimiter(text[i])) ++i;
      if (i == start) {
        ++i;  // a closing bracket, or one out of place
        continue;
      }
      const std::string_view token = text.substr(start, i - start);
      // Strings, names and comments were consumed above, so "(endobj)" or "/stream" doesn't end
      // the count.
      if (token == "endobj" || token == "stream") break;
      ++n;
    }
  }
  return n;
}

// The reader parses an object whole when it first resolves it, and its
// parse takes many times the object's text in memory (some 200 bytes a
// value): an object stored in the file whose text passes the byte limit
// before its "endobj" (or its "stream", for a stream's dictionary), or that
// holds more values than the value limit, is set to null first, so it is
// never parsed. The objects so set, in object order.
BoundObjects bound_objects(QPDF& q, const std::vector<XrefEntry>& xref, std::string_view file) {
  std::vector<std::uint64_t> offsets;
  for (const XrefEntry& e : xref) {
    if (e.kind == XrefKind::InFile) offsets.push_back(e.offset);
  }
  // Sorted so that the start of the next object can be found by binary search; the table itself is
  // ordered by object number, not by position in the file.
  std::sort(offsets.begin(), offsets.end());
  BoundObjects out;
  for (const XrefEntry& e : xref) {
    if (e.kind != XrefKind::InFile || e.offset >= file.size()) continue;
    const auto next = std::upper_bound(offsets.begin(), offsets.end(), e.offset);
    // The text is taken to run to the next larger offset. With offsets 100 and 900 in a file of
    // 5000 bytes, the first object gets 800 bytes and the second 4100. Entries with the same
    // offset get the same span.
    const std::uint64_t end = next != offsets.end() && *next < file.size() ? *next : file.size();
    // Every value takes at least two bytes of text with its separator.
    if (end - e.offset <= 2 * kObjectValueLimit) continue;
    const std::string_view text =
        file.substr(e.offset, std::min<std::uint64_t>(end - e.offset, kObjectTextLimit));
    std::vector<ObjectId>* list = nullptr;
    // The span may be long just because a stream's data follows, so length alone doesn't condemn
    // an object: neither end word may occur within the first kObjectTextLimit bytes. A small
    // dictionary before a large stream passes this test and goes on to the value count.
    if (end - e.offset > kObjectTextLimit && text.find("endobj") == std::string_view::npos &&
        text.find("stream") == std::string_view::npos) {
      list = &out.over_bytes;
    } else if (count_values(text, kObjectValueLimit) > kObjectValueLimit) {
      list = &out.over_values;
    } else {
      continue;
    }
    // qpdf takes object numbers as int, and number 0 is never a usable object.
    if (e.id.number == 0 || e.id.number > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
      continue;
    try {
      q.replaceObject(static_cast<int>(e.id.number), static_cast<int>(e.id.generation),
                      QPDFObjectHandle::newNull());
      // Listed only after the replacement succeeded, so the lists name just the objects that now
      // read as null.
      list->push_back(e.id);
    } catch (...) {
      // Left to the reader, which fails on it alone.
    }
  }
  return out;
}

}  // namespace

// ---- Object ----

Object::Object() = default;
Object::~Object() = default;
// A copy shares the impl, so both refer to the same PDF object and a change made through one shows
// in the other.
Object::Object(const Object&) = default;
Object& Object::operator=(const Object&) = default;
Object::Object(Object&&) noexcept = default;
Object& Object::operator=(Object&&) noexcept = default;

// Asking for the type makes qpdf resolve an indirect object, which can fail; a failure reads as
// Null. The other accessors call this first and so rarely meet an unresolved object.
ObjectKind Object::kind() const noexcept {
  if (!impl_) return ObjectKind::Null;
  try {
    // The impl is shared as const. Copying the handle gives one that can be used freely and still
    // refers to the same object; the object itself is not copied.
    QPDFObjectHandle h = impl_->handle;
    switch (h.getTypeCode()) {
      case ::ot_null:
      case ::ot_uninitialized:
        return ObjectKind::Null;
      case ::ot_boolean:
        return ObjectKind::Boolean;
      case ::ot_integer:
        return ObjectKind::Integer;
      case ::ot_real:
        return ObjectKind::Real;
      case ::ot_string:
        return ObjectKind::String;
      case ::ot_name:
        return ObjectKind::Name;
      case ::ot_array:
        return ObjectKind::Array;
      case ::ot_dictionary:
        return ObjectKind::Dictionary;
      case ::ot_stream:
        return ObjectKind::Stream;
      default:
        return ObjectKind::Other;
    }
  } catch (...) {
    return ObjectKind::Null;
  }
}

// None for a direct object, which has no number of its own.
std::optional<ObjectId> Object::reference() const noexcept {
  if (!impl_) return std::nullopt;
  try {
    if (!impl_->handle.isIndirect()) return std::nullopt;
    return id_of(impl_->handle.getObjGen());
  } catch (...) {
    return std::nullopt;
  }
}

// 0 stands for a failure as well as for the value zero, so callers that care must check kind
// first. A real is not converted.
std::int64_t Object::integer_value() const noexcept {
  try {
    if (kind() != ObjectKind::Integer) return 0;
    QPDFObjectHandle h = impl_->handle;
    return h.getIntValue();
  } catch (...) {
    return 0;
  }
}

std::optional<double> Object::number_value() const noexcept {
  try {
    const ObjectKind k = kind();
    QPDFObjectHandle h = ObjectAccess::handle(*this);
    if (k == ObjectKind::Integer) return static_cast<double>(h.getIntValue());
    if (k == ObjectKind::Real) {
      const std::string text = h.getRealValue();
      char* end = nullptr;
      const double v = std::strtod(text.c_str(), &end);
      // Text without any digits, such as ".", leaves `end` at the start and is refused, as is a
      // number too large for a double.
      if (end == text.c_str() || !std::isfinite(v)) return std::nullopt;
      return v;
    }
  } catch (...) {
  }
  return std::nullopt;
}

std::string Object::name() const noexcept {
  try {
    if (kind() != ObjectKind::Name) return {};
    QPDFObjectHandle h = impl_->handle;
    // qpdf keeps the leading slash, so this gives "/Page"; keys passed to get, has and set take
    // the same form.
    return h.getName();
  } catch (...) {
    return {};
  }
}

// The raw bytes of the string, with no conversion from its text encoding.
std::string Object::string_bytes() const noexcept {
  try {
    if (kind() != ObjectKind::String) return {};
    QPDFObjectHandle h = impl_->handle;
    return h.getStringValue();
  } catch (...) {
    return {};
  }
}

std::size_t Object::array_size() const noexcept {
  try {
    if (kind() != ObjectKind::Array) return 0;
    QPDFObjectHandle h = impl_->handle;
    const int n = h.getArrayNItems();
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  } catch (...) {
    return 0;
  }
}

Object Object::array_item(std::size_t index) const noexcept {
  try {
    if (index >= array_size()) return {};
    QPDFObjectHandle h = impl_->handle;
    // The item inherits the cache, so streams reached through arrays are cached like those reached
    // from the document.
    return ObjectAccess::wrap(h.getArrayItem(static_cast<int>(index)), impl_->cache);
  } catch (...) {
    return {};
  }
}

// Works on a dictionary or on the dictionary of a stream. A missing key gives an empty Object,
// whose kind is Null, so lookups can be chained without checks between them.
Object Object::get(std::string_view key) const noexcept {
  try {
    const ObjectKind k = kind();
    if (k != ObjectKind::Dictionary && k != ObjectKind::Stream) return {};
    QPDFObjectHandle h = impl_->handle;
    QPDFObjectHandle dict = k == ObjectKind::Stream ? h.getDict() : h;
    const std::string name(key);
    if (!dict.hasKey(name)) return {};
    return ObjectAccess::wrap(dict.getKey(name), impl_->cache);
  } catch (...) {
    return {};
  }
}

bool Object::has(std::string_view key) const noexcept {
  try {
    const ObjectKind k = kind();
    if (k != ObjectKind::Dictionary && k != ObjectKind::Stream) return false;
    QPDFObjectHandle h = impl_->handle;
    QPDFObjectHandle dict = k == ObjectKind::Stream ? h.getDict() : h;
    return dict.hasKey(std::string(key));
  } catch (...) {
    return false;
  }
}

std::vector<std::string> Object::keys() const noexcept {
  std::vector<std::string> out;
  try {
    const ObjectKind k = kind();
    if (k != ObjectKind::Dictionary && k != ObjectKind::Stream) return out;
    QPDFObjectHandle h = impl_->handle;
    QPDFObjectHandle dict = k == ObjectKind::Stream ? h.getDict() : h;
    for (const auto& key : dict.getKeys()) out.push_back(key);
  } catch (...) {
    // A failure halfway gives no keys rather than some of them.
    out.clear();
  }
  return out;
}

// Changes the shared object in place. A direct null, which an empty Object becomes, makes qpdf
// remove the key.
bool Object::set(std::string_view key, const Object& value) noexcept {
  try {
    const ObjectKind k = kind();
    if (k != ObjectKind::Dictionary && k != ObjectKind::Stream) return false;
    QPDFObjectHandle h = impl_->handle;
    QPDFObjectHandle dict = k == ObjectKind::Stream ? h.getDict() : h;
    dict.replaceKey(std::string(key), ObjectAccess::handle(value));
    if (impl_->cache) {
      // A changed dictionary may change what a stream decodes to.
      const std::lock_guard lock(impl_->cache->mutex);
      // All entries go, not one: this dictionary may be nested in a stream's dictionary, and
      // nothing here says which stream that is.
      impl_->cache->entries.clear();
      impl_->cache->bytes = 0;
    }
    return true;
  } catch (...) {
    return false;
  }
}

namespace {

// Page content and forms: what more than one pass reads.
bool worth_keeping(QPDFObjectHandle h) {
  // Direct objects have no number to serve as a cache key; they would all meet under 0 0.
  if (!h.isIndirect() || !h.isStream()) return false;
  QPDFObjectHandle dict = h.getDict();
  // These keys mark embedded font programs.
  if (dict.hasKey("/Length1") || dict.hasKey("/Length2") || dict.hasKey("/Length3")) return false;
  if (dict.hasKey("/Type") && !dict.getKey("/Type").isNameAndEquals("/XObject")) return false;
  // A page's content stream normally has neither /Type nor /Subtype and passes; an image has
  // /Subtype /Image and is turned away, and an object stream already failed on its /Type.
  return !dict.hasKey("/Subtype") || dict.getKey("/Subtype").isNameAndEquals("/Form");
}

}  // namespace

// Looks in the cache, decodes outside the lock when nothing is found, then stores the result if it
// fits. A failed or cut-off decode is never stored.
Decoded Object::decode(std::size_t limit) const noexcept {
  try {
    const QPDFObjectHandle h = ObjectAccess::handle(*this);
    DecodeCache* cache = impl_ ? impl_->cache.get() : nullptr;
    std::pair<int, int> key{0, 0};
    if (cache != nullptr && worth_keeping(h)) {
      const QPDFObjGen og = h.getObjGen();
      key = {og.getObj(), og.getGen()};
      const std::lock_guard lock(cache->mutex);
      if (const auto it = cache->entries.find(key); it != cache->entries.end()) {
        // A complete decode: a smaller limit would have been passed by it.
        if (it->second->size() > limit) return Decoded{std::nullopt, DecodeFailure::LimitExceeded};
        // The caller gets its own copy, so a later clear of the cache doesn't touch it.
        return Decoded{*it->second, DecodeFailure::None};
      }
    } else {
      // From here on a null cache means "don't store", which covers both an Object without a cache
      // and a stream not worth keeping.
      cache = nullptr;
    }
    bool exceeded = false;
    auto out = decode_handle(h, limit, true, exceeded);
    if (exceeded) return Decoded{std::nullopt, DecodeFailure::LimitExceeded};
    if (!out) return Decoded{std::nullopt, DecodeFailure::Failed};
    if (cache != nullptr) {
      const std::lock_guard lock(cache->mutex);
      // bytes stays within kBudget, so the subtraction can't wrap. With 60 MiB in use a result of
      // 4 MiB is kept and one of 5 MiB is returned without being kept.
      if (out->size() <= DecodeCache::kBudget - cache->bytes) {
        cache->bytes += out->size();
        cache->entries.emplace(key, std::make_shared<const std::string>(*out));
      }
    }
    return Decoded{std::move(out), DecodeFailure::None};
  } catch (...) {
    return Decoded{std::nullopt, DecodeFailure::Failed};
  }
}

Object Object::integer(std::int64_t value) noexcept {
  try {
    return ObjectAccess::wrap(QPDFObjectHandle::newInteger(value));
  } catch (...) {
    return {};
  }
}

// All or nothing: if one item can't be made the result is an empty Object, not a shorter array.
Object Object::integer_array(const std::vector<std::int64_t>& values) noexcept {
  try {
    std::vector<QPDFObjectHandle> items;
    items.reserve(values.size());
    for (std::int64_t v : values) items.push_back(QPDFObjectHandle::newInteger(v));
    return ObjectAccess::wrap(QPDFObjectHandle::newArray(items));
  } catch (...) {
    return {};
  }
}

// ---- Document ----

Document::Document(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying the unique_ptr needs the complete Impl.
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

// The order matters: filters and settings come before the parse, the table after it, and the
// bounds last, as they work from the table. On failure the half-built impl is dropped and only the
// error is returned.
LoadResult Document::load(SharedBytes bytes, std::optional<std::string_view> password,
                          bool recover) noexcept {
  const auto fail = [](ReaderErrorKind kind, std::string message) {
    return LoadResult{std::nullopt, ReaderError{kind, std::move(message)}};
  };
  try {
    register_filters();
    auto impl = std::make_unique<Impl>();
    impl->bytes = std::move(bytes);
    impl->qpdf = std::make_unique<QPDF>();
    QPDF& q = *impl->qpdf;
    q.setLogger(silent_logger());
    q.setSuppressWarnings(true);
    // Must be set before processMemoryFile, since it decides whether a damaged cross-reference
    // table is rebuilt during the parse.
    q.setAttemptRecovery(recover);
    const std::string pw = password ? std::string(*password) : std::string();
    // The reader reads the buffer in place, without a copy of its own.
    const std::string_view file = *impl->bytes;
    // An empty view may have a null data pointer, so an empty literal takes its place. No password
    // is passed as null, which is kept apart from an empty one.
    q.processMemoryFile("input.pdf", file.empty() ? "" : file.data(), file.size(),
                        password ? pw.c_str() : nullptr);
    impl->xref = read_xref(q);
    bound_object_streams(q, *impl->xref);
    BoundObjects bound = bound_objects(q, *impl->xref, file);
    impl->over_limit = std::move(bound.over_bytes);
    impl->over_value_limit = std::move(bound.over_values);
    return LoadResult{Document(std::move(impl)), ReaderError{}};
  } catch (const QPDFSystemError& e) {
    return fail(ReaderErrorKind::Io, e.what());
  } catch (const QPDFExc& e) {
    return LoadResult{std::nullopt, reader_error_from(e)};
  } catch (const std::bad_alloc&) {
    return fail(ReaderErrorKind::Other, "out of memory");
  } catch (const std::exception& e) {
    // Comes after the qpdf types, which also derive from std::exception and would otherwise lose
    // their own error kinds.
    return fail(ReaderErrorKind::Other, e.what());
  } catch (...) {
    return fail(ReaderErrorKind::Other, "unknown reader failure");
  }
}

bool Document::is_encrypted() const noexcept {
  try {
    return impl_->qpdf->isEncrypted();
  } catch (...) {
    return false;
  }
}

// Turns recovery on for reads after load, whatever `recover` was given to load; the parse of the
// file structure is already over by then.
void Document::mend_objects_on_read() noexcept {
  try {
    impl_->qpdf->setAttemptRecovery(true);
  } catch (...) {
  }
}

namespace {

// Deeper values are written as null when an object is read again below.
constexpr int kNestingLimit = 256;
// 16 MiB. An object whose "endobj" lies further on is not read again.
constexpr std::size_t kRereadTextLimit = 16'777'216;

// The text of the object at `offset` after its "N G obj" header, up to its
// "endobj", with every value nested deeper than kNestingLimit written as null.
// None for a stream, a missing header or end, or an object nested no deeper.
std::optional<std::string> flattened_object_text(std::string_view file, std::uint64_t offset) {
  if (offset >= file.size()) return std::nullopt;
  std::string_view text = file.substr(offset, kRereadTextLimit);
  // The header is looked for in the first 64 bytes only. In "12 0 obj<<" it is found at 5, so
  // copying starts at 8, on the dictionary.
  const std::size_t header = text.substr(0, 64).find("obj");
  if (header == std::string_view::npos) return std::nullopt;
  std::string out;
  int depth = 0;
  int skipping = 0;  // depth of the value being dropped, 0 when copying
  bool flattened = false;
  std::size_t i = header + 3;
  const auto emit = [&](std::string_view piece) {
    if (skipping == 0) out += piece;
  };
  while (i < text.size()) {
    const char c = text[i];
    if (c == '%') {
      const std::size_t eol = text.find_first_of("\r\n", i);
      // Stops on the line end, not after it: the line end is copied next and still separates the
      // tokens on either side of the dropped comment.
      i = eol == std::string_view::npos ? text.size() : eol;
    } else if (c == '(') {
      const std::size_t start = i;
      int parens = 0;
      for (; i < text.size(); ++i) {
        if (text[i] == '\\') {
          ++i;
        } else if (text[i] == '(') {
          ++parens;
        } else if (text[i] == ')' && --parens == 0) {
          ++i;
          break;
        }
      }
      // Strings are copied whole, so brackets inside them don't change the depth.
      emit(text.substr(start, i - start));
    } else if (c == '<' && i + 1 < text.size() && text[i + 1] != '<') {
      const std::size_t close = text.find('>', i);
      const std::size_t end = close == std::string_view::npos ? text.size() : close + 1;
      emit(text.substr(i, end - i));
      i = end;
    } else if (c == '[' || (c == '<' && i + 1 < text.size())) {
      const std::size_t len = c == '[' ? 1 : 2;
      ++depth;
      // Opening number 257 starts a dropped value: " null " is written once, then emit stays
      // silent, for this bracket too, until the matching close.
      if (skipping == 0 && depth > kNestingLimit) {
        skipping = depth;
        flattened = true;
        out += " null ";
      }
      emit(text.substr(i, len));
      i += len;
    } else if (c == ']' || (c == '>' && i + 1 < text.size() && text[i + 1] == '>')) {
      const std::size_t len = c == ']' ? 1 : 2;
      // Emitted before skipping is reset, so the closing bracket of a dropped value is dropped
      // with it.
      emit(text.substr(i, len));
      if (skipping == depth) skipping = 0;
      // A stray closing bracket can't push the depth below 0, which would hide the "endobj" test.
      depth = std::max(depth - 1, 0);
      i += len;
    } else if (depth == 0 && text.compare(i, 6, "endobj") == 0) {
      // Nothing was too deep, so the text would read just as it did before and a second parse
      // gains nothing.
      if (!flattened) return std::nullopt;
      return out;
    } else if (depth == 0 && text.compare(i, 6, "stream") == 0) {
      // A stream's data can't be carried in the text given to the parser.
      return std::nullopt;
    } else {
      emit(text.substr(i, 1));
      ++i;
    }
  }
  return std::nullopt;
}

// An object the reader refused, read again with its too-deep values as null:
// a page with a broken key that nothing uses keeps its other keys.
QPDFObjectHandle reread_flattened(Document::Impl& d, QPDFObjectHandle node) {
  // Each early return gives the node back unchanged, so the caller treats it as it would have
  // without this step. A direct node has no entry and no offset to read from.
  if (!node.isIndirect() || !d.xref) return node;
  const ObjectId id = id_of(node.getObjGen());
  const auto it = std::lower_bound(d.xref->begin(), d.xref->end(), id,
                                   [](const XrefEntry& e, const ObjectId& key) { return e.id < key; });
  if (it == d.xref->end() || it->id != id || it->kind != XrefKind::InFile) return node;
  const auto text = flattened_object_text(*d.bytes, it->offset);
  if (!text) return node;
  // Parsed with the document as context, so that references such as "5 0 R" inside the text
  // resolve in it.
  QPDFObjectHandle parsed = QPDFObjectHandle::parse(d.qpdf.get(), *text, "object read again");
  d.qpdf->replaceObject(node.getObjGen(), parsed);
  // Fetched again because `parsed` is a direct object; the page must keep its number for pages()
  // to report.
  return d.qpdf->getObject(node.getObjGen());
}

// The page tree's leaves in order. The reader's own enumeration recurses as
// deep as the tree nests, so the walk is done here with an explicit stack; a
// node met twice (a cycle, or a shared kid) is not walked again.
std::vector<QPDFObjectHandle> walk_pages(Document::Impl& d) {
  QPDF& q = *d.qpdf;
  std::vector<QPDFObjectHandle> out;
  std::set<QPDFObjGen> seen;
  std::vector<QPDFObjectHandle> stack;
  stack.push_back(q.getRoot().getKey("/Pages"));
  while (!stack.empty()) {
    QPDFObjectHandle node = stack.back();
    stack.pop_back();
    try {
      bool unreadable = false;
      try {
        unreadable = node.isNull();
      } catch (...) {
        // An object that throws when first touched is treated like one that reads as null: both
        // get a second reading.
        unreadable = true;
      }
      if (unreadable) node = reread_flattened(d, node);
      if (!node.isDictionary()) continue;
      // Only indirect nodes can be recognised again. A page listed twice in the tree therefore
      // appears once in the result.
      if (node.isIndirect() && !seen.insert(node.getObjGen()).second) continue;
      QPDFObjectHandle kids = node.getKey("/Kids");
      // A /Kids array is enough to make a node internal, even when /Type is missing or wrong. A
      // dictionary with neither sign counts as a page.
      const bool internal = node.getKey("/Type").isNameAndEquals("/Pages") || kids.isArray();
      if (!internal) {
        out.push_back(node);
        continue;
      }
      if (!kids.isArray()) continue;
      // Pushed from last to first so the first kid is popped first: for kids A B C the stack
      // yields A, then all that A holds, then B.
      for (int i = kids.getArrayNItems(); i-- > 0;) stack.push_back(kids.getArrayItem(i));
    } catch (...) {
      // An unreadable node is passed over.
    }
  }
  return out;
}

}  // namespace

// In page order, so entry 0 is page 1. A page that is a direct object is listed with number 0 to
// keep the positions in step with page().
std::vector<ObjectId> Document::pages() const noexcept {
  std::vector<ObjectId> out;
  try {
    if (!impl_->pages) impl_->pages = walk_pages(*impl_);
    for (const QPDFObjectHandle& p : *impl_->pages) out.push_back(id_of(p.getObjGen()));
  } catch (...) {
    out.clear();
  }
  return out;
}

// Page numbers start at 1; 0 or a number past the end gives an empty Object.
Object Document::page(std::uint32_t page_number) const noexcept {
  try {
    if (!impl_->pages) impl_->pages = walk_pages(*impl_);
    const auto& all = *impl_->pages;
    if (page_number == 0 || page_number > all.size()) return {};
    return ObjectAccess::wrap(all[page_number - 1], impl_->cache);
  } catch (...) {
    return {};
  }
}

Object Document::catalog() const noexcept {
  try {
    return ObjectAccess::wrap(impl_->qpdf->getRoot(), impl_->cache);
  } catch (...) {
    return {};
  }
}

Object Document::trailer() const noexcept {
  try {
    return ObjectAccess::wrap(impl_->qpdf->getTrailer(), impl_->cache);
  } catch (...) {
    return {};
  }
}

// Number 0 and numbers above the int range are refused before the cast, which could turn them into
// other values.
Object Document::object(ObjectId id) const noexcept {
  try {
    if (id.number == 0 || id.number > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) return {};
    return ObjectAccess::wrap(impl_->qpdf->getObjectByID(static_cast<int>(id.number), id.generation),
                              impl_->cache);
  } catch (...) {
    return {};
  }
}

// Counts the entries of the table without resolving an object, unlike loaded_object_count.
std::size_t Document::object_count() const noexcept { return xref_entries().size(); }

std::uint32_t Document::highest_object_number() const noexcept {
  const auto& table = xref_entries();
  // The table ascends by object number, so the last entry holds the highest.
  return table.empty() ? 0 : table.back().id.number;
}

std::vector<std::pair<ObjectId, Object>> Document::all_objects() const noexcept {
  std::vector<std::pair<ObjectId, Object>> out;
  try {
    for (const QPDFObjectHandle& h : impl_->qpdf->getAllObjects()) {
      out.emplace_back(id_of(h.getObjGen()), ObjectAccess::wrap(h, impl_->cache));
    }
  } catch (...) {
    out.clear();
  }
  return out;
}

// Goes through all_objects, so it is far costlier than object_count. Objects that load set to null
// are not counted.
std::size_t Document::loaded_object_count() const noexcept {
  std::size_t n = 0;
  for (const auto& [id, obj] : all_objects()) n += obj.is_null() ? 0 : 1;
  return n;
}

const std::vector<XrefEntry>& Document::xref_entries() const noexcept {
  // Static, so that the reference returned after a failure has something lasting to refer to.
  static const std::vector<XrefEntry> kNone;
  try {
    if (!impl_->xref) impl_->xref = read_xref(*impl_->qpdf);
    return *impl_->xref;
  } catch (...) {
    return kNone;
  }
}

std::optional<XrefEntry> Document::xref_entry(ObjectId id) const noexcept {
  const auto& table = xref_entries();
  const auto it = std::lower_bound(table.begin(), table.end(), id,
                                   [](const XrefEntry& e, const ObjectId& key) { return e.id < key; });
  if (it == table.end() || it->id != id) return std::nullopt;
  return *it;
}

// Searches the raw file text for the key instead of parsing objects, so the result is only a list
// of candidates: "/Font" also matches "/FontFile", or bytes inside a string or stream data.
// Objects kept in object streams are not searched.
std::vector<ObjectId> Document::stream_candidates(std::string_view key) const noexcept {
  std::vector<ObjectId> out;
  try {
    const std::string_view file = *impl_->bytes;
    if (!impl_->offsets) {
      std::vector<std::uint64_t> offsets;
      for (const XrefEntry& e : xref_entries()) {
        if (e.kind == XrefKind::InFile) offsets.push_back(e.offset);
      }
      std::sort(offsets.begin(), offsets.end());
      // Equal offsets add nothing, as the search below looks for the next strictly larger one.
      offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
      impl_->offsets = std::move(offsets);
    }
    const auto& offsets = *impl_->offsets;
    for (const XrefEntry& e : xref_entries()) {
      if (e.kind != XrefKind::InFile || e.offset >= file.size()) continue;
      // The object's text runs to the next object of the table (or the end).
      const auto next = std::upper_bound(offsets.begin(), offsets.end(), e.offset);
      const std::uint64_t end = next != offsets.end() && *next < file.size() ? *next : file.size();
      if (file.substr(e.offset, end - e.offset).find(key) != std::string_view::npos) out.push_back(e.id);
    }
  } catch (...) {
    out.clear();
  }
  return out;
}

// References into the document's own lists, good for as long as the document lives.
const std::vector<ObjectId>& Document::objects_over_limit() const noexcept { return impl_->over_limit; }
const std::vector<ObjectId>& Document::objects_over_value_limit() const noexcept {
  return impl_->over_value_limit;
}

// Puts the value written in `text` in place of object `id`. The parse comes first, so text that
// can't be parsed leaves the old object as it was.
bool Document::replace_object(ObjectId id, const std::string& text) noexcept {
  try {
    if (id.number == 0 || id.number > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
      return false;
    QPDFObjectHandle parsed = QPDFObjectHandle::parse(impl_->qpdf.get(), text, "repaired object");
    impl_->qpdf->replaceObject(static_cast<int>(id.number), id.generation, parsed);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace pagesift::object
