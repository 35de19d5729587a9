// Every reading of a stream: the checked reader's own reading of the commands that printers read
// in more than one way, the readings' verdict on a stream, and a job's stream for a client that may
// neither open the drawer nor set up the printer, whatever the framing that hides the command.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "escpos_stream.h"
#include "escpos_stream_readings.h"
#include "job_stream.h"
#include "smuggled_commands.h"

namespace {

using Bytes = std::string;

const unsigned char* U(const Bytes& bytes) {
  return reinterpret_cast<const unsigned char*>(bytes.data());
}

using Lines = std::vector<std::string>;

void AddRun(void* context, const std::string& kind, size_t length) {
  Lines& lines = *static_cast<Lines*>(context);
  if (!lines.empty() && lines.back().rfind(kind, 0) == 0)
    lines.back() = kind + std::to_string(std::stoul(lines.back().substr(kind.size())) + length);
  else
    lines.push_back(kind + std::to_string(length));
}

// The checked reading, one line a piece: "NAME head[/data]" (" out of range" where a check ended
// it), "? head", "text:N", "data:N".
Lines Checked(const Bytes& stream, size_t piece) {
  Lines lines;
  const EscPosEvents events{
      &lines, [](void* context, const unsigned char*, size_t length) { AddRun(context, "text:", length); },
      [](void* context, const EscPosCommand& command) {
        std::string line = command.info ? command.info->name : "?";
        line += " " + std::to_string(command.headLength);
        if (command.dataLength == kUntilNul) line += "/nul";
        if (command.dataLength > 0 && command.dataLength != kUntilNul)
          line += "/" + std::to_string(command.dataLength);
        if (!command.inRange) line += " out of range";
        static_cast<Lines*>(context)->push_back(line);
      },
      [](void* context, const EscPosCommand&, const unsigned char*, size_t length) {
        AddRun(context, "data:", length);
      }};
  EscPosReader reader;
  StartEscPosReader(reader, EscPosReading::Checked);
  for (size_t at = 0; at < stream.size(); at += piece)
    ReadEscPos(reader, U(stream) + at, std::min(piece, stream.size() - at), events);
  FinishEscPos(reader, events);
  return lines;
}

TEST(EscPosCheckedReading, EndsCommandsWherePrintersCheckThem) {
  const Bytes p = kSmuggledPulse;
  const struct {
    const char* what;
    Bytes stream;
    Lines lines;
  } cases[] = {
      {"UPC-A ends at 12 digits", Bytes("\x1dk\x00", 3) + "123456789012" + p,
       {"GS k 3/nul", "data:12", "ESC p 5"}},
      {"UPC-A of 11 digits ends at its NUL", Bytes("\x1dk\x00", 3) + "12345678901" + Bytes(1, 0) + "x",
       {"GS k 3/nul", "data:12", "text:1"}},
      {"CODE39 from * ends at the next *", Bytes("\x1dk\x04", 3) + "*AB*CD" + Bytes(1, 0),
       {"GS k 3/nul", "data:4", "text:2", "? 1"}},
      {"CODE39 without * reads to its NUL", Bytes("\x1dk\x04", 3) + "AB*CD" + Bytes(1, 0),
       {"GS k 3/nul", "data:6"}},
      {"a data byte out of the set ends it before that byte", Bytes("\x1dk\x02", 3) + "40A",
       {"GS k 3/nul", "data:2", "text:1"}},
      {"a length out of range ends it after the length", Bytes("\x1dkC\x05", 4) + "12345",
       {"GS k 4 out of range", "text:5"}},
      {"an ITF of odd length", Bytes("\x1dkF\x03", 4) + "123", {"GS k 4 out of range", "text:3"}},
      {"the second form in range", Bytes("\x1dkC\x0d", 4) + "4006381333931" + "!",
       {"GS k 4/13", "data:13", "text:1"}},
      {"an undefined barcode system", Bytes("\x1dk\x07", 3) + "123", {"GS k 3 out of range", "text:3"}},
      {"ESC * of an undefined mode", Bytes("\x1b*\x02\x41\x42", 5), {"ESC * 3 out of range", "text:2"}},
      {"ESC * of mode 33", Bytes("\x1b*\x21\x01\x00", 5) + "abc", {"ESC * 5/3", "data:3"}},
      {"GS v 0 of mode 4", Bytes("\x1dv0\x04", 4) + "ab", {"GS v 0 4 out of range", "text:2"}},
      {"GS v 0 of mode 48", Bytes("\x1dv0\x30\x01\x00\x01\x00", 8) + "ab",
       {"GS v 0 8/1", "data:1", "text:1"}},
      {"an unknown GS ( function", Bytes("\x1d(Z\x01\x00", 5) + "z",
       {"GS ( 3 out of range", "? 1", "? 1", "text:1"}},
      {"an unknown FS ( function", Bytes("\x1c(Z\x01\x00", 5) + "z",
       {"FS ( 3 out of range", "? 1", "? 1", "text:1"}},
      {"a QR code's function", Bytes("\x1d(k\x03\x00\x31\x51\x30", 8), {"GS ( k 5/3", "data:3"}},
      {"an unknown 2D code's function", Bytes("\x1d(k\x03\x00\x31\x5a\x30", 8),
       {"GS ( k 5/3", "data:1", "text:2"}},
  };
  for (const auto& test : cases)
    for (size_t piece : {size_t(1), size_t(2), size_t(4096)})
      EXPECT_EQ(Checked(test.stream, piece), test.lines) << test.what << ", pieces of " << piece;
}

const char* Verdict(const Bytes& stream, size_t piece, bool drawer = true, bool control = true) {
  static EscPosReadings readings;
  StartEscPosReadings(readings, drawer, control);
  for (size_t at = 0; at < stream.size(); at += piece)
    ReadEscPosReadings(readings, U(stream) + at, std::min(piece, stream.size() - at));
  return FinishEscPosReadings(readings);
}

// What POS libraries send: styles, a logo in each image form, barcodes, a QR code, a cut.
const Bytes kReceipt =
    Bytes("\x1b@\x1b" "a\x01\x1b!\x38" "CAFE\n\x1b!\x00", 16) +
    Bytes("\x1dv0\x00\x02\x00\x02\x00\x1b\x70\x10\x14", 12) + "\n" +
    Bytes("\x1b*\x21\x02\x00", 5) + Bytes("\x1b\x70\x30\x19\xfa\x00", 6) + "\n" +
    Bytes("\x1d(L\x0c\x00\x30\x70\x30\x01\x01\x31\x08\x00\x01\x00\x1b\x70", 17) +
    Bytes("\x1d(L\x02\x00\x30\x32", 8) + "Coffee   3.00\n" +
    Bytes("\x1dh\x50\x1dw\x02\x1dkI\x0c{B", 12) + "1234567890" + "\n" +
    Bytes("\x1dk\x02", 3) + "400638133393" + Bytes(1, 0) + Bytes("\x1dkC\x0d", 4) +
    "4006381333931" + Bytes("\x1dk\x04*A-1*", 8) + Bytes(1, 0) +
    Bytes("\x1d(k\x04\x00\x31\x41\x32\x00\x1d(k\x03\x00\x31\x43\x06\x1d(k\x03\x00\x31\x45\x31", 25) +
    Bytes("\x1d(k\x08\x00\x31\x50\x30", 8) + "https" + Bytes("\x1d(k\x03\x00\x31\x51\x30", 8) +
    Bytes("\x1b" "d\x03\x1dVB\x00", 7);

TEST(EscPosReadings, FindTheCommandInEveryReadingAndPassReceipts) {
  for (size_t piece : {size_t(1), size_t(5), size_t(4096)}) {
    EXPECT_STREQ(Verdict(kReceipt, piece), nullptr) << "pieces of " << piece;
    for (const SmuggledCommand& test : SmuggledCommands())
      EXPECT_NE(Verdict(test.job, piece), nullptr) << test.what << ", pieces of " << piece;
  }
  // Only what the client may not do counts.
  EXPECT_EQ(Verdict(kSmuggledPulse, 1, false, true), nullptr);
  EXPECT_STREQ(Verdict(kSmuggledPulse, 1, true, false), "ESC p");
  EXPECT_EQ(Verdict(Bytes("\x1b=\x00", 3), 1, true, false), nullptr);
  EXPECT_STREQ(Verdict(Bytes("\x1b=\x00", 3), 1, false, true), "ESC =");
  EXPECT_STREQ(Verdict(Bytes("\x1dv0\x00\x01\x00\x03\x00\x10\x14\x01", 11), 1),
               "DLE DC4 1 spelt across other bytes");
  EXPECT_STREQ(Verdict(Bytes("\x1dk\x00", 3) + "1234567890123", 1), "the stream ends inside a command");
  // Barcodes that a byte out of their set ends, each inside the one before for a lenient reading:
  // more readings at once than the check follows.
  Bytes parting;
  for (int i = 0; i < 40; i++) parting += Bytes("\x1dkI\xff\x80", 5);
  EXPECT_STREQ(Verdict(parting, 1), "more readings than the check follows");
}

struct Sent {
  Bytes bytes;
  bool safe;
};

Sent Pass(const JobStreamRules& rules, const Bytes& job, size_t piece) {
  static JobStream stream;
  Sent sent;
  StartJobStream(stream, rules,
                 {[](void* context, const unsigned char* bytes, size_t length) {
                    static_cast<Bytes*>(context)->append(reinterpret_cast<const char*>(bytes), length);
                  },
                  nullptr, &sent.bytes});
  for (size_t at = 0; at < job.size(); at += piece)
    PassJobBytes(stream, U(job) + at, std::min(piece, job.size() - at));
  sent.safe = JobStreamKeepsDrawerShut(stream, FinishJobCopy(stream));
  EndJobStream(stream);
  return sent;
}

TEST(JobStream, LeavesOutSmuggledCommandsOrIsUnsafe) {
  const JobStreamRules guest{.dropDrawer = true, .dropControl = true};
  for (size_t piece : {size_t(1), size_t(2), size_t(4096)}) {
    for (const SmuggledCommand& test : SmuggledCommands()) {
      const Sent sent = Pass(guest, test.job, piece);
      EXPECT_EQ(sent.safe, !test.sent.empty()) << test.what << ", pieces of " << piece;
      if (!test.sent.empty()) {
        EXPECT_EQ(sent.bytes, test.sent) << test.what << ", pieces of " << piece;
      }
      // An administrator's job passes as it came.
      EXPECT_EQ(Pass({}, test.job, piece).bytes, test.job) << test.what;
    }
    const Sent receipt = Pass(guest, kReceipt, piece);
    EXPECT_TRUE(receipt.safe) << "pieces of " << piece;
    EXPECT_EQ(receipt.bytes, kReceipt) << "pieces of " << piece;
  }
  // A client allowed the drawer keeps it, and loses the printer's settings still.
  const JobStreamRules till{.dropControl = true};
  const Sent kept = Pass(till, "a" + kSmuggledPulse + Bytes("\x1b=\x00", 3) + "b", 1);
  EXPECT_TRUE(kept.safe);
  EXPECT_EQ(kept.bytes, "a" + kSmuggledPulse + "b");
}

Bytes ReadFixture(const std::string& name) {
  std::ifstream file(std::string(POS_RECEIPTS "/") + name, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The POS client libraries' receipts (styles, code pages, images in each form they send, barcodes,
// QR and other 2D codes, cuts, the drawer, the buzzer): for a client not allowed the drawer every
// byte arrives but the drawer's and the printer-control commands', as the printer reads them.
TEST(JobStream, PosLibraryReceiptsArriveWholeButTheDrawer) {
  const JobStreamRules guest{.dropDrawer = true, .dropControl = true};
  for (const char* receipt : {"escpos", "node-thermal-printer-epson", "node-thermal-printer-tanca",
                              "node-thermal-printer-custom"}) {
    const Bytes sent = ReadFixture(std::string(receipt) + ".bin");
    const Bytes kept = ReadFixture(std::string(receipt) + ".guest.bin");
    ASSERT_GT(sent.size(), kept.size()) << receipt;
    for (size_t piece : {size_t(1), size_t(7), size_t(65536)}) {
      const Sent passed = Pass(guest, sent, piece);
      EXPECT_TRUE(passed.safe) << receipt;
      EXPECT_EQ(passed.bytes, kept) << receipt << ", pieces of " << piece;
      EXPECT_EQ(Pass({}, sent, piece).bytes, sent) << receipt;
    }
  }
}

}  // namespace
