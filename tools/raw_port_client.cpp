// raw-port-client: a till that prints to "a network printer at an address, port 9100", for the
// printer app's tests. It connects and runs its steps in order, then closes:
//   raw-port-client HOST PORT STEP...
//     send:FILE   the file's bytes
//     hex:HEX     the bytes written in hex (1b7000)
//     ask:N       DLE EOT N; prints "answer N XX" (the byte in hex) or "answer N none" when no byte
//                 comes within 1 s
//     pause:MS    sends nothing for MS milliseconds
//     hold        sends nothing more and keeps the connection open until killed (a stalled till)
// Exit status 0 once every step ran, 1 when the connection failed.
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

int Connect(const char* host, const char* port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, port, &hints, &found) != 0) return -1;
  int fd = -1;
  for (addrinfo* at = found; at != nullptr && fd < 0; at = at->ai_next) {
    fd = socket(at->ai_family, at->ai_socktype, 0);
    if (fd >= 0 && connect(fd, at->ai_addr, at->ai_addrlen) != 0) {
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  return fd;
}

bool SendAll(int fd, const std::string& bytes) {
  for (size_t sent = 0; sent < bytes.size();) {
    const ssize_t put = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (put <= 0) return false;
    sent += static_cast<size_t>(put);
  }
  return true;
}

std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    fprintf(stderr, "usage: raw-port-client HOST PORT STEP...\n");
    return 2;
  }
  const int fd = Connect(argv[1], argv[2]);
  if (fd < 0) {
    fprintf(stderr, "raw-port-client: cannot connect to %s:%s\n", argv[1], argv[2]);
    return 1;
  }
  for (int i = 3; i < argc; i++) {
    const std::string step = argv[i];
    bool sent = true;
    if (step.rfind("send:", 0) == 0) {
      std::ifstream file(step.substr(5), std::ios::binary);
      sent = SendAll(fd, std::string(std::istreambuf_iterator<char>(file), {}));
    } else if (step.rfind("hex:", 0) == 0) {
      sent = SendAll(fd, FromHex(step.substr(4)));
    } else if (step.rfind("ask:", 0) == 0) {
      const int n = std::stoi(step.substr(4));
      sent = SendAll(fd, std::string{'\x10', '\x04', static_cast<char>(n)});
      pollfd ready{fd, POLLIN, 0};
      unsigned char answer;
      if (sent && poll(&ready, 1, 1000) > 0 && recv(fd, &answer, 1, 0) == 1)
        printf("answer %d %02X\n", n, answer);
      else
        printf("answer %d none\n", n);
      fflush(stdout);
    } else if (step.rfind("pause:", 0) == 0) {
      usleep(static_cast<useconds_t>(std::stoi(step.substr(6))) * 1000);
    } else if (step == "hold") {
      printf("holding\n");
      fflush(stdout);
      for (;;) pause();
    }
    if (!sent) {
      fprintf(stderr, "raw-port-client: the connection ended at %s\n", step.c_str());
      return 1;
    }
  }
  close(fd);
  return 0;
}
