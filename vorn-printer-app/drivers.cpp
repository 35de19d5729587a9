// The drivers, one a model of the table, and the one that a USB printer's device ID suggests.
#include "drivers.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "darkness.h"
#include "device_id.h"
#include "job_settings.h"
#include "status_watch.h"
#include "document_type.h"
#include "framed_job.h"
#include "identify.h"
#include "printer_commands.h"
#include "raster_callbacks.h"
#include "raw_port.h"
#include "self_test_page.h"

namespace {

// What PAPPL is told of a model: its driver, its media's margins, its sizes. PAPPL keeps the
// pointers, so the words live as long as the process.
struct AppModel {
  const PrinterModel* model;
  int margin;  // left and right, hundredths of a millimetre, whole millimetres never under the head
  char description[64];
  char sizes[4][40];  // the 3 m roll (the default), the 297 mm page, the custom range's ends
  char deviceId[48];  // the make's
};

// A receipt prints at its own length up to 3 m, and only its printed part reaches the paper; the
// 297 mm pages stay for the clients and saved printers that name them.
struct AppModels {
  AppModel models[std::size(kPrinterModels)];
  pappl_pr_driver_t drivers[std::size(kPrinterModels)];
  AppModels() : models{}, drivers{} {
    for (size_t i = 0; i < std::size(kPrinterModels); i++) {
      const PrinterModel& model = kPrinterModels[i];
      AppModel& app = models[i];
      app.model = &model;
      app.margin = static_cast<int>(std::ceil(SideMarginMm(model))) * 100;
      snprintf(app.description, sizeof app.description, "%s, %s", model.family->name,
               model.description);
      const int roll = model.rollMm;
      snprintf(app.sizes[0], sizeof app.sizes[0], "om_%dmm-roll_%dx%dmm", roll, roll,
               kLongestPageMm);
      snprintf(app.sizes[1], sizeof app.sizes[1], "om_%dmm-roll_%dx297mm", roll, roll);
      // CUPS sends custom sizes in whole points, 57 mm as 56.79 mm: a millimetre less is taken.
      snprintf(app.sizes[2], sizeof app.sizes[2], "roll_min_%dx%dmm", kMinCustomWidthMm - 1,
               kMinCustomLengthMm);
      snprintf(app.sizes[3], sizeof app.sizes[3], "roll_max_%dx%dmm", roll, kLongestPageMm);
      snprintf(app.deviceId, sizeof app.deviceId, "MFG:%s;CMD:ESC/POS;", model.family->make);
      drivers[i] = {model.name, app.description, app.deviceId, nullptr};
    }
  }
};

const AppModels& Models() {
  static const AppModels models;
  return models;
}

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
  for (const VendorOption& option : kVendorOptions) {
    data->vendor[data->num_vendor++] = option.name;
    const char* keywords[1 + std::size(kCodePages)];
    AddChoices(*attributes, option.name, keywords, VendorKeywords(option, keywords));
  }
  // The printer's raw port: a setting of the printer (0, off, unless set), not of its jobs.
  data->vendor[data->num_vendor++] = kRawPort;
  ippAddRange(*attributes, IPP_TAG_PRINTER, (std::string(kRawPort) + "-supported").c_str(), 0,
              65535);
  ippAddInteger(*attributes, IPP_TAG_PRINTER, IPP_TAG_INTEGER,
                (std::string(kRawPort) + "-default").c_str(), 0);
}

}  // namespace

pappl_pr_driver_t* Drivers() { return const_cast<pappl_pr_driver_t*>(Models().drivers); }

int DriverCount() { return static_cast<int>(std::size(kPrinterModels)); }

const char* DriverForDevice(const char*, const char*, const char* deviceId, void*) {
  const PrinterModel* model = ModelForDeviceId(deviceId);
  return model != nullptr ? model->name : nullptr;
}

bool FillDriver(pappl_system_t*, const char* driverName, const char*, const char*,
                pappl_pr_driver_data_t* data, ipp_t** attributes, void* spoolFolder) {
  const AppModel* app = nullptr;
  for (const AppModel& candidate : Models().models)
    if (strcmp(candidate.model->name, driverName) == 0) app = &candidate;
  if (app == nullptr) return false;
  const PrinterModel& model = *app->model;
  strncpy(data->make_and_model, app->description, sizeof data->make_and_model - 1);
  data->format = kEscPosFormat;
  data->printfile_cb = PrintEscPos;
  data->rstartjob_cb = RasterJobStart;
  data->rstartpage_cb = RasterPageStart;
  data->rwriteline_cb = RasterLine;
  data->rendpage_cb = RasterPageEnd;
  data->rendjob_cb = RasterJobEnd;
  data->status_cb = UpdatePrinterStatus;
  data->delete_cb = StopStatusWatch;
  data->has_supplies = true;  // the paper roll, from the paper sensor
  data->identify_cb = PrintIdentification;
  data->identify_supported = PAPPL_IDENTIFY_ACTIONS_DISPLAY;
  data->identify_default = PAPPL_IDENTIFY_ACTIONS_DISPLAY;
  // The self-test page is DC2 T, this family's own: other makes get no test page button.
  const bool own = model.family->ownCommands;
  data->testpage_cb = own ? SelfTestPage : nullptr;
  data->extension = spoolFolder;  // where SelfTestPage keeps its file
  data->kind = static_cast<pappl_kind_t>(PAPPL_KIND_RECEIPT | PAPPL_KIND_ROLL);
  data->ppm = 60;
  data->orient_default = IPP_ORIENT_PORTRAIT;
  data->color_supported = PAPPL_COLOR_MODE_MONOCHROME;
  data->color_default = PAPPL_COLOR_MODE_MONOCHROME;
  // 8-bit lines: forcing 1-bit raster overflows a line buffer inside PAPPL 1.3.
  data->raster_types = PAPPL_PWG_RASTER_TYPE_SGRAY_8;
  data->num_resolution = 1;
  data->x_resolution[0] = data->y_resolution[0] = model.dotsPerInch;
  data->x_default = data->y_default = model.dotsPerInch;
  data->left_right = app->margin;
  data->bottom_top = 0;
  // finishings trim asks for the cut after the job too; PAPPL 1.3 fixes finishings-default at
  // none, which every CUPS queue then sends, so the cut's default lives in receipt-cut.
  data->finishings = PAPPL_FINISHINGS_TRIM;
  // DC2 # 0..31, this family's own; without it PAPPL offers no darkness at all.
  data->darkness_supported = own ? kMaxDensity + 1 : 0;
  data->darkness_configured = own ? DarknessPercentFor(kDefaultDarkness.density) : 0;
  data->darkness_default = 0;
  data->num_media = 0;
  for (const char* media : app->sizes) data->media[data->num_media++] = media;
  data->num_source = 1;
  data->source[0] = "main-roll";
  data->num_type = 1;
  data->type[0] = "receipt";
  data->tracking_supported = PAPPL_MEDIA_TRACKING_CONTINUOUS;
  SetDefaultMedia(data, app->sizes[0], app->margin);
  AddAttributes(data, attributes);
  return true;
}
