// An IEEE 1284 device ID read for the model it suggests: what a USB printer tells of itself.
#pragma once

#include "printer_models.h"

// nullptr unless the command set (CMD: or COMMAND SET:) holds ESC/POS. Otherwise by make, then
// by head: a device of this family's make (MFG: or MANUFACTURER:) gets one of the family's
// models, any other the generic ones; of these, the model that the model and description fields
// (MDL:, MODEL:, DES:, DESCRIPTION:) suggest by a roll width (58, 80 mm), a resolution (180,
// 203 dpi) or a head (384, 512, 576 dots), wherever in them the numbers stand: the one that
// agrees with most, the first in the table on a tie; the 80 mm, 203 dpi one when they name none.
const PrinterModel* ModelForDeviceId(const char* deviceId);
