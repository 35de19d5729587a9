// PAPPL adds its schemes on first use unless one is there already, and keeps the first of a name:
// a placeholder "dnssd" that finds nothing goes in first when avahi-daemon does not answer, then
// the app's own schemes, then PAPPL's.
#include "device_schemes.h"

#include <avahi-client/client.h>
#include <avahi-common/simple-watch.h>
#include <pappl/pappl.h>

extern "C" {
// PAPPL 1.3's built-in schemes, exported by libpappl, not declared.
void _papplDeviceAddFileScheme(void);
void _papplDeviceAddNetworkSchemes(void);
void _papplDeviceAddUSBScheme(void);
}

namespace {

// The same question that PAPPL's browser asks, without its assertion.
bool AvahiAnswers() {
  AvahiSimplePoll* poll = avahi_simple_poll_new();
  if (poll == nullptr) return false;
  int error = 0;
  AvahiClient* client =
      avahi_client_new(avahi_simple_poll_get(poll), AvahiClientFlags(0), nullptr, nullptr, &error);
  if (client != nullptr) avahi_client_free(client);
  avahi_simple_poll_free(poll);
  return client != nullptr;
}

bool NoDnsSdDevice(pappl_device_t* device, const char*, const char*) {
  papplDeviceError(device, "DNS-SD printers need avahi-daemon, which is not running.");
  return false;
}

}  // namespace

void AddDeviceSchemes(void (*addAppSchemes)()) {
  if (!AvahiAnswers())
    papplDeviceAddScheme(
        "dnssd", PAPPL_DEVTYPE_DNS_SD, nullptr, NoDnsSdDevice, [](pappl_device_t*) {},
        [](pappl_device_t*, void*, size_t) -> ssize_t { return -1; },
        [](pappl_device_t*, const void*, size_t) -> ssize_t { return -1; }, nullptr, nullptr);
  addAppSchemes();
  _papplDeviceAddFileScheme();
  _papplDeviceAddNetworkSchemes();
  _papplDeviceAddUSBScheme();
}
