// A till that prints to the app's raw port, as to "a network printer at an address, port 9100",
// from the LAN of the test's own (guest_clients.h): client 1 may not open the drawer, client 2
// (in drawer-clients) may. The printer "till" is added with its raw port by the command line.
#include <regex>
#include <set>

#include "app_fixture.h"
#include "guest_clients.h"
#include "ipptool_output.h"

namespace {

constexpr int kRawPort = 9100;
constexpr int kGuestWaiting = 8;  // the jobs an address without a login may have waiting
const std::string kDrawerPulse("\x1bp\x00\x19\xfa", 5);

class RawPortClients : public GuestClients {
 protected:
  static void SetUpTestSuite() {
    serverOptions_ = {"-o", "drawer-clients=10.88.2.2", "-o", "paper-poll=1"};
    GuestClients::SetUpTestSuite();
    const std::string printerPort = ReadFile(dir_ / "printer/port");
    const Command added = AppCommand("add -d till -v socket://127.0.0.1:" +
                                     printerPort.substr(0, printerPort.find('\n')) +
                                     " -m vorn_80mm -o raw-port=" + std::to_string(kRawPort));
    ASSERT_EQ(added.status, 0) << added.output << Log("app.log");
    ASSERT_TRUE(Answers(kRawPort)) << Log("app.log");
  }

  static void TearDownTestSuite() {
    GuestClients::TearDownTestSuite();
    serverOptions_.clear();
  }

  // The app's command line, as root in its namespace (its local socket).
  static Command AppCommand(const std::string& words) {
    return Shell("ASAN_OPTIONS=detect_leaks=0 nsenter -t " + std::to_string(appSide_) + " -n -m " +
                 Quote(dir_ / program_) + " " + words);
  }

  // raw-port-client from client K to the app's raw port, running `steps`.
  static Command Till(int client, const std::string& steps, int port = kRawPort) {
    return Shell(ClientSide(BIN_DIR "/raw-port-client 10.88." + std::to_string(client) + ".1 " +
                            std::to_string(port) + " " + steps));
  }

  // Once the port takes connections (the app looks at its printers' ports every second).
  static bool Answers(int port) {
    return WaitUntil([&] { return Till(1, "ask:4", port).output.find("answer 4 ") == 0; });
  }

  static fs::path Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return dir_ / name;
  }

  // The id of the last raw job from client K, once the app has queued it.
  static int RawJobOf(int client) {
    const std::regex made(R"(\[Job (\d+)\] Raw job of \d+ bytes from raw@10\.88\.)" +
                          std::to_string(client) + R"(\.2\.)");
    int id = 0;
    WaitUntil([&] {
      const std::string log = Log("app.log");
      for (std::sregex_iterator at(log.begin(), log.end(), made), end; at != end; ++at)
        id = std::stoi((*at)[1]);
      return id > 0;
    });
    return id;
  }

  // The next `count` receipts, each from its prologue to its cut: PAPPL keeps the printer's
  // connection for a job queued behind the one printing, so one connection may carry several,
  // each after its own status question.
  static std::multiset<std::string> NextReceipts(size_t count) {
    std::multiset<std::string> receipts;
    while (receipts.size() < count) {
      std::string bytes = NextJobBytes();
      if (bytes.empty()) break;
      for (size_t end; (end = bytes.find(kCut + kStatusQuestion)) != std::string::npos;) {
        receipts.insert(bytes.substr(0, end + kCut.size()));
        size_t start = end + kCut.size();
        while (bytes.compare(start, kStatusQuestion.size(), kStatusQuestion) == 0)
          start += kStatusQuestion.size();
        bytes = bytes.substr(start);
      }
      receipts.insert(bytes);
    }
    return receipts;
  }

  // A job's state, reasons and message, once it has ended.
  static std::string EndedJob(int id) {
    std::string shown;
    WaitUntil([&] {
      shown = Admin("/ipp/print/till", "job-state.test", "-d job=" + std::to_string(id)).output;
      const std::string state = IppValue(shown, "job-state");
      return state == "completed" || state == "aborted" || state == "canceled";
    });
    return shown;
  }
};

