// The serial: device scheme, for printers on a serial port or a Bluetooth serial link
// (/dev/rfcomm0): serial:PATH?OPTIONS, the options as serial_line.h reads them.
#pragma once

#include <pappl/pappl.h>

// Registers the scheme with PAPPL.
void AddSerialScheme();
// The line's file descriptor on an open serial device.
int SerialLineOf(pappl_device_t* device);
