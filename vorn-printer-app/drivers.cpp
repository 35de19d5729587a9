// The drivers: 203 dpi receipt printers on 58 mm and 80 mm rolls.
#include "drivers.h"

#include <cstring>
#include <iterator>
#include <string>

#include "head_row.h"
#include "job_settings.h"
#include "paper_status.h"
#include "print_job.h"
#include "printer_commands.h"

namespace {

// One receipt printer model: what the app calls it, its roll, its head and the sizes it offers.
struct Model {
  pappl_pr_driver_t driver;  // name, description, IEEE 1284 device ID
  int rollMm;
  int headDots;
  int dpi;
  int margin;            // left and right, hundredths of a millimetre: what the head does not print
  const char* media[6];  // the default first; roll_min and roll_max allow custom lengths
};

// A receipt prints at its own length up to 3 m, and only its printed part reaches the paper; the
// 297 mm pages stay for the clients and saved printers that name them. CUPS sends a custom 58 mm
// width as 57.85 mm, so the smallest roll is 57 mm wide.
constexpr Model kModels[] = {
    {{"vorn_58mm", "Vorn Thermal Receipt Printer, 58 mm", "MFG:Vorn;CMD:ESC/POS;", nullptr},
     58,
     kNarrowHeadDots,
     kDotsPerInch,
     500,
     {"om_58mm-roll_58x3000mm", "om_58mm-roll_58x297mm", "roll_min_57x25mm", "roll_max_58x3000mm",
      nullptr, nullptr}},
    {{"vorn_80mm", "Vorn Thermal Receipt Printer, 80 mm", "MFG:Vorn;CMD:ESC/POS;", nullptr},
     80,
     kWideHeadDots,
     kDotsPerInch,
     400,
     {"om_80mm-roll_80x3000mm", "om_80mm-roll_80x297mm", "om_58mm-roll_58x3000mm",
      "om_58mm-roll_58x297mm", "roll_min_57x25mm", "roll_max_80x3000mm"}},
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
  const char* choices[4];  // the default first
};

// The receipt's own options, as IPP attributes, with the PPD's choices: the cut, the cash drawer
// and its pin, the bands and the blank paper; the code pages follow from their table.
constexpr VendorChoice kVendorChoices[] = {
    {kReceiptCut, {"job", "page", "none"}},
    {kCashDrawer, {"none", "before", "after"}},
    {kCashDrawerPin, {"pin-2", "pin-5"}},
    {kRasterBands, {"long", "short"}},
    {kBlankPaper, {"trim", "keep"}},
};

void AddChoices(ipp_t* attributes, const char* name, const char* const* choices, int count) {
  const std::string prefix = name;
  ippAddStrings(attributes, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, (prefix + "-supported").c_str(),
                count, nullptr, choices);
  ippAddString(attributes, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, (prefix + "-default").c_str(),
               nullptr, choices[0]);
}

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
  for (const char* name : kVendorAttributes) data->vendor[data->num_vendor++] = name;
  for (const VendorChoice& choice : kVendorChoices) {
    int count = 0;
    while (count < 4 && choice.choices[count] != nullptr) count++;
    AddChoices(*attributes, choice.name, choice.choices, count);
  }
  const char* pages[1 + std::size(kCodePages)] = {"as-sent"};
  for (size_t i = 0; i < std::size(kCodePages); i++) pages[i + 1] = kCodePages[i].keyword;
  AddChoices(*attributes, kCodePage, pages, static_cast<int>(std::size(pages)));
}

}  // namespace

pappl_pr_driver_t* Drivers() {
  static pappl_pr_driver_t drivers[std::size(kModels)];
  for (size_t i = 0; i < std::size(kModels); i++) drivers[i] = kModels[i].driver;
  return drivers;
}

int DriverCount() { return static_cast<int>(std::size(kModels)); }

bool FillDriver(pappl_system_t*, const char* driverName, const char*, const char*,
                pappl_pr_driver_data_t* data, ipp_t** attributes, void* spoolFolder) {
  const Model* model = nullptr;
  for (const Model& candidate : kModels)
    if (strcmp(candidate.driver.name, driverName) == 0) model = &candidate;
  if (model == nullptr) return false;
  strncpy(data->make_and_model, model->driver.description, sizeof data->make_and_model - 1);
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
  data->extension = spoolFolder;  // where SelfTestPage keeps its file
  data->kind = static_cast<pappl_kind_t>(PAPPL_KIND_RECEIPT | PAPPL_KIND_ROLL);
  data->ppm = 60;
  data->orient_default = IPP_ORIENT_PORTRAIT;
  data->color_supported = PAPPL_COLOR_MODE_MONOCHROME;
  data->color_default = PAPPL_COLOR_MODE_MONOCHROME;
  // 8-bit lines: forcing 1-bit raster overflows a line buffer inside PAPPL 1.3.
  data->raster_types = PAPPL_PWG_RASTER_TYPE_SGRAY_8;
  data->num_resolution = 1;
  data->x_resolution[0] = data->y_resolution[0] = model->dpi;
  data->x_default = data->y_default = model->dpi;
  data->left_right = model->margin;
  data->bottom_top = 0;
  // finishings trim asks for the cut after the job too; PAPPL 1.3 fixes finishings-default at
  // none, which every CUPS queue then sends, so the cut's default lives in receipt-cut.
  data->finishings = PAPPL_FINISHINGS_TRIM;
  data->darkness_supported = kMaxDensity + 1;  // DC2 # 0..31
  data->darkness_configured = 25;  // DC2 # 8, the filters' Standard
  data->darkness_default = 0;
  data->num_media = 0;
  for (const char* media : model->media)
    if (media != nullptr) data->media[data->num_media++] = media;
  data->num_source = 1;
  data->source[0] = "main-roll";
  data->num_type = 1;
  data->type[0] = "receipt";
  data->tracking_supported = PAPPL_MEDIA_TRACKING_CONTINUOUS;
  SetDefaultMedia(data, model->media[0], model->margin);
  AddAttributes(data, attributes);
  return true;
}