// A text receipt and a till's stream (its own reset, code table, QR code and cut), each on a
// connection of its own, print framed as the driver frames raw jobs: the prologue, the bytes as
// sent, the cut; each is a job of the client's address, as an IPP guest's is, and the POS
// libraries' receipts lose their drawer commands as a guest's do.
TEST_F(RawPortClients, TextAndAPosLibrarysReceiptPrintFramedAndCut) {
  const std::string text = "TABLE 4\nFLAT WHITE   3.50\nTOTAL        3.50\n";
  ASSERT_EQ(Till(1, "send:" + Quote(Write("sale.txt", text))).status, 0);
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + text + kCut));
  EXPECT_EQ(IppValue(EndedJob(RawJobOf(1)), "job-state"), "completed");
  const std::string pos = ReadFile(SOURCE_DIR "/examples/pos-sale.bin");
  ASSERT_FALSE(pos.empty());
  ASSERT_EQ(Till(1, "send:" + Quote(SOURCE_DIR "/examples/pos-sale.bin")).status, 0);
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + pos + kCut));
  const std::string log = Log("app.log");
  EXPECT_NE(log.find("Raw job of " + std::to_string(pos.size()) + " bytes from raw@10.88.1.2."),
            std::string::npos)
      << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
  // The POS client libraries' own receipts arrive as an IPP guest's do: whole but for the drawer.
  for (const char* receipt : {"escpos", "node-thermal-printer-epson", "node-thermal-printer-tanca",
                              "node-thermal-printer-custom"}) {
    const std::string folder = SOURCE_DIR "/tests/printer/pos_receipts/";
    ASSERT_EQ(Till(1, "send:" + Quote(folder + receipt + ".bin")).status, 0) << receipt;
    EXPECT_EQ(ToHex(NextJobBytes()),
              ToHex(kPrologue + ReadFile(folder + receipt + ".guest.bin") + kCut))
        << receipt;
    EXPECT_NE(EndedJob(RawJobOf(1)).find("The job's drawer commands were left out"),
              std::string::npos)
        << receipt;
  }
}

// A printer of another make, on a generic model, takes raw jobs the same way: framed with its own
// prologue (ESC @ alone, no DC2 command).
TEST_F(RawPortClients, AGenericModelsPortPrintsFramedWithItsOwnPrologue) {
  const std::string printerPort = ReadFile(dir_ / "printer/port");
  const Command added = AppCommand("add -d other -v socket://127.0.0.1:" +
                                   printerPort.substr(0, printerPort.find('\n')) +
                                   " -m generic_escpos_80mm -o raw-port=9102");
  ASSERT_EQ(added.status, 0) << added.output;
  ASSERT_TRUE(Answers(9102)) << Log("app.log");
  ASSERT_EQ(Till(1, "send:" + Quote(Write("other.txt", "ANOTHER MAKE\n")), 9102).status, 0);
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex("\x1b@ANOTHER MAKE\n" + kCut));
}

// DLE EOT 4 and DLE EOT 1 are answered on the connection within a second, from the printer's
// latest status as it changes, and never reach the printer: the receipt around them is whole.
TEST_F(RawPortClients, StatusRequestsAreAnsweredOnTheConnectionAndLeftOutOfTheJob) {
  const struct {
    const char* state;
    const char* answers;  // to DLE EOT 4, then DLE EOT 1
  } kCases[] = {
      {"ok", "answer 4 12\nanswer 1 16\n"},
      {"drawer-open", "answer 4 12\nanswer 1 12\n"},
      {"out", "answer 4 7E\nanswer 1 1E\n"},
      {"ok", "answer 4 12\nanswer 1 16\n"},
  };
  for (const auto& test : kCases) {
    SetPaper(test.state);
    std::string said;
    EXPECT_TRUE(WaitUntil([&] {
      said = Till(1, "ask:4 ask:1").output;
      return said == test.answers;
    })) << test.state << ": " << said;
  }
  const Command sale = Till(1, "send:" + Quote(Write("first.txt", "FIRST\n")) + " ask:4 ask:1 " +
                                   "send:" + Quote(Write("second.txt", "SECOND\n")));
  EXPECT_EQ(sale.output, "answer 4 12\nanswer 1 16\n");
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "FIRST\nSECOND\n" + kCut));
}

// A drawer pulse from a client that drawer-clients does not list is left out, as an IPP guest's
// is; the listed client's opens the drawer.
TEST_F(RawPortClients, ADrawerCommandOfAClientNotAllowedTheDrawerIsLeftOut) {
  const fs::path sale = Write("drawer.bin", "PAID\n" + kDrawerPulse + "THANKS\n");
  ASSERT_EQ(Till(1, "send:" + Quote(sale)).status, 0);
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "PAID\nTHANKS\n" + kCut));
  ASSERT_EQ(Till(2, "send:" + Quote(sale)).status, 0);
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "PAID\n" + kDrawerPulse + "THANKS\n" + kCut));
}

