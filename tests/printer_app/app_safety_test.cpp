// vorn-printer-app as a shop leaves it running: strangers on the machine and on the network,
// damaged documents, printer defaults, and ten clients at once.
#include <sys/stat.h>

#include "app_fixture.h"
#include "smuggled_commands.h"

namespace {

const std::string kPulse("\x1bp\0\x19\xfa", 5);

std::string AsNobody(const std::string& command) {
  return Shell("runuser -u nobody -- " + command).output;
}

// The lines of `file`, an app's log, about job `id`.
std::string JobLog(const fs::path& file, int id) {
  std::istringstream log(ReadFile(file));
  std::string lines, line;
  while (std::getline(log, line))
    if (line.find("[Job " + std::to_string(id) + "]") != std::string::npos) lines += line + "\n";
  return lines;
}

std::string HeldJobTest() { return SOURCE_DIR "/tests/printer_app/print-held.test"; }

TEST_F(PrinterApp, AnotherLocalUserCannotAdminister) {
  const std::string system = Quote(Uri("/ipp/system"));
  EXPECT_NE(AsNobody("ipptool -tv -d id=1 " + system + " " + ReadableTestFile("delete-printer.test"))
                .find("client-error-forbidden"),
            std::string::npos);
  for (const char* operation : {"Disable-Printer", "Pause-Printer"})
    EXPECT_NE(AsNobody("ipptool -tv -d operation=" + std::string(operation) + " " +
                       Quote(Uri("/ipp/print/receipt")) + " " +
                       ReadableTestFile("pause-printer.test"))
                  .find("client-error-forbidden"),
              std::string::npos)
        << operation;
  EXPECT_NE(AsNobody("ipptool -tv -d cut=none -d drawer=after " + Quote(Uri("/ipp/print/receipt")) +
                     " " + ReadableTestFile("set-defaults.test"))
                .find("client-error-forbidden"),
            std::string::npos);
  // The web page's forms, with a session value read as any client reads it.
  const std::string page = Quote("http://localhost:" + std::to_string(port_) + "/receipt/");
  EXPECT_EQ(AsNobody("curl -s -o /dev/null -w '%{http_code}' " + page), "403");
  EXPECT_EQ(AsNobody("curl -s -o /dev/null -w '%{http_code}' -d 'session=x&action=pause-printer' " +
                     page),
            "403");
  // The local socket, which PAPPL asks nothing of, is closed to other users.
  const std::string socket = "/run/" + program_ + ".sock";
  struct stat info {};
  ASSERT_EQ(stat(socket.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0660u);
  EXPECT_NE(
      Shell("runuser -u nobody -- curl -s --unix-socket " + Quote(socket) + " http://localhost/")
          .status,
      0);
  EXPECT_EQ(Ipp("/ipp/print/receipt", "get-printer-attributes.test").status, 0);  // still there
}

TEST_F(PrinterApp, OnlyAdministratorsOpenTheDrawer) {
  std::ofstream(dir_ / "sale.txt") << "SALE 3.00\n";
  fs::permissions(dir_, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  const Command run = Shell("runuser -u nobody -- ipptool -tv -f " + Quote(dir_ / "sale.txt") +
                            " -d filetype=text/plain -d cut=job -d drawer=before -d copies=1 " +
                            Quote(Uri("/ipp/print/receipt")) + " " +
                            ReadableTestFile("print-receipt.test"));
  ASSERT_GT(JobId(run.output), 0) << run.output;
  EXPECT_EQ(FinalState(JobId(run.output)), "completed");
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "SALE 3.00\n" + kCut));
}

// A job's own drawer commands count as its cash-drawer attribute does: gone for a client that may
// not open the drawer, whatever else the job holds, and kept for an administrator.
TEST_F(PrinterApp, AJobsOwnDrawerCommandsNeedTheRightToOpenIt) {
  const std::string pulse("\x10\x14\x01\x00\x05", 5);
  // A 1-byte-wide image of 5 rows whose dots spell ESC p: data, not a command.
  const std::string image = std::string("\x1dv0\x00\x01\x00\x05\x00", 8) + kPulse;
  const std::string bold("\x1b" "E\x01", 3);
  const struct {
    const char* what;
    bool asNobody;
    std::string format, job, printed;  // printed: "" when the job must print nothing
    const char* codePage = "as-sent";
  } cases[] = {
      {"text from another user", true, "text/plain", "thanks\n" + kPulse + "\n", "thanks\n\n"},
      {"ESC/POS from another user", true, "application/octet-stream",
       bold + image + pulse + "paid\n", bold + image + "paid\n"},
      {"ESC/POS from an administrator", false, "application/octet-stream",
       bold + image + pulse + "paid\n", bold + image + pulse + "paid\n"},
      {"a pulse spelt inside an image", true, "application/octet-stream",
       bold + std::string("\x1dv0\x00\x01\x00\x03\x00\x10\x14\x01", 11), ""},
      {"a drawer command cut short at the end", true, "application/octet-stream",
       bold + kPulse.substr(0, 3), ""},
      // WPC1252 is ESC t 16: the table chosen again after the job's reset ends in DLE.
      {"a pulse that the restored code table would complete", true, "text/plain",
       std::string("hello\n\x1b@\x14\x01\x00\x01" "bye\n", 13), "", "wpc1252"},
  };
  fs::permissions(dir_, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  for (const auto& c : cases) {
    const fs::path file = dir_ / "own-drawer.bin";
    std::ofstream(file, std::ios::binary) << c.job;
    fs::permissions(file, fs::perms::others_read, fs::perm_options::add);
    const std::string command =
        "ipptool -tv -f " + Quote(file) + " -d filetype=" + c.format +
        " -d copies=1 -d darkness=0 -d cut=job -d drawer=none -d pin=pin-2 -d codepage=" +
        c.codePage + " -d bands=long -d blank=trim " + Quote(Uri("/ipp/print/receipt")) + " " +
        ReadableTestFile("print-parity.test");
    const std::string output = c.asNobody ? AsNobody(command) : Shell(command).output;
    const int id = JobId(output);
    ASSERT_GT(id, 0) << c.what << output;
    EXPECT_EQ(FinalState(id), c.printed.empty() ? "aborted" : "completed") << c.what;
    if (!c.printed.empty()) {
      EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + c.printed + kCut)) << c.what;
    }
  }
  // Nothing of the refused jobs reached the printer: the next receipt is the next connection.
  std::ofstream(dir_ / "after.txt") << "NEXT\n";
  EXPECT_EQ(FinalState(PrintJob(dir_ / "after.txt", "text/plain")), "completed");
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "NEXT\n" + kCut));
}

