// PAPPL 1.3.1 sends no Cache-Control with its pages (client.c, papplClientRespond): a browser or
// a proxy may keep the job lists, the settings and the app's Receipts page (customers' receipts as
// pictures) and show them to the next person at the machine.
// Seen: no page of the app sent Cache-Control, the administrators' Receipts page included.
// Fixed in: not known (only 1.3.1's source was read).
//
// Every answer carries "Cache-Control: no-store" (after its Server line, as libcups 2.4 has no
// field for it): the function below takes the place of libcups's
// own (libpappl calls it through its PLT, so the executable's definition wins) and calls the
// original.
#pragma once

#include <cups/http.h>

extern "C" int httpWriteResponse(http_t* http, http_status_t status);