// Two tills sending at the same time, each in two parts with a pause between: both are queued,
// and each prints whole, one after the other.
TEST_F(RawPortClients, TwoClientsAtOncePrintOneAfterTheOtherWhole) {
  std::string parts[2][2];
  for (int k = 0; k < 2; k++)
    for (int half = 0; half < 2; half++)
      for (int line = 0; line < 2000; line++)
        parts[k][half] += std::string(1, static_cast<char>('A' + k)) + std::to_string(half) +
                          " line " + std::to_string(line) + " of the receipt\n";
  std::string both;
  for (int k = 0; k < 2; k++) {
    const std::string name = std::string(1, static_cast<char>('a' + k));
    both += ClientSide(BIN_DIR "/raw-port-client 10.88." + std::to_string(k + 1) + ".1 " +
                       std::to_string(kRawPort) + " send:" +
                       Quote(Write(name + "0.txt", parts[k][0])) + " pause:1500 send:" +
                       Quote(Write(name + "1.txt", parts[k][1]))) +
            " & ";
  }
  ASSERT_EQ(Shell(both + "wait").status, 0);
  const std::multiset<std::string> printed = NextReceipts(2);
  const std::multiset<std::string> whole = {kPrologue + parts[0][0] + parts[0][1] + kCut,
                                            kPrologue + parts[1][0] + parts[1][1] + kCut};
  EXPECT_TRUE(printed == whole) << "the two receipts were not printed whole, one each";
}

// A till that stops sending in the middle of its receipt holds up neither an IPP job nor another
// till; its receipt prints once it has been quiet for the raw port's quiet time.
TEST_F(RawPortClients, AStalledClientHoldsUpNoOtherJob) {
  const pid_t stalled =
      Spawn({"/usr/bin/nsenter", "-t", std::to_string(clientSide_), "-n", "-m",
             BIN_DIR "/raw-port-client", "10.88.3.1", std::to_string(kRawPort),
             "hex:53544f50504544", "hold"},
            dir_ / "stalled.log");
  ASSERT_TRUE(WaitUntil([] { return ReadFile(dir_ / "stalled.log") == "holding\n"; }));
  ASSERT_EQ(Guest(1, "/ipp/print/till", "create-send.test",
                  "-f " + Quote(Write("ipp.txt", "OVER IPP\n")) + " -d owner=cashier")
                .status,
            0);
  ASSERT_EQ(Till(2, "send:" + Quote(Write("other.txt", "OTHER TILL\n"))).status, 0);
  // The stalled till's connection stays open throughout: whatever prints, prints past it.
  const std::multiset<std::string> printed = NextReceipts(3);
  const std::multiset<std::string> expected = {kPrologue + "OVER IPP\n" + kCut,
                                               kPrologue + "OTHER TILL\n" + kCut,
                                               kPrologue + "STOPPED" + kCut};
  EXPECT_TRUE(printed == expected) << "not the three receipts, one each";
  EXPECT_EQ(waitpid(stalled, nullptr, WNOHANG), 0) << "the stalled till's connection ended";
  Stop(stalled);
}

// A stream longer than a raw job may be is cut off: nothing of it prints, and its job ends
// aborted saying why; the next receipt prints.
TEST_F(RawPortClients, AStreamOverTheBoundEndsAbortedAndPrintsNothing) {
  const fs::path huge = Write("huge.txt", std::string((16 << 20) + 4096, 'x'));
  ASSERT_EQ(Till(4, "send:" + Quote(huge)).status, 0);
  fs::remove(huge);
  const std::string shown = EndedJob(RawJobOf(4));
  EXPECT_EQ(IppValue(shown, "job-state"), "aborted") << shown;
  EXPECT_NE(shown.find("document-unprintable-error"), std::string::npos) << shown;
  EXPECT_NE(shown.find("The raw job is longer than 16 MiB: it was cut off and nothing was printed."),
            std::string::npos)
      << shown;
  ASSERT_EQ(Till(4, "send:" + Quote(Write("next.txt", "NEXT\n"))).status, 0);
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "NEXT\n" + kCut));
}

