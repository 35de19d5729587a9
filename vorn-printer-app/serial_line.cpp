// The options of a serial: URI read into termios settings.
#include "serial_line.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace {

// Turns an option string such as "baud=9600+bits=7" into changes to a termios structure, without
// touching a device. SetSerialLine puts the line in raw mode, cuts the string at its separators
// and hands each name and value to SetOption, which stops the parse by returning false. Options
// apply from left to right, so a later one can override an earlier one.
struct Speed {
  long baud;
  speed_t code;
};

constexpr Speed kSpeeds[] = {{1200, B1200},     {2400, B2400},     {4800, B4800},
                             {9600, B9600},     {19200, B19200},   {38400, B38400},
                             {57600, B57600},   {115200, B115200}, {230400, B230400},
                             {460800, B460800}, {921600, B921600}};

bool SetSpeed(const std::string& value, termios& line) {
  // Compared as text, so "9600" matches but "09600" is refused, with the line unchanged.
  for (const Speed& speed : kSpeeds)
    if (value == std::to_string(speed.baud)) {
      cfsetispeed(&line, speed.code);
      cfsetospeed(&line, speed.code);
      return true;
    }
  return false;
}

// The size is a field of several bits: without clearing it first, adding CS7 to CS8 would leave
// CS8.
void SetBits(termios& line, tcflag_t size) { line.c_cflag = (line.c_cflag & ~CSIZE) | size; }

// The same effects, in the same order, as CUPS's serial backend gives them.
bool SetOption(const std::string& name, const std::string& value, termios& line) {
  if (name == "baud") return SetSpeed(value, line);
  if (name == "bits" && value == "7") {
    SetBits(line, CS7);
    // Order matters here: "bits=7+parity=none" ends without parity, "parity=none+bits=7" ends with
    // even parity.
    line.c_cflag = (line.c_cflag | PARENB) & ~PARODD;
  } else if (name == "bits" && value == "8") {
    SetBits(line, CS8);
    line.c_cflag &= ~PARENB;
  } else if (name == "parity" && value == "none") {
    line.c_cflag &= ~PARENB;
  } else if (name == "parity" && value == "even") {
    line.c_cflag = (line.c_cflag | PARENB) & ~PARODD;
  } else if (name == "parity" && value == "odd") {
    line.c_cflag |= PARENB | PARODD;
  } else if (name == "parity" && value == "space") {  // 7 bits and a zero bit: 8 without parity
    SetBits(line, CS8);
    line.c_cflag &= ~PARENB;
  } else if (name == "parity" && value == "mark") {  // 7 bits and a one bit: a second stop bit
    SetBits(line, CS7);
    line.c_cflag = (line.c_cflag & ~PARENB) | CSTOPB;
  } else if (name == "flow" && value == "none") {
    line.c_iflag &= ~(IXON | IXOFF);
    line.c_cflag &= ~CRTSCTS;
  } else if (name == "flow" && value == "soft") {
    line.c_iflag |= IXON | IXOFF;
    line.c_cflag &= ~CRTSCTS;
  } else if (name == "flow" && (value == "hard" || value == "rtscts")) {
    line.c_iflag &= ~(IXON | IXOFF);
    line.c_cflag |= CRTSCTS;
  } else if (name == "stop" && value == "1") {
    line.c_cflag &= ~CSTOPB;
  } else if (name == "stop" && value == "2") {
    line.c_cflag |= CSTOPB;
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool SetSerialLine(const char* options, termios& line, char* error, size_t size) {
  // Gives 8 bits without parity but leaves the caller's speed, stop bits and hardware flow
  // control, which stay unless an option changes them.
  cfmakeraw(&line);
  line.c_cflag |= CLOCAL | CREAD;
  line.c_cc[VMIN] = 1;
  line.c_cc[VTIME] = 0;
  for (const char* at = options ? options : ""; *at != '\0';) {
    const size_t length = strcspn(at, "+&");
    std::string option(at, length);
    // Control characters become '?' because the option may be quoted in the error message.
    for (char& c : option) c = static_cast<char>(c < 0x20 || c == 0x7F ? '?' : tolower(c));
    // Steps over the separator but never past the nul: in "baud=9600+bits=8" the first step is 10,
    // the last 6.
    at += length + (at[length] != '\0');
    if (option.empty()) continue;
    const size_t equals = option.find('=');
    const std::string name = option.substr(0, equals);
    // Without '=' the whole option is the name and the value is empty, which SetOption refuses.
    const std::string value = equals == std::string::npos ? "" : option.substr(equals + 1);
    // Earlier options have already changed `line` by now, so the caller must not apply it after a
    // false.
    if (!SetOption(name, value, line)) {
      snprintf(error, size, "Unsupported serial line option \"%s\".", option.c_str());
      return false;
    }
  }
  return true;
}
