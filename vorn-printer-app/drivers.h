// The app's two drivers, the 58 mm and the 80 mm printer: what each tells PAPPL it can do.
#pragma once

#include <pappl/pappl.h>

extern pappl_pr_driver_t kDrivers[2];

bool FillDriver(pappl_system_t* system, const char* driverName, const char* deviceUri,
                const char* deviceId, pappl_pr_driver_data_t* data, ipp_t** attributes,
                void* context);