// A guest's queue is as short on the raw port as over IPP: while the printer is paused, an
// address's connections make jobs up to the guests' bound and the next one is closed at once; the
// queued receipts print once the printer goes on, and the address may print again.
TEST_F(RawPortClients, AnAddressQueuesNoMoreJobsThanAGuestMay) {
  const auto pause = [](const char* operation) {
    return Admin("/ipp/print/till", "pause-printer.test", std::string("-d operation=") + operation)
        .status;
  };
  ASSERT_EQ(pause("Pause-Printer"), 0);
  const auto logged = [](const std::string& text) {
    const std::string log = Log("app.log");
    int n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) n++;
    return n;
  };
  const fs::path one = Write("queued.txt", "QUEUED\n");
  for (int n = 0; n < kGuestWaiting; n++) {
    ASSERT_EQ(Till(5, "send:" + Quote(one)).status, 0);
    ASSERT_TRUE(WaitUntil([&] { return logged("bytes from raw@10.88.5.2.") > n; })) << n;
  }
  // Closed at once: no answer to its status request.
  EXPECT_EQ(Till(5, "ask:4").output, "answer 4 none\n");
  EXPECT_TRUE(WaitUntil([&] { return logged("Refused a raw connection from 10.88.5.2") > 0; }));
  ASSERT_EQ(pause("Resume-Printer"), 0);
  const std::vector<std::string> queued(kGuestWaiting, kPrologue + "QUEUED\n" + kCut);
  EXPECT_TRUE(NextReceipts(kGuestWaiting) ==
              std::multiset<std::string>(queued.begin(), queued.end()))
      << "not the queued receipts, once each";
  ASSERT_EQ(Till(5, "send:" + Quote(Write("after.txt", "AFTER\n"))).status, 0);
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "AFTER\n" + kCut));
}

// The port set by `add` moves with `modify`, is saved with the printer and is taken again after
// a restart; the port it left takes no connection; what the stopped app was receiving is gone.
TEST_F(RawPortClients, RawPortIsSetOnAddAndModifyAndKeptOverARestart) {
  const Command moved = AppCommand("modify -d till -o raw-port=9101");
  ASSERT_EQ(moved.status, 0) << moved.output;
  ASSERT_TRUE(Answers(9101)) << Log("app.log");
  EXPECT_TRUE(WaitUntil([] { return Till(1, "ask:4").status != 0; })) << "9100 still listens";
  Stop(app_);
  const fs::path leftover = Write("spool/raw-1-1.part", "A STREAM CUT OFF BY THE STOP");
  StartInNamespace();
  EXPECT_TRUE(Answers(9101)) << Log("app.log");
  EXPECT_FALSE(fs::exists(leftover)) << "a stream the stopped app was receiving is left behind";
  EXPECT_NE(Till(1, "ask:4").status, 0);
  ASSERT_EQ(Till(1, "send:" + Quote(Write("again.txt", "AFTER RESTART\n")), 9101).status, 0);
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "AFTER RESTART\n" + kCut));
  ASSERT_EQ(AppCommand("modify -d till -o raw-port=" + std::to_string(kRawPort)).status, 0);
  EXPECT_TRUE(Answers(kRawPort));
}

// The printer's web page sets the port too (Printing Defaults), as an administrator posts the
// form; a port outside 0-65535 is refused and the port stays.
TEST_F(RawPortClients, TheWebPageSetsThePort) {
  const std::string page = "http://localhost:" + std::to_string(kPort) + "/till/printing";
  const auto curl = [&](const std::string& words) {
    return Shell("nsenter -t " + std::to_string(appSide_) + " -n -m curl -s -b " +
                 Quote(dir_ / "cookies") + " -c " + Quote(dir_ / "cookies") + " " + words + " " +
                 Quote(page))
        .output;
  };
  const std::string form = curl("");
  const std::string marker = "name=\"session\" value=\"";
  const size_t at = form.find(marker);
  ASSERT_NE(at, std::string::npos) << form;
  EXPECT_NE(form.find("name=\"raw-port\" min=\"0\" max=\"65535\" value=\"9100\""),
            std::string::npos)
      << form;
  const std::string session =
      form.substr(at + marker.size(), form.find('"', at + marker.size()) - at - marker.size());
  EXPECT_NE(curl("-d " + Quote("session=" + session + "&raw-port=70000")).find("Bad printer defaults."),
            std::string::npos);
  EXPECT_NE(curl("-d " + Quote("session=" + session + "&raw-port=9103")).find("Changes saved."),
            std::string::npos);
  EXPECT_TRUE(Answers(9103)) << Log("app.log");
  ASSERT_EQ(Till(1, "send:" + Quote(Write("web.txt", "SET ON THE WEB\n")), 9103).status, 0);
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "SET ON THE WEB\n" + kCut));
  ASSERT_EQ(AppCommand("modify -d till -o raw-port=" + std::to_string(kRawPort)).status, 0);
  EXPECT_TRUE(Answers(kRawPort));
}

}  // namespace
