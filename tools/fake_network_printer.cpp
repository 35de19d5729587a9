// fake-network-printer: a network receipt printer on 127.0.0.1 for the printer app's tests. It
// records what each connection sends, and answers DLE EOT requests from the state that the file
// FOLDER/status names (status_answers.h: "ok", "low", "out", "cover-open", "cutter-error",
// "offline", "drawer-open", ...; "silent" or no file: no answer). While the file
// FOLDER/stall exists it reads nothing, as a printer whose buffer is full; while FOLDER/slow exists
// it takes about 1 MB a second; while FOLDER/unplug exists it is gone: every connection closed,
// none accepted, until it listens on its port again; while FOLDER/hangup exists it accepts each
// connection and closes it at once, having read nothing.
//   fake-network-printer FOLDER   listens on a free port, written to FOLDER/port
//                                 -> FOLDER/connection-N.bin, complete once
//                                 FOLDER/connection-N.done exists
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "status_answers.h"

namespace {

struct Connection {
  FILE* record;
  int number;
  StatusScanner scanner;
};

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// A socket on the printer's port, listening or only holding the port, so that no other program
// takes it while the printer is unplugged.
int Bind(sockaddr_in& address, bool listening) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const int yes = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
  const int buffer = 64 << 10;  // a printer's own buffer is small: a slow one holds its sender up
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      (listening && listen(fd, 16) != 0) ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void Finish(const std::string& folder, int fd, Connection& c) {
  fclose(c.record);
  std::ofstream(folder + "/connection-" + std::to_string(c.number) + ".done");
  close(fd);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  signal(SIGPIPE, SIG_IGN);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int listener = Bind(address, true);
  int holder = -1;  // the port while unplugged
  if (listener < 0) return 1;
  {
    std::ofstream(folder + "/port.part") << ntohs(address.sin_port) << "\n";
    rename((folder + "/port.part").c_str(), (folder + "/port").c_str());
  }
  std::map<int, Connection> connections;
  int next = 1;
  for (;;) {
    if (Exists(folder + "/unplug")) {
      for (auto& [fd, c] : connections) Finish(folder, fd, c);
      connections.clear();
      if (holder < 0) holder = Bind(address, false);
      if (listener >= 0 && holder >= 0) close(listener), listener = -1;
      usleep(20000);
      continue;
    }
    if (listener < 0 && (listener = Bind(address, true)) < 0) {
      usleep(20000);
      continue;
    }
    if (holder >= 0) close(holder), holder = -1;
    std::vector<pollfd> fds = {{listener, POLLIN, 0}};
    const bool stalled = Exists(folder + "/stall");
    const bool slow = Exists(folder + "/slow");
    if (!stalled)
      for (const auto& [fd, c] : connections) fds.push_back({fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), 20) < 0) continue;
    if (slow) usleep(4000);
    if (fds[0].revents & POLLIN) {
      const int fd = accept(listener, nullptr, nullptr);
      if (fd >= 0 && Exists(folder + "/hangup")) {
        std::ofstream(folder + "/connection-" + std::to_string(next) + ".bin");
        std::ofstream(folder + "/connection-" + std::to_string(next++) + ".done");
        close(fd);
      } else if (fd >= 0) {
        const std::string name = folder + "/connection-" + std::to_string(next);
        connections[fd] = {fopen((name + ".bin").c_str(), "wb"), next++, {}};
      }
    }
    for (size_t i = 1; i < fds.size(); i++) {
      if (fds[i].revents == 0) continue;
      Connection& c = connections[fds[i].fd];
      unsigned char bytes[65536], answers[sizeof bytes];
      const ssize_t got = read(fds[i].fd, bytes, slow ? 4096 : sizeof bytes);
      if (got <= 0) {
        Finish(folder, fds[i].fd, c);
        connections.erase(fds[i].fd);
        continue;
      }
      fwrite(bytes, 1, got, c.record);
      fflush(c.record);
      const size_t count =
          AnswerStatusRequests(c.scanner, bytes, got, answers, ReadPrinterState(folder));
      if (count > 0) write(fds[i].fd, answers, count);
    }
  }
}
