// bannertovorn on the banner sheets CUPS installs: a job's banner names the job, its user and its
// title, which a client chooses, so none of their bytes may reach the printer as a command; and only
// CUPS's test page prints the queue's test receipt.
#include <gtest/gtest.h>

#include <filesystem>

#include "filter_runner.h"
#include "shell.h"

namespace {

namespace fs = std::filesystem;

const fs::path kBanners = "/usr/share/cups/banners";
const fs::path kTestPage = "/usr/share/cups/data/testprint";
const char* const kTestReceiptLine = "Head: 384 dots";  // on the 58 mm queue's test receipt

FilterResult PrintSheet(const fs::path& sheet, const std::string& user, const std::string& title) {
  return RunFilter({.program = "bannertovorn",
                    .argv = {"receipt", "42", user, title, "1", "", sheet.string()},
                    .environment = {"PPD=" PPD_DIR "/generic-escpos-58mm.ppd"}});
}

// The bytes below 0x20, and DEL, in their order: every command on the stream starts with one.
std::string ControlBytes(const std::string& stream) {
  std::string controls;
  for (const char c : stream)
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') controls += c;
  return controls;
}

// The same text with each control byte made printable: a banner for it carries only the filter's
// own commands.
std::string Harmless(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') c = 'x';
  return text;
}

// A title reaches a filter as an argument, which ends at its first NUL: parameters are non-zero.
const struct {
  const char* what;
  std::string user, title;
} kHostileNames[] = {
    {"drawer pulse", "alice", "Lunch\x1bp\x30\x19\xfa"},
    {"real-time pulse", "alice", "Lunch\x10\x14\x01\x01\x01"},
    {"power off", "alice", "\x10\x14\x02\x01\x08 Lunch"},
    {"reset and cut", "alice", "\x1b@Lunch\x1dV\x42\x01"},
    {"deselect, DEL", "alice", "\x1b=\x02Lunch\x7f"},
    {"ends inside a command", "alice", "Lunch\x1d\x56"},
    {"a line of its own", "alice", "Lunch\n\x1bp0\x19\xfa\nTemplate testpage.pdf"},
    {"the user too", "bob\x1bp\x30\x19\xfa", "Lunch"},
    {"past the line's width", "alice", std::string(40, 'L') + "\x1bp\x30\x19\xfa"},
};

TEST(Banner, NamesWithControlBytesSendOnlyTheFiltersOwnCommands) {
  ASSERT_TRUE(fs::is_regular_file(kBanners / "standard"));
  for (const auto& name : kHostileNames) {
    const FilterResult hostile = PrintSheet(kBanners / "standard", name.user, name.title);
    const FilterResult plain =
        PrintSheet(kBanners / "standard", Harmless(name.user), Harmless(name.title));
    ASSERT_EQ(hostile.exitStatus, 0) << name.what << hostile.messages;
    ASSERT_EQ(plain.exitStatus, 0) << name.what << plain.messages;
    EXPECT_EQ(ToHex(ControlBytes(hostile.printer)), ToHex(ControlBytes(plain.printer))) << name.what;
    EXPECT_EQ(hostile.printer.size(), plain.printer.size()) << name.what;
    EXPECT_EQ(hostile.printer.find('\x1b', 1), std::string::npos) << name.what;  // ESC @ only
    EXPECT_NE(hostile.printer.find("Job 42\n"), std::string::npos) << name.what;
    EXPECT_EQ(hostile.printer.find(kTestReceiptLine), std::string::npos) << name.what;
  }
}

// The job banner's bytes exactly: the reset, the three lines with the title's control bytes shown
// as '?', the cut.
TEST(Banner, ControlBytesOfATitleAreShownAsQuestionMarks) {
  const FilterResult run =
      PrintSheet(kBanners / "standard", "alice", "Lunch\x1bp\x30\x19\xfa");
  ASSERT_EQ(run.exitStatus, 0) << run.messages;
  EXPECT_EQ(run.printer, std::string("\x1b@Job 42\nalice\nLunch?p0?\xfa\n\x1dV\x42\x00", 30));
}

// Every banner sheet CUPS installs prints as a job banner; only its test page is the test receipt.
TEST(Banner, OnlyTheTestPagePrintsTheTestReceipt) {
  int sheets = 0;
  for (const fs::directory_entry& sheet : fs::directory_iterator(kBanners)) {
    const FilterResult run = PrintSheet(sheet.path(), "alice", "Lunch");
    ASSERT_EQ(run.exitStatus, 0) << sheet.path() << run.messages;
    EXPECT_NE(run.printer.find("Job 42\nalice\nLunch\n"), std::string::npos) << sheet.path();
    EXPECT_EQ(run.printer.find(kTestReceiptLine), std::string::npos) << sheet.path();
    sheets++;
  }
  EXPECT_GE(sheets, 2);  // standard and classified at least
  const FilterResult testPage = PrintSheet(kTestPage, "alice", "Lunch");
  ASSERT_EQ(testPage.exitStatus, 0) << testPage.messages;
  EXPECT_NE(testPage.printer.find(kTestReceiptLine), std::string::npos);
  EXPECT_EQ(testPage.printer.find("Job 42"), std::string::npos);
}

}  // namespace
