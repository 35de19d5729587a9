// The copies rule that every front end and filter prints with: the content once per copy, each copy
// cut off from the next when the job is cut, or each page a copy when the copies come as pages.
#include "receipt_copies.h"

#include <gtest/gtest.h>

#include <string>

#include "captured_sink.h"
#include "fixtures.h"

namespace {

struct Content {
  Captured* out;
  long stopAfter;  // the part after which nothing may follow (cancelled, failed, the last page)
};

bool PrintPart(void* context, long part) {
  auto* content = static_cast<Content*>(context);
  content->out->bytes += "<" + std::to_string(part) + ">";
  return part < content->stopAfter;
}

TEST(ReceiptCopies, EachCopyCutOffFromTheNextWhenTheJobIsCut) {
  const struct {
    const char* name;
    long copies;
    Cut cut;
    bool copiesArePages;
    long stopAfter;
    std::string bytes;
  } cases[] = {  // ESC J 24: the 3 mm gap at 203 dpi
      {"one copy", 1, Cut::AfterJob, false, 99, "<1>"},
      {"three copies", 3, Cut::AfterJob, false, 99, "<1>" + kCut + "<2>" + kCut + "<3>"},
      {"three copies, every page cut", 3, Cut::AfterEveryPage, false, 99,
       "<1>" + kCut + "<2>" + kCut + "<3>"},
      {"three copies uncut run together", 3, Cut::None, false, 99, "<1><2><3>"},
      {"cancelled in the second copy: no cut after it", 3, Cut::AfterJob, false, 2,
       "<1>" + kCut + "<2>"},
      {"pages of one copy: the gap", 1, Cut::AfterJob, true, 3,
       "<1>\x1bJ\x18<2>\x1bJ\x18<3>"},
      {"pages of one copy, every page cut", 1, Cut::AfterEveryPage, true, 2, "<1>" + kCut + "<2>"},
      {"pages as copies: each cut off", 2, Cut::AfterJob, true, 4,
       "<1>" + kCut + "<2>" + kCut + "<3>" + kCut + "<4>"},
      {"pages as copies, uncut: the gap", 2, Cut::None, true, 2, "<1>\x1bJ\x18<2>"},
  };
  for (const auto& c : cases) {
    ReceiptSettings settings;
    settings.copies = c.copies;
    settings.cut = c.cut;
    Captured out;
    Content content{&out, c.stopAfter};
    PrintReceiptCopies(CaptureTo(out), settings, {&content, PrintPart, c.copiesArePages});
    EXPECT_EQ(ToHex(out.bytes), ToHex(c.bytes)) << c.name;
  }
}

}  // namespace
