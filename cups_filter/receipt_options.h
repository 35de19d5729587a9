// The CUPS option string read into the receipt job's settings, by the rules the filters have
// always had: the words are found anywhere in the string.
#pragma once

#include "receipt_job.h"

// Density from the letter after "cupsDarkness="; the cut from "CutMedia", "PageCutMedia" and
// "noCutMedia"; the drawer from "CashDrawerBefore", "CashDrawerAfter" and "DrawerPin5"; the code
// page from "CodePage="; "ShortBands"; "KeepPageLength"; the paper sensor unless "NoPaperSensor".
// Copies stay 1. The filters read the options here alone: the content phase gets the settings.
ReceiptSettings SettingsFromOptions(const char* options);
