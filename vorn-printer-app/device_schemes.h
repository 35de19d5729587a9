// The device schemes: PAPPL's own, but DNS-SD discovery only where avahi-daemon answers, since
// PAPPL 1.3 aborts the whole process when it browses without it; and serial lines.
#pragma once

// Before anything lists or opens a device.
void AddDeviceSchemes();
