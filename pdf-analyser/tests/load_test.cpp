// Loading real files: encrypted, damaged, with junk, without pages.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>

#include "base/log.h"
#include "support/pdf_builder.h"
#include "xref_repair/repair.h"

namespace pagesift {
namespace {

// Collects log messages for as long as it lives, so a test can check what a load reported as well
// as what it returned. The constructor installs a sink and the destructor puts an empty one in its
// place, so a capture has to stand before the load_document call whose messages it is to see. The
// sink holds this object's address, so the object must stay where it was built: a copy would leave
// the sink writing to the first one.
struct LogCapture {
  std::vector<std::string> records;
  LogCapture() {
    ostrel::base::set_log_sink(
        [this](ostrel::base::LogLevel, std::string_view target, std::string_view message) {
          // Target and message are joined as "target: message", the form the texts passed to has()
          // follow.
          records.push_back(std::string(target) + ": " + std::string(message));
        });
  }
  ~LogCapture() { ostrel::base::set_log_sink({}); }
  bool has(std::string_view text) const {
    for (const auto& r : records) {
      if (r.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

TEST(DocumentLoading, RealFilesLoadWithTheirPages) {
  struct Case {
    const char* file;
    std::uint32_t pages;
  };
  const Case cases[] = {
      {"letter.pdf", 3},
      {"tagged_report.pdf", 1},
      {"letter_object_streams.pdf", 3},
      {"letter_aes_empty_password.pdf", 3},
      {"letter_rc4_empty_password.pdf", 3},
  };
  for (const auto& c : cases) {
    const std::string bytes = testing::fixture(c.file);
    // An empty fixture stops the test here, so that it is not mistaken for a load failure.
    ASSERT_FALSE(bytes.empty()) << c.file;
    // No password is given, yet the last two files are encrypted: they must open on the empty user
    // password alone.
    auto loaded = load_document(bytes, std::nullopt);
    ASSERT_TRUE(loaded) << c.file << ": " << display(loaded.error());
    EXPECT_EQ(loaded->page_count, c.pages) << c.file;
  }
}

TEST(DocumentLoading, EmptyUserPasswordDecryptsStrings) {
  auto loaded = load_document(testing::fixture("letter_aes_empty_password.pdf"), std::nullopt);
  ASSERT_TRUE(loaded);
  const object::Object info = loaded->document.trailer().get("/Info");
  // The page count alone would not show that strings are decrypted, so a known title is read back.
  EXPECT_EQ(info.get("/Title").string_bytes(), "A letter in three pages");
}

TEST(DocumentLoading, RealUserPasswordIsEncrypted) {
  const std::string bytes = testing::fixture("letter_user_password.pdf");
  auto none = load_document(bytes, std::nullopt);
  ASSERT_FALSE(none);
  EXPECT_EQ(display(none.error()), "PDF is encrypted");
  auto wrong = load_document(bytes, "wrong");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().kind, PdfErrorKind::Encrypted);
  EXPECT_TRUE(load_document(bytes, "secret"));
  // A wrong caller password still opens a file whose user password is empty.
  EXPECT_TRUE(load_document(testing::fixture("letter_aes_empty_password.pdf"), "wrong"));
}

TEST(DocumentLoading, DamagedFilesLoadOrFailCleanly) {
  const char* files[] = {"damaged_eof_marker.pdf",         "damaged_no_startxref.pdf",
                         "damaged_short_xref_entries.pdf", "damaged_truncated_xref.pdf",
                         "damaged_wrong_offsets.pdf",      "damaged_cut_download.pdf"};
  for (const char* f : files) {
    auto loaded = load_document(testing::fixture(f), std::nullopt);
    // Either outcome passes, but a load must give at least one page and a failure must be one of
    // two kinds; Encrypted, for instance, would fail the test.
    if (loaded) {
      EXPECT_GE(loaded->page_count, 1u) << f;
    } else {
      EXPECT_TRUE(loaded.error().kind == PdfErrorKind::InvalidStructure ||
                  loaded.error().kind == PdfErrorKind::Parse)
          << f << ": " << display(loaded.error());
    }
  }
}

TEST(DocumentLoading, ContainerRepairsLoadTheirFiles) {
  // For these three files the looser test above is not enough: each must load, with all three
  // pages.
  for (const char* f : {"damaged_eof_marker.pdf", "damaged_no_startxref.pdf", "damaged_wrong_offsets.pdf"}) {
    auto loaded = load_document(testing::fixture(f), std::nullopt);
    ASSERT_TRUE(loaded) << f << ": " << display(loaded.error());
    EXPECT_EQ(loaded->page_count, 3u) << f;
  }
}

TEST(DocumentLoading, TruncatedEndMarkerLoadsThroughTheFirstCandidate) {
  const std::string good = testing::build_pdf(testing::minimal_objects(2));
  std::string bad = good.substr(0, good.size() - 2);  // "%%EO"
  ASSERT_TRUE(bad.ends_with("%%EO"));
  // Replacing zero characters inserts the 9 before the first digit of the offset, 10 being the
  // length of "startxref\n": an offset of 415 would become 9415.
  bad.replace(bad.find("startxref\n") + 10, 0, "9");  // and a pointer the reader cannot follow
  LogCapture logs;
  auto loaded = load_document(bad, std::nullopt);
  ASSERT_TRUE(loaded) << display(loaded.error());
  EXPECT_EQ(loaded->page_count, 2u);
  EXPECT_TRUE(logs.has("pagesift: loaded PDF after repairing malformed container bytes"));
}

TEST(DocumentLoading, JunkBeforeTheHeaderIsDropped) {
  LogCapture logs;
  auto loaded = load_document(testing::fixture("junk_before_header.pdf"), std::nullopt);
  ASSERT_TRUE(loaded) << display(loaded.error());
  EXPECT_EQ(loaded->page_count, 3u);
  EXPECT_TRUE(logs.has("pagesift: dropping 300 leading bytes before the %PDF- header"));
}

TEST(DocumentLoading, EmptyPageTreeIsRefused) {
  // The tree agrees with itself, no kids and a count of 0, so the refusal comes from the lack of
  // pages and not from a wrong count.
  const std::string pdf =
      testing::build_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"});
  auto loaded = load_document(pdf, std::nullopt);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(display(loaded.error()), "PDF parsing error: document has no readable pages");
}

TEST(DocumentLoading, GarbageAfterAHeaderIsNeverACrash) {
  const std::string inputs[] = {
      "%PDF-1.7\n", "%PDF-1.7\n1 0 obj << /Type /Catalog >> endobj\n",
      "%PDF-1.7\nxref\n0 1\n0000000000 65535 f\ntrailer << /Root 9 0 R >>\nstartxref\n9\n%%EOF",
      std::string("%PDF-1.4\n") + std::string(5000, '(')};
  for (const auto& in : inputs) {
    auto loaded = load_document(in, std::nullopt);
    // An error passes, and so does a load with pages; what must not happen is a successful load
    // with no pages.
    EXPECT_FALSE(loaded && loaded->page_count == 0);
  }
}

// Runs `work` on a thread with a 512 KiB stack, as previews may.
void on_small_stack(std::function<void()> work) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 512 * 1024);
  pthread_t thread;
  // pthread_create passes on only a void pointer, so the callable goes to the heap; the new thread
  // owns it and deletes it after the call.
  auto* heap = new std::function<void()>(std::move(work));
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void* p) -> void* {
                  auto* f = static_cast<std::function<void()>*>(p);
                  (*f)();
                  delete f;
                  return nullptr;
                },
                heap),
            0);
  // Returns only once the work is done, which lets callers capture their locals by reference.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

TEST(DocumentLoading, DeepPageTreesLoadOnASmallStack) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
  for (int i = 0; i < 20000; ++i) {
    // The object at index k has number k + 1, so pass i adds object 2 + i, whose one kid is object
    // 3 + i. The last pass adds 20001 pointing at 20002, the page pushed after the loop.
    objects.push_back("<< /Type /Pages /Kids [" + std::to_string(3 + i) + " 0 R] /Count 1 >>");
  }
  objects.push_back("<< /Type /Page /MediaBox [0 0 612 792] >>");
  // A cycle back to the root of the tree as well.
  objects[1] = "<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 1 >>";
  const std::string pdf = testing::build_pdf(objects);
  // Stays 0 if the load fails, so the check after the thread ends catches that too.
  std::uint32_t pages = 0;
  on_small_stack([&] {
    auto loaded = load_document(pdf, std::nullopt);
    if (loaded) pages = loaded->page_count;
  });
  EXPECT_EQ(pages, 1u);
}

