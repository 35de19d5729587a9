// record-backend: a CUPS backend that records what reaches the printer, after putting a few stale
// bytes on the back channel the way a printer that spoke earlier would.
//   DEVICE_URI=record:/folder         -> /folder/job-<id>.bin
//   DEVICE_URI=record:/folder?slow    -> the same, read slowly, for cancellation tests
//   DEVICE_URI=record:/folder?answer  -> the same, answering status requests on the back channel;
//                                        /folder/job-<id>.answers says of each answer whether the
//                                        filter read it ("4 read") or left it ("4 unread")
#include <cups/sidechannel.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "status_answers.h"

namespace {

constexpr int kBackChannel = 3;

// Whether the filter takes the answer while it waits for one; bounded for a filter that never
// reads.
bool AwaitAnswerRead() {
  for (int i = 0; i < 3000; i++) {
    int pending = -1;
    if (ioctl(kBackChannel, FIONREAD, &pending) != 0) return false;
    if (pending == 0) return true;
    usleep(1000);
  }
  return false;
}

void Answer(StatusScanner& scanner, const char* bytes, size_t length, FILE* log) {
  unsigned char answers[4096];
  const size_t count =
      AnswerStatusRequests(scanner, reinterpret_cast<const unsigned char*>(bytes), length, answers);
  if (count == 0) return;
  const bool sent = cupsBackChannelWrite(reinterpret_cast<char*>(answers), count, 1.0) ==
                    static_cast<ssize_t>(count);
  fprintf(log, "%zu %s\n", count, sent && AwaitAnswerRead() ? "read" : "unread");
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 1) {
    puts("direct record \"Unknown\" \"Recording backend\"");
    return 0;
  }
  if (argc < 6 || argc > 7) return 1;
  signal(SIGPIPE, SIG_IGN);  // the back channel's reader may have gone already
  signal(SIGTERM, SIG_IGN);  // on cancel, record what the filters still send until they end

  const char* uri = getenv("DEVICE_URI");
  if (uri == nullptr || strncmp(uri, "record:", 7) != 0) return 1;
  std::string folder = uri + 7, mode;
  if (const size_t query = folder.find('?'); query != std::string::npos) {
    mode = folder.substr(query + 1);
    folder.resize(query);
  }
  const bool slow = mode == "slow";

  const char stale[] = "\x12\x00\x7f";
  cupsBackChannelWrite(stale, sizeof stale - 1, 1.0);

  const int in = argc == 7 ? open(argv[6], O_RDONLY) : 0;
  const std::string path = folder + "/job-" + argv[1] + ".bin";
  const std::string partial = path + ".part";
  const int out = open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  FILE* answers =
      mode == "answer" ? fopen((folder + "/job-" + argv[1] + ".answers").c_str(), "w") : nullptr;
  if (in < 0 || out < 0 || (mode == "answer" && answers == nullptr)) return 1;
  StatusScanner scanner;
  char buffer[4096];
  ssize_t n;
  while ((n = read(in, buffer, slow ? 512 : sizeof buffer)) > 0) {
    if (write(out, buffer, n) != n) return 1;
    if (answers != nullptr) Answer(scanner, buffer, n, answers);
    if (slow) usleep(20000);
  }
  close(out);
  if (answers != nullptr) fclose(answers);
  // Whole once renamed: the tests never see a half-written record.
  return rename(partial.c_str(), path.c_str()) == 0 ? 0 : 1;
}
