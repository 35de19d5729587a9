// The queue's model from the VornModel line of its PPD.
#include "queue_model.h"

// libcups marks its PPD interface deprecated; it is still how a PPD queue's lines are read.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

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
