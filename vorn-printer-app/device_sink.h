// The printer sink on a PAPPL device, the app's printer bytes taking the filters' code, and whether
// they all reached the device: PAPPL 1.3 says nothing of a failed flush, and its byte count does.
#pragma once

#include <pappl/pappl.h>

#include "printer_sink.h"

struct DeviceLink {
  pappl_device_t* device = nullptr;
  size_t before = 0;  // the device's written bytes when the job's own began
  size_t given = 0;   // the job's bytes handed to the device
  bool lost = false;  // a write failed: nothing more is sent
};

inline size_t DeviceBytesWritten(pappl_device_t* device) {
  pappl_devmetrics_t metrics{};
  papplDeviceGetMetrics(device, &metrics);
  return metrics.write_bytes;
}

inline void StartDeviceLink(DeviceLink& link, pappl_device_t* device) {
  papplDeviceFlush(device);
  link.device = device;
  link.before = DeviceBytesWritten(device);
  link.given = 0;
  link.lost = false;
}

inline PrinterSink DeviceSink(DeviceLink& link) {
  return {[](void* context, const unsigned char* bytes, size_t length) {
            auto* link = static_cast<DeviceLink*>(context);
            if (link->lost) return;
            link->given += length;
            if (papplDeviceWrite(link->device, bytes, length) < 0) link->lost = true;
          },
          [](void* context) {
            auto* link = static_cast<DeviceLink*>(context);
            if (link->lost) return;
            papplDeviceFlush(link->device);
            if (DeviceBytesWritten(link->device) - link->before != link->given) link->lost = true;
          },
          &link};
}
