// The queue's model from the VornModel line of its PPD, and the job's page from its sizes.
#include "queue_model.h"

// libcups marks its PPD interface deprecated; it is still how a PPD queue's lines are read.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

#include <initializer_list>

#include "units.h"

void ReadQueue(ppd_file_t* ppd, int count, cups_option_t* options, Queue& queue) {
  const ppd_attr_t* named = ppdFindAttr(ppd, "VornModel", nullptr);
  queue.model = named != nullptr ? PrinterModelNamed(named->value) : nullptr;
  ppdMarkDefaults(ppd);
  const ppd_size_t* size = nullptr;
  for (const char* name : {"PageSize", "PageRegion", "media"})
    if (const char* value = cupsGetOption(name, count, options); value && size == nullptr)
      size = ppdPageSize(ppd, value);
  queue.page.named = size != nullptr;
  if (size == nullptr) size = ppdPageSize(ppd, nullptr);
  queue.hasPage = size != nullptr;
  if (size == nullptr) return;
  queue.page.model = queue.model != nullptr ? queue.model
                                            : &ModelForPageWidthMm(MmFromPoints(size->width));
  queue.page.widthPt = size->width;
  queue.page.lengthPt = size->length;
}
