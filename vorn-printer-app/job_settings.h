// A PAPPL job's print options and the receipt's vendor attributes, read into the receipt job's
// settings: the app's one reading of what a job asks for.
#pragma once

#include <pappl/pappl.h>

#include <iterator>

#include "receipt_copies.h"
#include "receipt_job.h"

inline constexpr char kReceiptCut[] = "receipt-cut";
inline constexpr char kCashDrawer[] = "cash-drawer";
// Set on a job by the access rules, never by a client: its client may not open the drawer, so the
// drawer commands in its own bytes are left out too.
inline constexpr char kCashDrawerRefused[] = "cash-drawer-refused";
// Set on every job by the access rules, never by a client: what its client may do beyond
// printing, "open-drawer" and "printer-control" (an administrator's), or "none". A job without it
// was made by PAPPL itself (job_rights.h).
inline constexpr char kJobRights[] = "job-client-rights";
inline constexpr char kCashDrawerPin[] = "cash-drawer-pin";
inline constexpr char kCodePage[] = "code-page";
inline constexpr char kRasterBands[] = "raster-bands";
inline constexpr char kBlankPaper[] = "blank-paper";

// The receipt's own job attributes and their keywords, the default first: the one table that the
// drivers offer (NAME-supported, NAME-default), that the access rules and the printer's defaults
// are checked against, and that SettingsFor reads. The PPD's choices of the same.
struct VendorOption {
  const char* name;
  const char* keywords[4];  // none: "as-sent", then the code pages' keywords (code_pages.h)
};
inline constexpr VendorOption kVendorOptions[] = {
    {kReceiptCut, {"job", "page", "none"}},  {kCashDrawer, {"none", "before", "after"}},
    {kCashDrawerPin, {"pin-2", "pin-5"}},    {kCodePage, {}},
    {kRasterBands, {"long", "short"}},       {kBlankPaper, {"trim", "keep"}},
};
// The option's keywords in `keywords`, the default first; their count.
int VendorKeywords(const VendorOption& option, const char* (&keywords)[1 + std::size(kCodePages)]);

// Each attribute's choice from the job, else the printer's default (PAPPL 1.3 looks for the
// defaults among the job's own attributes, where they never are); `finishings` trim cuts too;
// the density from the configured darkness moved by print-darkness.
ReceiptSettings SettingsFor(pappl_job_t* job, const pappl_pr_options_t* options);
// The lowest darkness in percent (PAPPL's scale) that prints at `density`, as SettingsFor reads it.
int DarknessPercentFor(int density);