// A file declaring `declared` objects of which the last `broken` point at
// bytes that hold no object.
std::string with_unreadable_slots(int declared, int broken) {
  auto objects = testing::minimal_objects(1);
  while (static_cast<int>(objects.size()) < declared) objects.push_back("1");
  std::string pdf = testing::build_pdf(objects);
  const std::size_t table = pdf.rfind("xref\n0 ");
  // Steps over the table's heading and the 20-byte entry of object 0 to reach object 1. For 10000
  // declared objects the count is "10001", so this is 7 + 5 + 1 + 20 = 33 bytes past the table's
  // start.
  std::size_t entry = table + std::string("xref\n0 ").size() + std::to_string(declared + 1).size() + 1 + 20;
  // Skips the entries that stay good: with 2000 of 10000 broken, the first one changed is that of
  // object 8001.
  entry += 20 * static_cast<std::size_t>(declared - broken);
  // Ten digits replace ten digits, so the table keeps its layout and the step of 20 stays right.
  for (int i = 0; i < broken; ++i, entry += 20) pdf.replace(entry, 10, "0000000009");
  return pdf;
}

TEST(DocumentLoading, ManyUnreadableSlotsAreReported) {
  LogCapture logs;
  ASSERT_TRUE(load_document(with_unreadable_slots(10000, 2000), std::nullopt));
  EXPECT_TRUE(logs.has("pagesift: loaded 8000 of 10000 xref object slots;"));
  // A second capture is needed because the first already holds the message that must be absent
  // here. With 1000 of 10000 slots broken, nothing is reported.
  LogCapture quiet;
  ASSERT_TRUE(load_document(with_unreadable_slots(10000, 1000), std::nullopt));
  EXPECT_FALSE(quiet.has("xref object slots"));
}

