// The queue's darkness choices: the PPD's word and label for each, and the print density (DC2 # n)
// that it sets. The filters read the first letter of the word; the PPD's choices come from here.
#pragma once

struct DarknessChoice {
  const char* word;   // cupsDarkness=<word>
  const char* label;  // the PPD choice's text
  unsigned char density;
};

extern const DarknessChoice kDarknessChoices[6];
// The default choice, Standard.
extern const DarknessChoice& kDefaultDarkness;

// The density of the choice whose word starts with `letter`; 0 for any other.
int DensityForLetter(char letter);
// The word of the choice that sets `density`, or "printer's own" for none.
const char* DarknessWord(int density);
