// The printer sink on a PAPPL device: the app's printer bytes take the filters' code.
#pragma once

#include <pappl/pappl.h>

#include "printer_sink.h"

inline PrinterSink DeviceSink(pappl_device_t* device) {
  return {[](void* context, const unsigned char* bytes, size_t length) {
            papplDeviceWrite(static_cast<pappl_device_t*>(context), bytes, length);
          },
          [](void* context) { papplDeviceFlush(static_cast<pappl_device_t*>(context)); }, device};
}
