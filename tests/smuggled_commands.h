// Jobs that hide a drawer pulse or a printer-control command where printers read it as a command,
// and what reaches the printer when their client may neither open the drawer nor set up the
// printer: the stream with those commands and the commands around them that printers read in more
// than one way left out, or nothing at all (the job refused).
#pragma once

#include <string>
#include <vector>

struct SmuggledCommand {
  const char* what;
  std::string job;
  std::string sent;  // "" when nothing may print
};

inline const std::string kSmuggledPulse("\x1bp0\x19\xfa", 5);

inline std::vector<SmuggledCommand> SmuggledCommands() {
  using S = std::string;
  const S p = kSmuggledPulse;
  return {
      // GS k m 0-3: printers print at 12, 13 or 8 digits and read on as normal data.
      {"UPC-A at its 12 digits", S("\x1dk\x00", 3) + "123456789012" + p + S(1, '\0'),
       S("\x1dk\x00", 3) + "123456789012" + S(1, '\0')},
      {"EAN-13 at its 13 digits", S("\x1dk\x02", 3) + "4006381333931" + p + S(1, '\0'),
       S("\x1dk\x02", 3) + "4006381333931" + S(1, '\0')},
      {"EAN-8 at its 8 digits", S("\x1dk\x03", 3) + "40063813" + p + S(1, '\0'),
       S("\x1dk\x03", 3) + "40063813" + S(1, '\0')},
      {"CODE39 from * to *", S("\x1dk\x04", 3) + "*A1*" + p + S(1, '\0'),
       S("\x1dk\x04", 3) + "*A1*" + S(1, '\0')},
      {"a data byte out of the barcode's set", S("\x1dk\x04", 3) + "A1" + p + S(1, '\0'),
       S("\x1dk\x04", 3) + "A1" + S(1, '\0')},
      // GS k m n with n out of the system's range: the bytes after n are normal data.
      {"a barcode length out of range", S("\x1dkA\x05", 4) + p + "\n", "\n"},
      {"an undefined barcode system", S("\x1dk\x20", 3) + p + "\n", "\n"},
      // ESC * m and GS v 0 m with undefined modes.
      {"ESC * of mode 2", S("\x1b*\x02\x05\x00", 5) + p, S("\x05\x00", 2)},
      {"GS v 0 of mode 4", S("\x1dv0\x04\x05\x00\x01\x00", 8) + p, S("\x05\x00\x01\x00", 4)},
      // Functions of GS ( and FS ( that printers do not know.
      {"an unknown GS ( function", S("\x1d(Z\x05\x00", 5) + p, S("\x05\x00", 2)},
      {"an unknown FS ( function", S("\x1c(Z\x05\x00", 5) + p, S("\x05\x00", 2)},
      {"an unknown GS ( k function", S("\x1d(k\x07\x00\x31\x5a", 7) + p, ""},
      // After text on the line, a barcode or an image is normal data.
      {"a barcode after text", "Total" + S("\x1dkI\x05", 4) + p + "\n", ""},
      {"an image after text", "Total" + S("\x1dv0\x00\x05\x00\x01\x00", 8) + p + "\n", ""},
      // The printer-control commands themselves.
      {"deselected", "a" + S("\x1b=\x00", 3) + "b\n", "ab\n"},
      {"switched off", "a" + S("\x10\x14\x02\x01\x08", 5) + "b\n", "ab\n"},
      {"its buzzer", "a" + S("\x10\x14\x03\x01\x02\x03\x04\x05", 8) + "b\n", "ab\n"},
      {"its buffers cleared", "a" + S("\x10\x14\x08\x01\x03\x14\x01\x06\x02\x08", 10) + "b\n",
       "ab\n"},
      {"its memory switches", "a" + S("\x1d(E\x03\x00\x01IN", 8) + "b\n", "ab\n"},
      {"its panel buttons", "a" + S("\x1b" "c5\x01", 4) + "b\n", "ab\n"},
      {"its test page", "a" + S("\x1d(A\x02\x00\x00\x02", 7) + S("\x12T", 2) + "b\n", "ab\n"},
      {"power-off spelt inside an image",
       S("\x1dv0\x00\x05\x00\x01\x00", 8) + S("\x10\x14\x02\x01\x08", 5), ""},
  };
}
