// The app's subcommands in the place of PAPPL's own, where PAPPL 1.3 falls short (pappl13/).
#include "command_line.h"

#include "job_settings.h"
#include "raw_port.h"
#include "pappl13/page_descriptions.h"
#include "pappl13/server_connection.h"
#include "pappl13/subcommands.h"

bool ListsDrivers(const std::vector<std::string>& words) {
  static const std::string kTakeAValue = "dhjmnotuv";  // PAPPL's options followed by their value
  for (size_t i = 1; i < words.size(); i++) {
    // The loop's own step then passes over the value: in `-d drivers` the second word is skipped
    // and the answer stays false. A longer word such as `-dx` skips nothing after it.
    if (words[i] == "--" || (words[i].size() == 2 && words[i][0] == '-' &&
                             kTakeAValue.find(words[i][1]) != std::string::npos))
      i++;
    else if (words[i] == "drivers")
      return true;
  }
  return false;
}

int RunOwnSubcommand(const char* program, const std::vector<std::string>& words) {
  const std::string subcommand = words.size() > 1 ? words[1] : "";
  static const char* const kServersOwn[] = {"add",     "cancel",  "default",  "delete", "jobs",
                                            "modify",  "options", "printers", "shutdown",
                                            "status",  "submit"};
  // Comes before the subcommands below, so that none of them starts once the server has refused; a
  // name outside the list, such as `drivers`, is not checked.
  for (const char* own : kServersOwn)
    if (subcommand == own && RefusedByServer(program)) return 1;
  if (subcommand == "delete") return DeletePrinter(program, words);
  if (subcommand == "status") return ShowStatus(program, words);
  if (subcommand == "submit" && RefusePageDescriptionFiles(program, words)) return 1;
  // A submit that was not refused ends here too and is left to PAPPL.
  return -1;
}

int AfterSubcommand(const char* program, const std::vector<std::string>& words, int status) {
  std::vector<const char*> names;
  for (const VendorOption& option : kVendorOptions) names.push_back(option.name);
  if (status == 0 && words.size() > 1 && words[1] == "options")
    return ShowVendorOptions(program, words, names);
  if (status == 0 && words.size() > 1 && words[1] == "add") {
    names.push_back(kRawPort);
    return SetAddedPrinterOptions(program, words, names);
  }
  return status;
}

