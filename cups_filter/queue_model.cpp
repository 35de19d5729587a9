// The queue's model from the VornModel line of its PPD, and the job's page from its sizes.
#include "queue_model.h"

// libcups marks its PPD interface deprecated; it is still how a PPD queue's lines are read.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

#include <initializer_list>

#include "units.h"

const PrinterModel* PpdModel(ppd_file_t* ppd) {
  const ppd_attr_t* named = ppdFindAttr(ppd, "VornModel", nullptr);
  return named != nullptr ? PrinterModelNamed(named->value) : nullptr;
}

const PrinterModel* QueueModel(const char* ppdPath) {
  ppd_file_t* ppd = ppdPath != nullptr ? ppdOpenFile(ppdPath) : nullptr;
  if (ppd == nullptr) return nullptr;
  const PrinterModel* model = PpdModel(ppd);
  ppdClose(ppd);
  return model;
}

bool QueuePageFor(int count, cups_option_t* options, const char* ppdPath, QueuePage& page) {
  ppd_file_t* ppd = ppdPath != nullptr ? ppdOpenFile(ppdPath) : nullptr;
  if (ppd == nullptr) return false;
  ppdMarkDefaults(ppd);
  const ppd_size_t* size = nullptr;
  for (const char* name : {"PageSize", "PageRegion", "media"})
    if (const char* value = cupsGetOption(name, count, options); value && size == nullptr)
      size = ppdPageSize(ppd, value);
  page.named = size != nullptr;
  if (size == nullptr) size = ppdPageSize(ppd, nullptr);
  page.model = PpdModel(ppd);
  if (size != nullptr) {
    if (page.model == nullptr) page.model = &ModelForPageWidthMm(MmFromPoints(size->width));
    page.widthPt = size->width;
    page.lengthPt = size->length;
  }
  ppdClose(ppd);
  return size != nullptr;
}
