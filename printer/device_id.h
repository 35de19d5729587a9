// An IEEE 1284 device ID read for the model it suggests: what a USB printer tells of itself.
#pragma once

#include "printer_models.h"

// nullptr unless the command set (CMD: or COMMAND SET:) holds ESC/POS. Otherwise the model that
// the model and description fields (MDL:, MODEL:, DES:, DESCRIPTION:) suggest by a roll width
// (58, 80 mm), a resolution (180, 203 dpi) or a head (384, 512, 576 dots): the one that agrees
// with most of them, the first in the table on a tie; the default model when they name none.
const PrinterModel* ModelForDeviceId(const char* deviceId);
