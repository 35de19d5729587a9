// The darkness table.
#include "darkness.h"

#include "printer_commands.h"

const DarknessChoice kDarknessChoices[6] = {
    {"VeryLight", "Very light", 0x00}, {"Light", "Light", 0x04},      {"Standard", "Standard", 0x08},
    {"Dark", "Dark", 0x10},            {"MoreDark", "Darker", 0x17}, {"High", "Darkest", kMaxDensity},
};
const DarknessChoice& kDefaultDarkness = kDarknessChoices[2];

int DensityForLetter(char letter) {
  for (const DarknessChoice& choice : kDarknessChoices)
    if (choice.word[0] == letter) return choice.density;
  return 0x00;
}

const char* DarknessWord(int density) {
  for (const DarknessChoice& choice : kDarknessChoices)
    if (choice.density == density) return choice.word;
  return "printer's own";
}