// The local `nobody`, who may neither open the drawer nor set up the printer: whatever the framing
// that hides such a command, it never reaches the printer, and the job says so; an
// administrator's job prints as it came.
TEST_F(PrinterApp, SmuggledCommandsNeverReachThePrinter) {
  fs::permissions(dir_, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  for (const SmuggledCommand& test : SmuggledCommands())
    for (const bool asNobody : {true, false}) {
      const fs::path file = dir_ / "smuggled.bin";
      std::ofstream(file, std::ios::binary) << test.job;
      fs::permissions(file, fs::perms::others_read, fs::perm_options::add);
      const std::string command =
          "ipptool -tv -f " + Quote(file) +
          " -d filetype=application/octet-stream -d copies=1 -d darkness=0 -d cut=job"
          " -d drawer=none -d pin=pin-2 -d codepage=as-sent -d bands=long -d blank=trim " +
          Quote(Uri("/ipp/print/receipt")) + " " + ReadableTestFile("print-parity.test");
      const int id = JobId(asNobody ? AsNobody(command) : Shell(command).output);
      ASSERT_GT(id, 0) << test.what;
      const bool refused = asNobody && test.sent.empty();
      const std::string state = FinalState(id);
      EXPECT_EQ(state, refused ? "aborted" : "completed") << test.what << JobLog(dir_ / "app.log", id);
      const std::string shown =
          Ipp("/ipp/print/receipt", SOURCE_DIR "/tests/printer_app/job-state.test",
              "-d job=" + std::to_string(id))
              .output;
      if (refused) {
        EXPECT_NE(shown.find("document-unprintable-error"), std::string::npos) << shown;
        EXPECT_NE(shown.find("Nothing was printed"), std::string::npos) << shown;
        continue;
      }
      EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + (asNobody ? test.sent : test.job) + kCut))
          << test.what << (asNobody ? ", as nobody" : ", as root");
      EXPECT_EQ(shown.find("left out") != std::string::npos, asNobody) << test.what << shown;
    }
}

