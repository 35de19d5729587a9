// The drivers: 203 dpi receipt printers on 58 mm and 80 mm rolls.
#include "drivers.h"

#include <cstring>
#include <string>

#include "paper_status.h"
#include "print_job.h"

pappl_pr_driver_t kDrivers[2] = {
    {"vorn_58mm", "Vorn Thermal Receipt Printer, 58 mm", "MFG:Vorn;CMD:ESC/POS;", nullptr},
    {"vorn_80mm", "Vorn Thermal Receipt Printer, 80 mm", "MFG:Vorn;CMD:ESC/POS;", nullptr},
};

namespace {

constexpr int kDpi = 203;

struct Roll {
  const char* driver;
  const char* media[6];  // the default first; roll_min and roll_max allow custom lengths
  int margin;            // left and right, hundredths of a millimetre: what the head does not print
};

// A receipt prints at its own length up to 3 m, and only its printed part reaches the paper; the
// 297 mm pages stay for the clients and saved printers that name them. CUPS sends a custom 58 mm
// width as 57.85 mm, so the smallest roll is 57 mm wide.
constexpr Roll kRolls[] = {
    {"vorn_58mm",
     {"om_58mm-roll_58x3000mm", "om_58mm-roll_58x297mm", "roll_min_57x25mm", "roll_max_58x3000mm",
      nullptr, nullptr},
     500},
    {"vorn_80mm",
     {"om_80mm-roll_80x3000mm", "om_80mm-roll_80x297mm", "om_58mm-roll_58x3000mm",
      "om_58mm-roll_58x297mm", "roll_min_57x25mm", "roll_max_80x3000mm"},
     400},
};


void SetDefaultMedia(pappl_pr_driver_data_t* data, const char* name, int margin) {
  pwg_media_t* size = pwgMediaForPWG(name);
  pappl_media_col_t& media = data->media_default;
  strncpy(media.size_name, name, sizeof media.size_name - 1);
  media.size_width = size ? size->width : 8000;
  media.size_length = size ? size->length : 300000;
  media.left_margin = media.right_margin = margin;
  media.bottom_margin = media.top_margin = 0;
  strncpy(media.source, "main-roll", sizeof media.source - 1);
  strncpy(media.type, "receipt", sizeof media.type - 1);
  media.tracking = PAPPL_MEDIA_TRACKING_CONTINUOUS;
  data->media_ready[0] = media;
}

struct VendorChoice {
  const char* name;
  const char* choices[3];  // the default first
};

// The receipt's own options, as IPP attributes: the cut and the cash drawer (pin 2).
constexpr VendorChoice kVendorChoices[] = {
    {kReceiptCut, {"job", "page", "none"}},
    {kCashDrawer, {"none", "before", "after"}},
};

// The printer's vendor choices, and what IPP Everywhere asks of a printer beyond what PAPPL adds.
void AddAttributes(pappl_pr_driver_data_t* data, ipp_t** attributes) {
  *attributes = ippNew();
  static const char* const kOverrides[] = {"document-number", "pages"};
  ippAddBoolean(*attributes, IPP_TAG_PRINTER, "preferred-attributes-supported", 0);
  ippAddStrings(*attributes, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "overrides-supported", 2, nullptr,
                kOverrides);
  ippAddString(*attributes, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "print-rendering-intent-default",
               nullptr, "auto");
  ippAddString(*attributes, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "print-rendering-intent-supported",
               nullptr, "auto");
  ippAddString(*attributes, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "pwg-raster-document-sheet-back",
               nullptr, "normal");
  data->num_vendor = 0;
  for (const VendorChoice& choice : kVendorChoices) {
    data->vendor[data->num_vendor++] = choice.name;
    const std::string name = choice.name;
    ippAddStrings(*attributes, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, (name + "-supported").c_str(), 3,
                  nullptr, choice.choices);
    ippAddString(*attributes, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, (name + "-default").c_str(),
                 nullptr, choice.choices[0]);
  }
}

}  // namespace

bool FillDriver(pappl_system_t*, const char* driverName, const char*, const char*,
                pappl_pr_driver_data_t* data, ipp_t** attributes, void*) {
  const Roll* roll = nullptr;
  for (const Roll& candidate : kRolls)
    if (strcmp(candidate.driver, driverName) == 0) roll = &candidate;
  if (roll == nullptr) return false;

  for (const pappl_pr_driver_t& driver : kDrivers)
    if (strcmp(driver.name, driverName) == 0)
      strncpy(data->make_and_model, driver.description, sizeof data->make_and_model - 1);
  data->format = kEscPosFormat;
  data->printfile_cb = PrintEscPos;
  data->rstartjob_cb = RasterJobStart;
  data->rstartpage_cb = RasterPageStart;
  data->rwriteline_cb = RasterLine;
  data->rendpage_cb = RasterPageEnd;
  data->rendjob_cb = RasterJobEnd;
  data->status_cb = UpdatePaperStatus;
  data->delete_cb = StopPaperStatus;
  data->has_supplies = true;  // the paper roll, from the paper sensor
  data->identify_cb = PrintIdentification;
  data->identify_supported = PAPPL_IDENTIFY_ACTIONS_DISPLAY;
  data->identify_default = PAPPL_IDENTIFY_ACTIONS_DISPLAY;
  data->testpage_cb = SelfTestPage;
  data->kind = static_cast<pappl_kind_t>(PAPPL_KIND_RECEIPT | PAPPL_KIND_ROLL);
  data->ppm = 60;
  data->orient_default = IPP_ORIENT_PORTRAIT;
  data->color_supported = PAPPL_COLOR_MODE_MONOCHROME;
  data->color_default = PAPPL_COLOR_MODE_MONOCHROME;
  // 8-bit lines: forcing 1-bit raster overflows a line buffer inside PAPPL 1.3.
  data->raster_types = PAPPL_PWG_RASTER_TYPE_SGRAY_8;
  data->num_resolution = 1;
  data->x_resolution[0] = data->y_resolution[0] = kDpi;
  data->x_default = data->y_default = kDpi;
  data->left_right = roll->margin;
  data->bottom_top = 0;
  // finishings trim asks for the cut after the job too; PAPPL 1.3 fixes finishings-default at
  // none, which every CUPS queue then sends, so the cut's default lives in receipt-cut.
  data->finishings = PAPPL_FINISHINGS_TRIM;
  data->darkness_supported = 32;   // DC2 # 0..31
  data->darkness_configured = 25;  // DC2 # 8, the filters' Standard
  data->darkness_default = 0;
  data->num_media = 0;
  for (const char* media : roll->media)
    if (media != nullptr) data->media[data->num_media++] = media;
  data->num_source = 1;
  data->source[0] = "main-roll";
  data->num_type = 1;
  data->type[0] = "receipt";
  data->tracking_supported = PAPPL_MEDIA_TRACKING_CONTINUOUS;
  SetDefaultMedia(data, roll->media[0], roll->margin);
  AddAttributes(data, attributes);
  return true;
}
