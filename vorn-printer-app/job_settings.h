// A PAPPL job's print options and the receipt's vendor attributes, read into the receipt job's
// settings: the app's one reading of what a job asks for.
#pragma once

#include <pappl/pappl.h>

#include "receipt_copies.h"
#include "receipt_job.h"

inline constexpr char kReceiptCut[] = "receipt-cut";          // job (default), page, none
inline constexpr char kCashDrawer[] = "cash-drawer";          // none (default), before, after
// Set on a job by the access rules, never by a client: its client may not open the drawer, so the
// drawer commands in its own bytes are left out too.
inline constexpr char kCashDrawerRefused[] = "cash-drawer-refused";
// Set on every job by the access rules, never by a client: what its client may do beyond
// printing, "open-drawer" and "printer-control" (an administrator's), or "none". A job without it
// was made by PAPPL itself (job_rights.h).
inline constexpr char kJobRights[] = "job-client-rights";
inline constexpr char kCashDrawerPin[] = "cash-drawer-pin";   // pin-2 (default), pin-5
inline constexpr char kCodePage[] = "code-page";              // as-sent (default), pc437, ...
inline constexpr char kRasterBands[] = "raster-bands";        // long (default), short
inline constexpr char kBlankPaper[] = "blank-paper";          // trim (default), keep
inline constexpr const char* kVendorAttributes[] = {kReceiptCut,  kCashDrawer,   kCashDrawerPin,
                                                    kCodePage,    kRasterBands,  kBlankPaper};

// Each attribute's choice from the job, else the printer's default (PAPPL 1.3 looks for the
// defaults among the job's own attributes, where they never are); `finishings` trim cuts too;
// the density from the configured darkness moved by print-darkness.
ReceiptSettings SettingsFor(pappl_job_t* job, const pappl_pr_options_t* options);
// The lowest darkness in percent (PAPPL's scale) that prints at `density`, as SettingsFor reads it.
int DarknessPercentFor(int density);
