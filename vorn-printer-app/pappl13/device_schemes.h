// PAPPL 1.3.1 aborts the whole process when it browses for DNS-SD printers without a running
// avahi-daemon (libavahi-client's assertion `client` in avahi_service_browser_new).
// Seen: a GET of the web interface's /addprinter and the `devices` subcommand killed the server
// (app_safety_test, AddPrinterAndDevicesWorkWithoutAvahi).
// Fixed in: not named in the change log up to 1.4.11 (1.4.3's "DNS-SD device list crash", #302,
// may be it; not tried).
//
// The device schemes are PAPPL's own, DNS-SD discovery only where avahi-daemon answers, and serial
// lines.
#pragma once

// Before anything lists or opens a device; `addAppSchemes` adds the app's own, which come before
// PAPPL's of the same name.
void AddDeviceSchemes(void (*addAppSchemes)());