TEST(FormBoxes, ZeroAreaBoxesAreWidened) {
  // The minimal one-page file takes up objects 1 to 3, so the first form pushed is object 4; the
  // numbers used below rest on that.
  auto objects = testing::minimal_objects(1);
  const auto form = [](const std::string& bbox) {
    return testing::stream_body("/Type /XObject /Subtype /Form /BBox " + bbox, "BT ET");
  };
  objects.push_back(form("[0 0 0 0]"));                                              // 4
  objects.push_back(form("[0 0 612 0]"));                                            // 5
  objects.push_back(form("[0 0 612 792]"));                                          // 6
  objects.push_back(form("8 0 R"));                                                  // 7
  objects.push_back("[10 10 10 200]");                                               // 8
  objects.push_back(form("[0 0 0]"));                                                // 9
  objects.push_back(testing::stream_body("/Subtype /Image /BBox [0 0 0 0]", "xx"));  // 10
  LogCapture logs;
  auto loaded = load_document(testing::build_pdf(objects), std::nullopt);
  ASSERT_TRUE(loaded);
  const auto bbox = [&](std::uint32_t n) {
    const object::Object b = loaded->document.object({n, 0}).get("/BBox");
    // Joins the entries with a space after each, so a missing or non-array box gives an empty
    // string and a short one shows its length.
    std::string out;
    for (std::size_t i = 0; i < b.array_size(); ++i)
      out += std::to_string(b.array_item(i).integer_value()) + " ";
    return out;
  };
  const std::string wide = "-1000000 -1000000 1000000 1000000 ";
  EXPECT_EQ(bbox(4), wide);
  EXPECT_EQ(bbox(5), wide);
  EXPECT_EQ(bbox(6), "0 0 612 792 ");
  EXPECT_EQ(bbox(7), wide);
  EXPECT_EQ(bbox(8), "");  // the referenced array itself is not a dictionary entry
  // The form that refers to this array gets a widened box of its own, while the array keeps its
  // zero width, 10 to 10.
  EXPECT_EQ(loaded->document.object({8, 0}).array_item(2).integer_value(), 10);
  EXPECT_EQ(bbox(9), "0 0 0 ");
  EXPECT_EQ(bbox(10), "0 0 0 0 ");
  // The three are objects 4, 5 and 7; the full box, the three-number box and the image are not
  // counted.
  EXPECT_TRUE(logs.has("pagesift::form_bbox_repair: widened the zero-area BBox of 3 form XObject(s)"));
}

}  // namespace
}  // namespace pagesift
