// The app's two drivers, the 58 mm and the 80 mm printer: what each tells PAPPL it can do.
#pragma once

#include <pappl/pappl.h>

// The drivers, one a model, for papplSystemSetPrinterDrivers and papplMainloop.
pappl_pr_driver_t* Drivers();
int DriverCount();

// Fills a printer's driver data for `driverName`; false for a name of no model. `spoolFolder`, the
// driver callback's data, is where the self-test page's file goes.

bool FillDriver(pappl_system_t* system, const char* driverName, const char* deviceUri,
                const char* deviceId, pappl_pr_driver_data_t* data, ipp_t** attributes,
                void* context);
