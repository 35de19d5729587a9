// record-backend: a CUPS backend that records what reaches the printer, after putting a few stale
// bytes on the back channel the way a printer that spoke earlier would.
//   DEVICE_URI=record:/folder         -> /folder/job-<id>.bin
//   DEVICE_URI=record:/folder?slow    -> the same, read slowly, for cancellation tests
#include <cups/sidechannel.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char* argv[]) {
  if (argc == 1) {
    puts("direct record \"Unknown\" \"Recording backend\"");
    return 0;
  }
  if (argc < 6 || argc > 7) return 1;
  signal(SIGPIPE, SIG_IGN);  // the back channel's reader may have gone already

  const char* uri = getenv("DEVICE_URI");
  if (uri == nullptr || strncmp(uri, "record:", 7) != 0) return 1;
  std::string folder = uri + 7;
  const size_t query = folder.find('?');
  const bool slow = query != std::string::npos && folder.substr(query + 1) == "slow";
  if (query != std::string::npos) folder.resize(query);

  const char stale[] = "\x12\x00\x7f";
  cupsBackChannelWrite(stale, sizeof stale - 1, 1.0);

  const int in = argc == 7 ? open(argv[6], O_RDONLY) : 0;
  const std::string path = folder + "/job-" + argv[1] + ".bin";
  const std::string partial = path + ".part";
  const int out = open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0) return 1;
  char buffer[4096];
  ssize_t n;
  while ((n = read(in, buffer, slow ? 512 : sizeof buffer)) > 0) {
    if (write(out, buffer, n) != n) return 1;
    if (slow) usleep(20000);
  }
  close(out);
  // Whole once renamed: the tests never see a half-written record.
  return rename(partial.c_str(), path.c_str()) == 0 ? 0 : 1;
}
