// vorn-printer-app's state and spool across kills and a full disk: a job id is never given twice,
// an acknowledged job is never lost, and a full disk refuses documents before they are
// acknowledged and keeps the state file whole.
#include <map>
#include <regex>
#include <set>

#include "app_default_folders.h"
#include "ipptool_output.h"

namespace {

const char kState[] = "/var/lib/vorn-printer-app.state";

std::vector<int> JobIds(const std::string& output) {
  std::vector<int> ids;
  for (const std::string& id : IppValues(output, "job-id")) ids.push_back(atoi(id.c_str()));
  return ids;
}

// Kills at many moments of bursts, each after a few acknowledgements: every acknowledged job is
// there after the next start, and no id is given to two jobs. The printer is one that nothing
// answers at, so that every job stays queued.
TEST_F(AppAtDefaultFolders, KillsNeverGiveAJobIdTwiceNorLoseAnAcknowledgedJob) {
  const fs::path root = MakeTempDir("vorn-app-ids");
  const int port = FreePort();
  pid_t app = StartOwnApp(root, port);
  ASSERT_TRUE(AddTill(port, std::to_string(FreePort())));
  std::ofstream(root / "sale.txt") << "SALE\n";
  std::map<int, int> roundOf;  // each acknowledged id, and the round that was given it
  for (int round = 0; round < 6; round++) {
    const fs::path out = root / ("burst" + std::to_string(round) + ".out");
    const pid_t burst = Spawn(  // a session of its own: its last ipptool goes with it
        {"/usr/bin/setsid", "/bin/sh", "-c",
         "for i in 1 2 3 4 5 6 7 8 9 10; do ipptool -tv -f " + Quote(root / "sale.txt") +
             " -d filetype=text/plain " +
             Quote("ipp://localhost:" + std::to_string(port) + "/ipp/print/till") +
             " print-job.test; done"},
        out);
    ASSERT_TRUE(WaitUntil([&] { return JobIds(ReadFile(out)).size() >= 1u + round % 3; }, kGuard))
        << round;
    kill(app, SIGKILL);
    kill(-burst, SIGKILL);
    waitpid(app, nullptr, 0);
    waitpid(burst, nullptr, 0);
    for (const int id : JobIds(ReadFile(out))) {
      EXPECT_EQ(roundOf.count(id), 0u) << "job " << id << " given in rounds " << roundOf[id]
                                       << " and " << round;
      roundOf[id] = round;
    }
    app = StartOwnApp(root, port);
    for (const auto& [id, given] : roundOf)
      EXPECT_EQ(OwnIpp(port, "/ipp/print/till", SOURCE_DIR "/tests/printer_app/job-state.test",
                       "-d job=" + std::to_string(id))
                    .status,
                0)
          << "job " << id << " of round " << given << " lost after round " << round;
  }
  Stop(app);
  ForgetOwnApp(root);
}

// /var/lib and /var/spool on one small file system: a document larger than the room left is
// refused before it is acknowledged; with the disk full, a save fails, keeps the previous state
// file and is tried again once there is room; the printer and a queued job survive a kill.
TEST_F(AppAtDefaultFolders, AFullDiskRefusesTheDocumentAndKeepsTheState) {
  const fs::path root = MakeTempDir("vorn-app-full");
  SmallDisk(root, 4096);
  const int port = FreePort();
  pid_t app = StartOwnApp(root, port, "", true);
  ASSERT_TRUE(AddTill(port, ReadFile(dir_ / "printer/port")));
  ASSERT_EQ(PauseTill(port, "Pause-Printer"), 0);
  const auto print = [&](const fs::path& file) {
    return OwnIpp(port, "/ipp/print/till", "print-job.test",
                  "-f " + Quote(file) + " -d filetype=text/plain");
  };
  const auto state = [&] { return InOwnNamespace(app, std::string("cat ") + kState).output; };
  const auto queued = [&] {
    const std::string out = OwnIpp(port, "/ipp/print/till", "get-printer-attributes.test").output;
    const std::string count = IppValue(out, "queued-job-count");
    return count.empty() ? -1 : atoi(count.c_str());
  };
  std::string text;
  while (text.size() < (6u << 20)) text += "A LONG RECEIPT LINE\n";
  std::ofstream(root / "large.txt") << text;
  const Command large = print(root / "large.txt");
  EXPECT_NE(large.output.find("server-error-temporary"), std::string::npos) << large.output;
  EXPECT_NE(large.output.find("Not enough room for the document"), std::string::npos);
  EXPECT_EQ(queued(), 0);
  // The disk full: the small job is refused too, and the save that follows fails.
  ASSERT_TRUE(WaitUntil([&] { return state().find("</Printer>\n") != std::string::npos; }));
  const std::string before = state();
  // Filled to its last block: ext4 refuses a large write while a few blocks are still held back.
  InOwnNamespace(app, "mkdir /var/lib/filler && cat /dev/zero > /var/lib/filler/0; sync; "
                      "for n in $(seq 1 400); do head -c 1024 /dev/zero > /var/lib/filler/$n || "
                      "break; done; sync");
  std::ofstream(root / "small.txt") << "SMALL\n";
  const Command refused = print(root / "small.txt");
  EXPECT_NE(refused.output.find("server-error-temporary"), std::string::npos)
      << refused.output << InOwnNamespace(app, "df /var/lib; ls -la /var/lib /var/spool/*").output;
  ASSERT_TRUE(WaitUntil([&] {
    return ReadFile(root / "app.log").find("Unable to save the state") != std::string::npos;
  }));
  EXPECT_EQ(state(), before);
  // Room again: the save is tried again and succeeds, and a job is taken and kept across a kill.
  InOwnNamespace(app, "rm -r /var/lib/filler");
  ASSERT_TRUE(WaitUntil([&] { return state() != before; }));
  const Command small = print(root / "small.txt");
  ASSERT_GT(JobId(small.output), 0) << small.output;
  kill(app, SIGKILL);
  waitpid(app, nullptr, 0);
  app = StartOwnApp(root, port, "", true);
  EXPECT_EQ(OwnIpp(port, "/ipp/print/till", SOURCE_DIR "/tests/printer_app/job-state.test",
                   "-d job=" + std::to_string(JobId(small.output)))
                .status,
            0);
  ASSERT_EQ(PauseTill(port, "Resume-Printer"), 0);
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "SMALL\n" + kCut));
  // The spool holds only the documents of jobs not ended.
  EXPECT_TRUE(WaitUntil(
      [&] { return InOwnNamespace(app, "ls /var/spool/vorn-printer-app").output.empty(); }))
      << InOwnNamespace(app, "ls /var/spool/vorn-printer-app").output;
  Stop(app);
  ForgetOwnApp(root);
}