// The POS client libraries' receipts from `nobody`: every byte arrives but the drawer's and the
// buzzer's commands, and the job says what was left out.
TEST_F(PrinterApp, PosLibraryReceiptsArriveWholeButTheDrawer) {
  fs::permissions(dir_, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  for (const char* receipt : {"escpos", "node-thermal-printer-epson", "node-thermal-printer-tanca",
                              "node-thermal-printer-custom"}) {
    const std::string folder = SOURCE_DIR "/tests/printer/pos_receipts/";
    const fs::path file = dir_ / "pos.bin";
    fs::copy_file(folder + receipt + ".bin", file, fs::copy_options::overwrite_existing);
    fs::permissions(file, fs::perms::others_read, fs::perm_options::add);
    const int id = JobId(AsNobody(
        "ipptool -tv -f " + Quote(file) +
        " -d filetype=application/octet-stream -d copies=1 -d darkness=0 -d cut=job"
        " -d drawer=none -d pin=pin-2 -d codepage=as-sent -d bands=long -d blank=trim " +
        Quote(Uri("/ipp/print/receipt")) + " " + ReadableTestFile("print-parity.test")));
    ASSERT_GT(id, 0) << receipt;
    EXPECT_EQ(FinalState(id), "completed") << receipt << JobLog(dir_ / "app.log", id);
    EXPECT_EQ(ToHex(NextJobBytes()),
              ToHex(kPrologue + ReadFile(folder + receipt + ".guest.bin") + kCut))
        << receipt;
    const std::string shown = Ipp("/ipp/print/receipt", SOURCE_DIR "/tests/printer_app/job-state.test",
                                  "-d job=" + std::to_string(id))
                                  .output;
    EXPECT_NE(shown.find("The job's drawer commands were left out: this client may not open the "
                         "drawer."),
              std::string::npos)
        << shown;
  }
}

TEST_F(PrinterApp, OtherPeoplesJobsAreNeitherShownNorCancelled) {
  std::ofstream(dir_ / "order.txt") << "ORDER 12\n";
  const Command held = Shell("ipptool -tv -f " + Quote(dir_ / "order.txt") + " " +
                             Quote(Uri("/ipp/print/receipt")) + " " + HeldJobTest());
  const int id = JobId(held.output);
  ASSERT_GT(id, 0) << held.output;
  const std::string printer = Quote(Uri("/ipp/print/receipt"));
  const std::string listed =
      AsNobody("ipptool -tv " + printer + " " + ReadableTestFile("get-jobs.test"));
  EXPECT_EQ(listed.find("alice-private-order"), std::string::npos) << listed;
  EXPECT_NE(AsNobody("ipptool -tv -d job=" + std::to_string(id) + " " + printer + " " +
                     ReadableTestFile("cancel-job.test"))
                .find("client-error-forbidden"),
            std::string::npos);
  EXPECT_NE(Ipp("/ipp/print/receipt", SOURCE_DIR "/tests/printer_app/get-jobs.test")
                .output.find("alice-private-order"),
            std::string::npos);
  EXPECT_EQ(Ipp("/ipp/print/receipt", SOURCE_DIR "/tests/printer_app/cancel-job.test",
                "-d job=" + std::to_string(id))
                .status,
            0);
  EXPECT_EQ(FinalState(id), "canceled");
}

// At its defaults the app listens on loopback alone: the machine's network address finds nothing.
TEST_F(PrinterApp, NothingListensOnTheNetworkAddress) {
  const std::string address = Shell("hostname -I | cut -d' ' -f1").output;
  ASSERT_FALSE(address.empty());
  const std::string url = "http://" + address.substr(0, address.find_first_of(" \n")) + ":" +
                          std::to_string(port_) + "/";
  EXPECT_EQ(Shell("curl -s -o /dev/null -w '%{http_code}' --max-time 5 " + Quote(url)).output,
            "000");
}

// A Print-Job whose document ends early: the client sends `length` bytes of `file` and closes its
// side, as a client that died does. The job's id from the response, 0 for none.
int PrintCutShort(int port, const fs::path& file, const char* format, size_t length) {
  ipp_t* request = ippNewRequest(IPP_OP_PRINT_JOB);
  const std::string uri = "ipp://localhost:" + std::to_string(port) + "/ipp/print/receipt";
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "root");
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, format);
  std::string body;
  ippWriteIO(
      &body,
      [](void* to, ipp_uchar_t* bytes, size_t size) -> ssize_t {
        static_cast<std::string*>(to)->append(reinterpret_cast<char*>(bytes), size);
        return static_cast<ssize_t>(size);
      },
      1, nullptr, request);
  ippDelete(request);
  body += ReadFile(file).substr(0, length);
  const std::string head = "POST /ipp/print/receipt HTTP/1.1\r\nHost: localhost\r\n"
                           "Content-Type: application/ipp\r\nContent-Length: " +
                           std::to_string(body.size() + 1) + "\r\n\r\n";
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  std::string response;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size()) &&
      write(fd, body.data(), body.size()) == static_cast<ssize_t>(body.size())) {
    shutdown(fd, SHUT_WR);
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) response.append(buffer, size_t(got));
  }
  close(fd);
  const size_t at = response.find("job-id");  // the attribute's name, then its 4-byte value
  if (at == std::string::npos || at + 12 > response.size()) return 0;
  const auto* value = reinterpret_cast<const unsigned char*>(response.data() + at + 8);
  return (value[0] << 24) | (value[1] << 16) | (value[2] << 8) | value[3];
}

