// A plain model of commandtovorn's content phase, as an oracle: lines cut the way cupsFileGets cuts
// them, each searched for the keywords in table order.
#pragma once

#include <string>

struct CommandOutput {
  std::string printer, messages;
};

inline CommandOutput ModelCommands(const std::string& file) {
  static const struct {
    const char *keyword, *bytes, *message;
  } kKeywords[] = {
      {"AutoConfigure", "\x1b@", "INFO: AutoConfigure Printer!\n"},
      {"Clean", "\x1b@", "INFO: Clean Printer!\n"},
      {"PrintSelfTestPage", "\x12T", "INFO: Print SelfTestPage!\n"},
      {"ReportLevels", "\x10\x04\x04", "INFO: Don't Support Reportlevels!\n"},
      {"ReportStatus", "\x10\x04\x01\x10\x04\x02\x10\x04\x03\x10\x04\x04",
       "INFO: Don't Support ReportStatus!\n"},
  };
  CommandOutput out;
  size_t at = 0;
  while (at < file.size()) {
    // At most 511 characters a line; CR, LF or CR LF ends one; a full piece leaves its end unread.
    std::string line;
    while (at < file.size() && line.size() < 511) {
      const char c = file[at++];
      if (c == '\n') break;
      if (c == '\r') {
        if (at < file.size() && file[at] == '\n') at++;
        break;
      }
      line += c;
    }
    line.resize(line.find('\0') == std::string::npos ? line.size() : line.find('\0'));
    for (const auto& k : kKeywords) {
      if (line.find(k.keyword) == std::string::npos) continue;
      out.printer += k.bytes;
      out.messages += k.message;
    }
  }
  return out;
}