// A job that was printing when the app died, its name holding quotes and a state of its own: the
// start reads the line as PAPPL wrote it (every value quoted, a backslash before a quote inside),
// finds the job's own state and prints the job again. The part file of a save cut off by the kill
// is removed.
TEST_F(AppAtDefaultFolders, TheCrashRequeueReadsQuotedNames) {
  const fs::path root = MakeTempDir("vorn-app-quoted");
  const int port = FreePort();
  pid_t app = StartOwnApp(root, port);
  ASSERT_TRUE(AddTill(port, ReadFile(dir_ / "printer/port")));
  ASSERT_EQ(PauseTill(port, "Pause-Printer"), 0);
  std::ofstream(root / "quoted.txt") << "QUOTED\n";
  const char* name = R"(void " state="9"" sale)";
  const Command sent =
      OwnIpp(port, "/ipp/print/till", SOURCE_DIR "/tests/printer_app/print-named.test",
             "-f " + Quote(root / "quoted.txt") + " -d filetype=text/plain -d name=" + Quote(name));
  const int id = JobId(sent.output);
  ASSERT_GT(id, 0) << sent.output;
  Stop(app);
  // As a kill in the middle of the job would have left it: processing. PAPPL writes a line's
  // values in the order of their names: the name, and the state inside it, come before the state.
  const fs::path state = root / "lib/vorn-printer-app.state";
  std::string saved = ReadFile(state);
  const std::string quoted = R"( name="void \" state=\"9\"\" sale")";
  const size_t at = saved.find(" id=\"" + std::to_string(id) + "\"" + quoted);
  ASSERT_NE(at, std::string::npos) << saved;
  const size_t own = saved.find(" state=\"3\"", at);
  ASSERT_LT(own, saved.find('\n', at)) << saved;
  saved[own + 8] = '5';
  std::ofstream(state) << saved;
  std::ofstream(state.string() + ".part") << "<Printer cut";
  app = StartOwnApp(root, port);
  // Gone, or a save's own by now.
  EXPECT_NE(ReadFile(state.string() + ".part"), "<Printer cut");
  ASSERT_EQ(PauseTill(port, "Resume-Printer"), 0);
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "QUOTED\n" + kCut)) << saved;
  EXPECT_NE(ReadFile(root / "app.log")
                .find("The job was printing when the app stopped: it prints again from its start."),
            std::string::npos);
  Stop(app);
  ForgetOwnApp(root);
}

}  // namespace