TEST_F(PrinterApp, DamagedDocumentsAbortAndTheNextJobPrints) {
  ASSERT_EQ(Shell("pdftoppm -r 100 -png -singlefile " SOURCE_DIR "/examples/receipt.pdf " +
                  Quote(dir_ / "whole") +
                  " && pdftoppm -r 100 -jpeg -singlefile " SOURCE_DIR "/examples/receipt.pdf " +
                  Quote(dir_ / "whole"))
                .status,
            0);
  const auto cut = [&](const fs::path& from, const std::string& to, double share) {
    const std::string bytes = ReadFile(from);
    std::ofstream(dir_ / to, std::ios::binary) << bytes.substr(0, bytes.size() * share);
    return dir_ / to;
  };
  std::string garbage = ReadFile(dir_ / "whole.png").substr(0, 33);  // signature and header
  garbage += std::string(4000, '\x5a');
  std::ofstream(dir_ / "garbage.png", std::ios::binary) << garbage;
  std::ofstream(dir_ / "page.ps") << "%!PS-Adobe-3.0\nshowpage\n";
  const struct {
    fs::path file;
    std::string format;
    bool aborted;  // else it may also end completed, with what could be read
  } cases[] = {
      {cut(dir_ / "whole.png", "half.png", 0.5), "image/png", true},
      {dir_ / "garbage.png", "image/png", true},
      {cut(dir_ / "whole.jpg", "half.jpg", 0.5), "image/jpeg", false},
      {cut(WritePwgRaster(dir_ / "whole.pwg"), "half.pwg", 0.6), "image/pwg-raster", true},
      {SOURCE_DIR "/examples/receipt.pdf", "text/plain", true},
      {dir_ / "page.ps", "text/plain", true},
  };
  for (const auto& c : cases) {
    const int id = PrintJob(c.file, c.format);
    ASSERT_GT(id, 0) << c.file;
    const std::string state = FinalState(id);
    if (c.aborted)
      EXPECT_EQ(state, "aborted") << c.file;
    else
      EXPECT_TRUE(state == "aborted" || state == "completed") << c.file << ": " << state;
  }
  // A raster page whose rows end early, from a client that stopped sending: PWG and Apple raster,
  // rows that do not compress, so that 60 % of the file is inside the page.
  const auto noise = [](size_t, unsigned y, std::string& line) {
    for (size_t x = 0; x < line.size(); x++) line[x] = static_cast<char>((x * 31 + y * 7) % 251);
  };
  for (const auto& [mode, format] : {std::pair{CUPS_RASTER_WRITE_PWG, "image/pwg-raster"},
                                     std::pair{CUPS_RASTER_WRITE_APPLE, "image/urf"}}) {
    const fs::path page = WritePwgLines(dir_ / "noise.ras", "om_80mm-roll_80x297mm", "sgray_8",
                                        203, {100}, noise, 0, mode);
    const int id = PrintCutShort(port_, page, format, fs::file_size(page) * 6 / 10);
    ASSERT_GT(id, 0) << format;
    EXPECT_EQ(FinalState(id), "aborted") << format;
  }
  // The app spools a raster document before it prints it: one cut short prints nothing.
  EXPECT_NE(ReadFile(dir_ / "app.log").find("The document did not arrive whole."),
            std::string::npos);
  EXPECT_LT(fs::file_size(dir_ / "app.log"), 4u << 20);
  std::ofstream(dir_ / "next.txt") << "NEXT\n";
  const int next = PrintJob(dir_ / "next.txt", "text/plain");
  EXPECT_EQ(FinalState(next), "completed");
  const int id = PrintJob(dir_ / "half.png", "image/png");
  EXPECT_EQ(FinalState(id), "aborted");
  EXPECT_NE(ReadFile(dir_ / "app.log").find("The PNG image is damaged"), std::string::npos);
}

