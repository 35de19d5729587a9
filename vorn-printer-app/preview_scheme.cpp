// The preview device takes every byte and prints nothing; it answers each status request (DLE
// EOT n, found by the stream reader, not inside image data) as a printer with paper and nothing
// wrong does, so that jobs do not wait for a printer that is not there.
#include "preview_scheme.h"

#include <pappl/pappl.h>

#include <algorithm>
#include <cstring>

#include "escpos_stream.h"

namespace {

struct Preview {
  EscPosReader reader;
  unsigned char answers[64];
  size_t count;
};

void AnswerStatusRequest(void* context, const EscPosCommand& command) {
  auto* preview = static_cast<Preview*>(context);
  if (command.info == nullptr || strcmp(command.info->prefix, "\x10\x04") != 0 ||
      preview->count == sizeof preview->answers)
    return;
  const unsigned char n = command.head[2];
  if (n >= 1 && n <= 4) preview->answers[preview->count++] = n == 1 ? 0x16 : 0x12;
}

bool ListPreview(pappl_device_cb_t found, void* data, pappl_deverror_cb_t, void*) {
  return found("Receipt preview (draws receipts, prints nothing)", "preview:", "", data);
}

bool OpenPreview(pappl_device_t* device, const char*, const char*) {
  auto* preview = new Preview;
  StartEscPosReader(preview->reader);
  preview->count = 0;
  papplDeviceSetData(device, preview);
  return true;
}

void ClosePreview(pappl_device_t* device) {
  delete static_cast<Preview*>(papplDeviceGetData(device));
}

ssize_t ReadPreview(pappl_device_t* device, void* buffer, size_t bytes) {
  auto* preview = static_cast<Preview*>(papplDeviceGetData(device));
  const size_t given = std::min(bytes, preview->count);
  memcpy(buffer, preview->answers, given);
  memmove(preview->answers, preview->answers + given, preview->count - given);
  preview->count -= given;
  return static_cast<ssize_t>(given);
}

ssize_t WritePreview(pappl_device_t* device, const void* buffer, size_t bytes) {
  auto* preview = static_cast<Preview*>(papplDeviceGetData(device));
  const EscPosEvents events{preview, [](void*, const unsigned char*, size_t) {},
                            AnswerStatusRequest,
                            [](void*, const EscPosCommand&, const unsigned char*, size_t) {}};
  ReadEscPos(preview->reader, static_cast<const unsigned char*>(buffer), bytes, events);
  return static_cast<ssize_t>(bytes);
}

}  // namespace

void AddPreviewScheme() {
  papplDeviceAddScheme("preview", PAPPL_DEVTYPE_CUSTOM_LOCAL, ListPreview, OpenPreview,
                       ClosePreview, ReadPreview, WritePreview, nullptr, nullptr);
}
