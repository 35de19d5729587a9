// The ESC/POS stream reader and a job's own stream: commands found by their lengths, never inside
// other commands' data, in pieces of any size; drawer commands left out for clients that may not
// open the drawer; the code table chosen again after a reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "escpos_stream.h"
#include "job_stream.h"

namespace {

using Bytes = std::string;

const unsigned char* U(const Bytes& bytes) {
  return reinterpret_cast<const unsigned char*>(bytes.data());
}

// What the reader found, one line a piece: "text:..." , "NAME head/data" or "? head", "data:N".
struct Found {
  std::vector<std::string> lines;
  Bytes again;  // every byte given back, in order
};

// The piece size must be above zero, or the loop would never advance. The callbacks capture
// nothing and reach found through the context pointer, so one Found collects the stream however it
// is cut.
Found Read(const Bytes& stream, size_t piece, bool* endedWhole = nullptr) {
  Found found;
  EscPosEvents events{
      &found,
      [](void* context, const unsigned char* bytes, size_t length) {
        auto& f = *static_cast<Found*>(context);
        const Bytes text(reinterpret_cast<const char*>(bytes), length);
        // Text may reach the callback in several parts, depending on the pieces, so neighbouring
        // parts are joined; the expected lines then hold for every piece size.
        if (!f.lines.empty() && f.lines.back().rfind("text:", 0) == 0)
          f.lines.back() += text;
        else
          f.lines.push_back("text:" + text);
        f.again += text;
      },
      [](void* context, const EscPosCommand& command) {
        auto& f = *static_cast<Found*>(context);
        std::string line = command.info ? command.info->name : "?";
        line += " " + std::to_string(command.headLength);
        // kUntilNul stands for data whose length is not known in advance, so it is not printed as
        // a number; a command without data gets no suffix.
        if (command.dataLength == kUntilNul)
          line += "/nul";
        else if (command.dataLength > 0)
          line += "/" + std::to_string(command.dataLength);
        if (!command.complete) line += " cut short";
        f.lines.push_back(line);
        f.again.append(reinterpret_cast<const char*>(command.head), command.headLength);
      },
      [](void* context, const EscPosCommand&, const unsigned char* bytes, size_t length) {
        auto& f = *static_cast<Found*>(context);
        // Data counts add up in the same way: "data:4" and 2 more bytes become "data:6".
        if (!f.lines.empty() && f.lines.back().rfind("data:", 0) == 0)
          f.lines.back() = "data:" + std::to_string(std::stoul(f.lines.back().substr(5)) + length);
        else
          f.lines.push_back("data:" + std::to_string(length));
        f.again.append(reinterpret_cast<const char*>(bytes), length);
      }};
  EscPosReader reader;
  StartEscPosReader(reader);
  for (size_t at = 0; at < stream.size(); at += piece)
    ReadEscPos(reader, U(stream) + at, std::min(piece, stream.size() - at), events);
  // Comes after the last piece, since only the end of the stream shows that a head is cut short or
  // that data is still owed.
  const bool whole = FinishEscPos(reader, events);
  if (endedWhole) *endedWhole = whole;
  return found;
}

// Lengths are given because both commands hold a NUL. kImage below puts the five bytes of kDrawer
// and one ESC into its 2 x 3 = 6 data bytes, so a reader that miscounts the image would report a
// drawer command.
const Bytes kDrawer("\x1bp\x00\x19\xfa", 5);
const Bytes kRealTimeDrawer("\x10\x14\x01\x00\x05", 5);
// A 2-byte-wide, 3-row GS v 0 image whose dots spell other commands.
const Bytes kImage = Bytes("\x1dv0\x00\x02\x00\x03\x00", 8) + kDrawer + Bytes("\x1b@", 1);

struct ReaderCase {
  const char* what;
  Bytes stream;
  std::vector<std::string> lines;
};

TEST(EscPosReader, FindsEachCommandByItsLength) {
  const std::vector<ReaderCase> cases = {
      {"text and line feeds", "Total 4.70\n", {"text:Total 4.70", "LF 1"}},
      {"the drawer", kDrawer + "x", {"ESC p 5", "text:x"}},
      {"the real-time drawer pulse", kRealTimeDrawer, {"DLE DC4 1 5"}},
      {"status requests", Bytes("\x10\x04\x04\x10\x05\x02", 6), {"DLE EOT 3", "DLE ENQ 3"}},
      {"status requests of n 7 and 8 take one more byte", Bytes("\x10\x04\x07\x01\x10\x04\x08\x03!", 9),
       {"DLE EOT 7 4", "DLE EOT 8 4", "text:!"}},
      {"an image's data is no command", kImage + "after",
       {"GS v 0 8/6", "data:6", "text:after"}},
      {"column image, 24 dots", Bytes("\x1b*\x21\x02\x00", 5) + Bytes(6, '\x1b'),
       {"ESC * 5/6", "data:6"}},
      {"graphics", Bytes("\x1d(L\x04\x00\x30\x70\x10\x14", 9) + "ok",
       {"GS ( L 5/4", "data:4", "text:ok"}},
      {"graphics, long", Bytes("\x1d" "8L\x02\x00\x00\x00\x30\x32", 9),
       {"GS 8 L 7/2", "data:2"}},
      {"QR code", Bytes("\x1d(k\x03\x00\x31\x50\x30", 8) + "\n", {"GS ( k 5/3", "data:3", "LF 1"}},
      {"barcode ending with NUL", Bytes("\x1dk\x04*A1*\x00z", 9), {"GS k 3/nul", "data:5", "text:z"}},
      {"barcode with its length", Bytes("\x1dkI\x03{B1", 7), {"GS k 4/3", "data:3"}},
      {"cut with its feed", Bytes("\x1dVB\x00\x1dV1", 7), {"GS V 4", "GS V 3"}},
      {"user characters", Bytes("\x1b&\x03\x41\x42\x01\x01\x02\x03\x02\x01\x02\x03\x04\x05\x06", 16),
       {"ESC & 5", "data:11"}},
      {"extended command", Bytes("\x1d(K\x02\x00\x31\x00", 7), {"GS ( 5/2", "data:2"}},
      {"test print", Bytes("\x1d(A\x02\x00\x00\x02", 7), {"GS ( A 5/2", "data:2"}},
      {"graphics of more than 255 bytes", Bytes("\x1d(L\x04\x01", 5) + Bytes(260, '\x1b') + "ok",
       {"GS ( L 5/260", "data:260", "text:ok"}},
      {"graphics, long, of more than 65535 bytes", Bytes("\x1d" "8L\x02\x00\x01\x00", 7) +
       Bytes(65538, '\x10') + "ok", {"GS 8 L 7/65538", "data:65538", "text:ok"}},
      {"tab positions to their NUL", Bytes("\x1b" "D\x08\x10\x18\x00", 6) + "\x1bp",
       {"ESC D 2/nul", "data:4", "ESC p 2 cut short"}},
      {"DLE DC4's functions take their own parameters",
       Bytes("\x10\x14\x01\x00\x05" "\x10\x14\x02\x01\x08" "\x10\x14\x03\x01\x02\x03\x04\x05"
             "\x10\x14\x07\x01" "\x10\x14\x08\x01\x03\x14\x01\x06\x02\x08" "\x10\x14\x09\x01!", 37),
       {"DLE DC4 1 5", "DLE DC4 2 5", "DLE DC4 3 8", "DLE DC4 7 4", "DLE DC4 8 10", "DLE DC4 3",
        "? 1", "text:!"}},
      {"panel buttons, and the paper sensors", Bytes("\x1b" "c5\x00\x1b" "c4\x01", 8),
       {"ESC c 5 4", "ESC c 4"}},
      {"unknown command: its prefix and next byte", Bytes("\x1b\x7fz\x07", 4),
       {"? 2", "text:z", "? 1"}},
      {"unknown third byte is the stream's again", Bytes("\x1dvAz", 4), {"? 2", "text:Az"}},
      {"a stray prefix hides no command", "\x1b" + kDrawer, {"? 1", "ESC p 5"}},
      {"this family's own", Bytes("\x12#\x08\x12T", 5), {"DC2 # 3", "DC2 T 2"}},
      {"head cut short", Bytes("ab\x1bp\x00", 5), {"text:ab", "ESC p 3 cut short"}},
  };
  for (const ReaderCase& test : cases)
    for (size_t piece : {size_t(1), size_t(3), size_t(4096)}) {
      const Found found = Read(test.stream, piece);
      EXPECT_EQ(found.lines, test.lines) << test.what << ", pieces of " << piece;
      EXPECT_EQ(found.again, test.stream) << test.what << ", pieces of " << piece;
    }
}

TEST(EscPosReader, SaysWhenTheStreamEndsInsideACommand) {
  // kImage has 14 bytes, so its first 10 are the 8-byte head and 2 of the 6 data bytes. The
  // barcode lacks its closing NUL, so its data has not ended.
  for (const auto& [stream, whole] : std::vector<std::pair<Bytes, bool>>{
           {"done\n", true}, {kImage, true}, {kImage.substr(0, 10), false}, {"\x1b", false},
           {Bytes("\x1dk\x04*A1*", 7), false}}) {
    bool ended;
    Read(stream, 2, &ended);
    EXPECT_EQ(ended, whole) << testing::PrintToString(stream);
  }
}

struct Sent {
  Bytes bytes;
};

Bytes Pass(const JobStreamRules& rules, const Bytes& job, size_t piece, bool* safe = nullptr) {
  Sent sent;
  // One object serves every call, so StartJobStream must clear what the job before left behind; a
  // leftover would show up in the next case.
  static JobStream stream;
  StartJobStream(stream, rules,
                 {[](void* context, const unsigned char* bytes, size_t length) {
                    static_cast<Sent*>(context)->bytes.append(reinterpret_cast<const char*>(bytes),
                                                              length);
                  },
                  nullptr, &sent});
  for (size_t at = 0; at < job.size(); at += piece)
    PassJobBytes(stream, U(job) + at, std::min(piece, job.size() - at));
  // The order matters: the copy is finished first, its result goes into the drawer verdict, and
  // the verdict is taken before the stream is ended.
  const bool whole = FinishJobCopy(stream);
  if (safe) *safe = JobStreamKeepsDrawerShut(stream, whole);
  EndJobStream(stream);
  return sent.bytes;
}

struct StreamCase {
  const char* what;
  JobStreamRules rules;
  Bytes job, sent;
  // Compared only where the rules drop the drawer; in the other cases the value is not looked at.
  bool safe;
};

TEST(JobStream, LeavesOutDrawerCommandsAndRestoresTheCodeTable) {
  const CodePage* pc858 = CodePageForKeyword("pc858");
  ASSERT_NE(pc858, nullptr);
  const JobStreamRules shut{.dropDrawer = true};
  const JobStreamRules open{};
  const JobStreamRules euro{.codePage = pc858};
  // This table's number is 16, or 0x10, which is also DLE. Restoring it after a reset sends 1B 74
  // 10, and a job that goes on with 14 01 then completes DLE DC4 1 on the wire.
  const CodePage* wpc1252 = CodePageForKeyword("wpc1252");
  ASSERT_NE(wpc1252, nullptr);
  // The verdict goes by the bytes sent, not by commands: 10 14 01 side by side gives false even as
  // image dots, which pass unchanged. A dropped command can also bring image data ending in 10
  // next to 14 01. A stray DLE or ESC ahead of a dropped command is left out with it, so "x", 10,
  // the pulse and 14 01 become "x" 14 01, and the verdict stays true.
  const std::vector<StreamCase> cases = {
      {"ESC p left out", shut, "thanks\n" + kDrawer + "\n", "thanks\n\n", true},
      {"a stray prefix cannot join what follows a dropped command", shut,
       "\x1b" + kDrawer + Bytes("\x00\n\x1b\n", 4), Bytes("\x00\n\n", 3), true},
      {"DLE DC4 1 left out", shut, "a" + kRealTimeDrawer + "b", "ab", true},
      {"an allowed client's drawer stays", open, "a" + kDrawer + kRealTimeDrawer, "a" + kDrawer + kRealTimeDrawer, true},
      {"an image's bytes pass as sent", shut, kImage + "x", kImage + "x", true},
      {"a drawer command cut short at the end", shut, "x" + kDrawer.substr(0, 3), "x", false},
      {"DLE DC4 1 spelt inside an image", shut,
       Bytes("\x1dv0\x00\x01\x00\x03\x00\x10\x14\x01", 11), Bytes("\x1dv0\x00\x01\x00\x03\x00\x10\x14\x01", 11), false},
      {"DLE DC4 1 spelt around a dropped command", shut,
       Bytes("x\x1dv0\x00\x01\x00\x01\x00\x10", 10) + kDrawer + Bytes("\x14\x01", 2),
       Bytes("x\x1dv0\x00\x01\x00\x01\x00\x10\x14\x01", 12), false},
      {"a stray DLE before a dropped command", shut, "x\x10" + kDrawer + Bytes("\x14\x01", 2),
       Bytes("x\x14\x01", 3), true},
      {"a job that starts where the driver's bytes could end the pulse", shut, Bytes("\x14\x01z", 3),
       Bytes("\x14\x01z", 3), false},
      {"the table after every reset", euro, "\x1b@\xe2\x82\xac\n\x1b@x",
       "\x1b@\x1bt\x13\xd5\n\x1b@\x1bt\x13x", true},
      {"a reset inside an image is no reset", euro, kImage, kImage, true},
      {"a pulse that the restored table would complete", {.dropDrawer = true, .codePage = wpc1252},
       Bytes("\x1b@\x14\x01\x00\x01", 6), Bytes("\x1b@\x1bt\x10\x14\x01\x00\x01", 9), false},
      {"a barcode's data is not converted", euro, Bytes("\x1dkI\x02\xc3\xa9", 6), Bytes("\x1dkI\x02\xc3\xa9", 6), true},
      {"text after a command converts", euro, "\x1b" "E\x01\xc3\xa9", "\x1b" "E\x01\x82", true},
  };
  // Neither the bytes sent nor the verdict may depend on where the job is split, so each case runs
  // with every head broken up and again in one piece.
  for (const StreamCase& test : cases)
    for (size_t piece : {size_t(1), size_t(2), size_t(4096)}) {
      bool safe;
      EXPECT_EQ(Pass(test.rules, test.job, piece, &safe), test.sent) << test.what << ", pieces of " << piece;
      if (test.rules.dropDrawer) {
        EXPECT_EQ(safe, test.safe) << test.what;
      }
    }
}

}  // namespace