TEST_F(PrinterApp, AddPrinterAndDevicesWorkWithoutAvahi) {
  const std::string page = "http://localhost:" + std::to_string(port_) + "/addprinter";
  const Command add = Shell("curl -s " + Quote(page));
  EXPECT_EQ(add.status, 0);
  EXPECT_NE(add.output.find("Add Printer"), std::string::npos) << add.output;
  EXPECT_EQ(Shell(Quote(dir_ / program_) + " devices").status, 0);
  EXPECT_EQ(Ipp("/ipp/print/receipt", "get-printer-attributes.test").status, 0);
}

// PAPPL 1.3 keeps printer defaults of vendor attributes but never hands them to a job.
TEST_F(PrinterApp, PrinterDefaultsApplyToJobsThatNameNoChoice) {
  const auto setDefaults = [&](const char* cut, const char* drawer) {
    return Ipp("/ipp/print/receipt", SOURCE_DIR "/tests/printer_app/set-defaults.test",
               std::string("-d cut=") + cut + " -d drawer=" + drawer)
        .status;
  };
  ASSERT_EQ(setDefaults("none", "after"), 0);
  std::ofstream(dir_ / "plain.txt") << "PLAIN\n";
  const int id = PrintJob(dir_ / "plain.txt", "text/plain");
  EXPECT_EQ(FinalState(id), "completed");
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "PLAIN\n" + kPulse));
  ASSERT_EQ(setDefaults("job", "none"), 0);
}

// An administrator's web form, posted from a page of another port of this host or of another site
// with the session's own token, is refused and changes nothing; from the app's own page it saves.
TEST_F(PrinterApp, WebFormsRefusePostsFromAnotherPortOrSite) {
  const std::string own = "http://localhost:" + std::to_string(port_);
  const std::string jar = Quote(dir_ / "forms.jar");
  const auto curl = [&](const std::string& words) {
    return Shell("curl -s -b " + jar + " -c " + jar + " " + words + " " +
                 Quote(own + "/receipt/printing"))
        .output;
  };
  const std::string form = curl("");
  const std::string mark = "name=\"session\" value=\"";
  const size_t at = form.find(mark);
  ASSERT_NE(at, std::string::npos) << form;
  const std::string session = form.substr(at + mark.size(), 64);
  const auto drawer = [&] {
    return IppValue(
        Ipp("/ipp/print/receipt", SOURCE_DIR "/tests/printer_app/receipt-defaults.test").output,
        "cash-drawer-default");
  };
  ASSERT_EQ(drawer(), "none");
  const auto post = [&](const std::string& header) {
    return curl("-o /dev/null -w '%{http_code}' -H " + Quote(header) + " -d " +
                Quote("session=" + session + "&cash-drawer=after"));
  };
  for (const std::string& header : std::vector<std::string>{
           "Origin: http://localhost:" + std::to_string(port_ + 1),
        "Referer: http://localhost:631/admin", "Origin: http://localhost",
        "Origin: https://evil.example", "Referer: http://evil.example/receipt/printing",
        "Origin: http://localhost.evil.example:" + std::to_string(port_)}) {
    EXPECT_EQ(post(header), "403") << header;
    EXPECT_EQ(drawer(), "none") << header;
  }
  EXPECT_EQ(post("Origin: " + own), "200");
  EXPECT_EQ(drawer(), "after");
  ASSERT_EQ(Ipp("/ipp/print/receipt", SOURCE_DIR "/tests/printer_app/set-defaults.test",
                "-d cut=job -d drawer=none")
                .status,
            0);
}

