// The app's drivers, one a model of the table: what each tells PAPPL it can do.
#pragma once

#include <pappl/pappl.h>

// The drivers, one a model, for papplSystemSetPrinterDrivers and papplMainloop.
pappl_pr_driver_t* Drivers();
int DriverCount();
// The auto-add callback: the driver of the model that an ESC/POS printer's IEEE 1284 device ID
// suggests, nullptr for a printer of another command set.
const char* DriverForDevice(const char* deviceInfo, const char* deviceUri, const char* deviceId,
                            void* data);

// Fills a printer's driver data for `driverName`; false for a name of no model. `spoolFolder`, the
// driver callback's data, is where the self-test page's file goes.
bool FillDriver(pappl_system_t* system, const char* driverName, const char* deviceUri,
                const char* deviceId, pappl_pr_driver_data_t* data, ipp_t** attributes,
                void* context);
