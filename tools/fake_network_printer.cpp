// fake-network-printer: a network receipt printer on 127.0.0.1 for the printer app's tests. It
// records what each connection sends, and answers DLE EOT requests with the paper state that the
// file FOLDER/paper names ("ok", "low", "out"; "silent" or no file: no answer). While the file
// FOLDER/stall exists it reads nothing, as a printer whose buffer is full.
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

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  signal(SIGPIPE, SIG_IGN);
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 16) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return 1;
  {
    std::ofstream(folder + "/port.part") << ntohs(address.sin_port) << "\n";
    rename((folder + "/port.part").c_str(), (folder + "/port").c_str());
  }
  std::map<int, Connection> connections;
  int next = 1;
  for (;;) {
    std::vector<pollfd> fds = {{listener, POLLIN, 0}};
    const bool stalled = std::ifstream(folder + "/stall").good();
    if (!stalled)
      for (const auto& [fd, c] : connections) fds.push_back({fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), stalled ? 20 : -1) < 0) continue;
    if (fds[0].revents & POLLIN) {
      const int fd = accept(listener, nullptr, nullptr);
      if (fd >= 0) {
        const std::string name = folder + "/connection-" + std::to_string(next);
        connections[fd] = {fopen((name + ".bin").c_str(), "wb"), next++, {}};
      }
    }
    for (size_t i = 1; i < fds.size(); i++) {
      if (fds[i].revents == 0) continue;
      Connection& c = connections[fds[i].fd];
      unsigned char bytes[65536], answers[sizeof bytes];
      const ssize_t got = read(fds[i].fd, bytes, sizeof bytes);
      if (got <= 0) {
        fclose(c.record);
        std::ofstream(folder + "/connection-" + std::to_string(c.number) + ".done");
        close(fds[i].fd);
        connections.erase(fds[i].fd);
        continue;
      }
      fwrite(bytes, 1, got, c.record);
      fflush(c.record);
      const size_t count = AnswerStatusRequests(c.scanner, bytes, got, answers);
      bool silent = true;
      const unsigned char paper = PaperAnswer(folder, silent);
      if (count > 0 && !silent) {
        for (size_t a = 0; a < count; a++) answers[a] = paper;
        write(fds[i].fd, answers, count);
      }
    }
  }
}
