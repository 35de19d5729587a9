// The self-test page's file: DC2 T alone, which PAPPL then prints as an ESC/POS job.
#include "self_test_page.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "printer_commands.h"

// PAPPL prints the file it is given: one that holds DC2 T, typed as ESC/POS, framed and cut. A
// link in its place is not followed.
const char* SelfTestPage(pappl_printer_t* printer, char* buffer, size_t size) {
  pappl_pr_driver_data_t data;
  papplPrinterGetDriverData(printer, &data);
  const char* folder = data.extension ? static_cast<const char*>(data.extension) : "/tmp";
  snprintf(buffer, size, "%s/vorn-printer-app.selftest", folder);
  const int file = open(buffer, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
  if (file < 0) return nullptr;
  const bool written = write(file, kSelfTestPage, sizeof kSelfTestPage) == sizeof kSelfTestPage;
  return close(file) == 0 && written ? buffer : nullptr;
}
