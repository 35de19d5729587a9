// A serial line's settings from the options of a serial: device URI, in the form of CUPS's serial
// backend: serial:/dev/ttyUSB0?baud=115200+bits=8+parity=none+flow=hard ('+' or '&' between).
#pragma once

#include <termios.h>

#include <cstddef>

// Raw 8-bit mode with the receiver on and the modem lines ignored, then each option in turn:
// baud (1200 to 921600; the line's own speed when not given), bits (7 or 8; 7 with even parity,
// as CUPS has it), parity (none, even, odd, space, mark), flow (none, soft, hard or rtscts),
// stop (1 or 2), names and values in any case. False, with the reason in `error`, for an option or
// a value it does not know.
bool SetSerialLine(const char* options, termios& line, char* error, size_t size);
