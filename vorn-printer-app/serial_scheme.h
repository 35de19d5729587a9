// The serial: device scheme, for printers on a serial port or a Bluetooth serial link
// (/dev/rfcomm0): serial:PATH?OPTIONS, the options as serial_line.h reads them.
#pragma once

// Registers the scheme with PAPPL.
void AddSerialScheme();
