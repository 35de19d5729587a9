// fake-serial-printer: a serial receipt printer on a pseudo-terminal, for the tests of serial
// devices. Everything sent down the line is appended to FOLDER/line.bin; DLE EOT requests are
// answered from the state that FOLDER/status names (status_answers.h; "silent" or no file: no
// answer).
//   fake-serial-printer FOLDER   the terminal's path written to FOLDER/device
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "status_answers.h"

int main(int argc, char* argv[]) {
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 1;
  const std::string device = ptsname(master);
  // Held open, so that the line stays up between the program's own opens, and raw until they
  // set it.
  const int line = open(device.c_str(), O_RDWR | O_NOCTTY);
  termios raw{};
  if (line < 0 || tcgetattr(line, &raw) != 0) return 1;
  cfmakeraw(&raw);
  tcsetattr(line, TCSANOW, &raw);
  chmod(device.c_str(), 0666);  // CUPS's serial backend may run as another user
  FILE* record = fopen((folder + "/line.bin").c_str(), "ab");
  if (record == nullptr) return 1;
  {
    std::ofstream(folder + "/device.part") << device << "\n";
    rename((folder + "/device.part").c_str(), (folder + "/device").c_str());
  }
  StatusScanner scanner;
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, -1) < 0) continue;
    unsigned char bytes[65536], answers[sizeof bytes];
    const ssize_t got = read(master, bytes, sizeof bytes);
    if (got <= 0) continue;
    fwrite(bytes, 1, got, record);
    fflush(record);
    const size_t count = AnswerStatusRequests(scanner, bytes, got, answers, ReadPrinterState(folder));
    if (count > 0) write(master, answers, count);
  }
}
