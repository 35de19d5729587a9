// The printer app's tests at its default folders: an app of the test's own in a mount namespace of
// its own, whose /var/spool and /var/lib are the test's.
#pragma once

#include "app_fixture.h"

// An app of its own at the default folders, in a mount namespace whose /var/spool and /var/lib are
// the test's, so that the machine's own stay untouched.
class AppAtDefaultFolders : public PrinterApp {
 protected:
  // Its log in root/app.log, or where `logFile` says ("-": standard error, root/app.out). With
  // `onDisk`, /var/spool and /var/lib are on the small file system in root/disk.img (SmallDisk),
  // which only the app's namespace sees (InOwnNamespace).
  pid_t StartOwnApp(const fs::path& root, int port, const std::string& logFile = "",
                    bool onDisk = false) {
    const fs::path folders = onDisk ? root / "disk" : root;
    fs::create_directories(folders);
    const std::string mountDisk = "mount -o loop " + Quote(root / "disk.img") + " " +
                                  Quote(folders) + " && mkdir -p " + Quote(folders / "spool") +
                                  " " + Quote(folders / "lib") + " && ";
    fs::create_directories(folders / "spool");
    fs::create_directories(folders / "lib");
    const std::string command =
        (onDisk ? mountDisk : "") + "mount --bind " + Quote(folders / "spool") +
        " /var/spool && mount --bind " + Quote(folders / "lib") + " /var/lib && exec " +
        Quote(OwnProgram()) +
        " server -o server-port=" + std::to_string(port) + " -o server-options=no-tls" +
        " -o log-file=" + Quote(logFile.empty() ? (root / "app.log").string() : logFile) +
        " -o log-level=debug";
    const pid_t pid =
        Spawn({"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", command},
              root / "app.out");
    EXPECT_TRUE(WaitUntil([&] {
      return OwnIpp(port, "/ipp/system", SOURCE_DIR "/tests/printer_app/system-attributes.test")
                 .status == 0;
    })) << ReadFile(root / "app.out");
    return pid;
  }

  // A file system of `kib` KiB in root/disk.img, none of it kept for root.
  static void SmallDisk(const fs::path& root, int kib) {
    ASSERT_EQ(Shell("truncate -s " + std::to_string(kib) + "K " + Quote(root / "disk.img") +
                    " && mkfs.ext4 -q -F -m 0 " + Quote(root / "disk.img"))
                  .status,
              0);
  }

  // A command in the namespace of the app `pid`, which sees its own /var/spool and /var/lib.
  static Command InOwnNamespace(pid_t pid, const std::string& command) {
    return Shell("nsenter -t " + std::to_string(pid) + " -m sh -c " + Quote(command));
  }

  static Command OwnIpp(int port, const std::string& path, const std::string& test,
                        const std::string& words = "") {
    return Shell("ipptool -tv " + words + " " +
                 Quote("ipp://localhost:" + std::to_string(port) + path) + " " + Quote(test));
  }

  // Pause-Printer or Resume-Printer for the till on the app at `port`: ipptool's exit status.
  static int PauseTill(int port, const char* operation) {
    return OwnIpp(port, "/ipp/print/till", SOURCE_DIR "/tests/printer_app/pause-printer.test",
                  std::string("-d operation=") + operation)
        .status;
  }

  // The printer `name` ("till") on the app at `port`, for the printer at 127.0.0.1's port
  // `printerPort`.
  static bool AddTill(int port, const std::string& printerPort, const std::string& name = "till") {
    return OwnIpp(port, "/ipp/system", SOURCE_DIR "/tests/printer_app/create-printer.test",
                  "-d name=" + name + " -d driver=vorn_80mm -d device=socket://127.0.0.1:" +
                      printerPort.substr(0, printerPort.find('\n')))
               .status == 0;
  }

  // What a stopped app of the test's own leaves: its socket and lock in /run, and its folder.
  static void ForgetOwnApp(const fs::path& root) {
    std::error_code gone;
    for (const char* end : {".sock", ".sock.lock"})
      fs::remove("/run/" + OwnProgram().filename().string() + end, gone);
    fs::remove_all(root);
  }

  // A name of its own: PAPPL's local socket is named after the program.
  static fs::path OwnProgram() {
    const fs::path own = dir_ / (program_ + "-own");
    if (!fs::exists(own)) fs::create_symlink(BIN_DIR "/vorn-printer-app", own);
    return own;
  }
};