// Every job the printer received on connections since `from`, in order.
std::vector<std::string> PrintedSince(const fs::path& folder, int from) {
  std::vector<std::string> texts;
  for (int n = from; fs::exists(folder / ("connection-" + std::to_string(n) + ".bin")); n++) {
    // PAPPL keeps the connection open while jobs are queued: one can carry several.
    std::string bytes = ReadFile(folder / ("connection-" + std::to_string(n) + ".bin"));
    for (size_t at; (at = bytes.find(kStatusQuestion)) != std::string::npos;)
      bytes.erase(at, kStatusQuestion.size());
    for (size_t at = bytes.find(kPrologue); at != std::string::npos;) {
      const size_t next = bytes.find(kPrologue, at + kPrologue.size());
      texts.push_back(bytes.substr(at, next - at));
      at = next;
    }
  }
  return texts;
}

// The till's rush hour: ten clients at once, twenty jobs each, in two rounds.
TEST_F(PrinterApp, TenClientsAtOncePrintEveryJobOnceAndInOrder) {
  int first = 1;
  while (fs::exists(dir_ / ("printer/connection-" + std::to_string(first) + ".bin"))) first++;
  const fs::path jobs = dir_ / "rush";
  fs::create_directories(jobs);
  const auto round = [&](int from, int to) {
    std::string clients;
    for (int c = 0; c < 10; c++) {
      std::string loop;
      for (int j = from; j < to; j++) {
        const fs::path file = jobs / ("c" + std::to_string(c) + "-" + std::to_string(j) + ".txt");
        std::ofstream(file) << "client " << c << " job " << j << "\n";
        loop += "ipptool -t -f " + Quote(file) + " -d filetype=text/plain " +
                Quote(Uri("/ipp/print/receipt")) + " print-job.test >/dev/null && ";
      }
      clients += "(" + loop + "true) & ";
    }
    return Shell(clients + "wait").status;
  };
  const auto printed = [&](size_t count) {
    return WaitUntil([&] { return PrintedSince(dir_ / "printer", first).size() >= count; },
                     std::chrono::seconds(120));
  };
  ASSERT_EQ(round(0, 12), 0);
  ASSERT_TRUE(printed(120)) << PrintedSince(dir_ / "printer", first).size();
  // Memory is compared once the printer's history of completed jobs is full (100 kept), so that
  // what the next jobs add is what they leave behind.
  const auto completed = [] {
    const std::string out = Ipp("/ipp/print/receipt", SOURCE_DIR "/tests/printer_app/jobs-in-state.test",
                                "-d which=completed").output;
    size_t n = 0;
    for (size_t at = 0; (at = out.find("job-id (integer)", at)) != std::string::npos; at++) n++;
    return n;
  };
  ASSERT_TRUE(WaitUntil([&] { return completed() == 100; })) << completed();
  [[maybe_unused]] const long afterFirstRound = MemoryKiB(app_, "VmRSS");  // read in the plain build
  ASSERT_EQ(round(12, 20), 0);
  ASSERT_TRUE(printed(200)) << PrintedSince(dir_ / "printer", first).size();
  const std::vector<std::string> texts = PrintedSince(dir_ / "printer", first);
  EXPECT_EQ(texts.size(), 200u);
  int next[10] = {};
  for (const std::string& text : texts) {
    int c = -1, j = -1;
    ASSERT_EQ(sscanf(text.c_str() + kPrologue.size(), "client %d job %d", &c, &j), 2) << text;
    ASSERT_TRUE(c >= 0 && c < 10);
    EXPECT_EQ(j, next[c]) << "client " << c;  // each job once, each client's in order
    next[c] = j + 1;
    EXPECT_EQ(text, kPrologue + "client " + std::to_string(c) + " job " + std::to_string(j) + "\n" +
                        kCut);
  }
#if !defined(__SANITIZE_ADDRESS__)
  // The sanitizer's quarantine holds freed memory on purpose; the plain build shows the app's own.
  EXPECT_LE(MemoryKiB(app_, "VmRSS"), afterFirstRound * 11 / 10) << afterFirstRound;
#endif
  for (int n = first; fs::exists(dir_ / ("printer/connection-" + std::to_string(n) + ".bin")); n++)
    seen_.insert(n);
}

}  // namespace
