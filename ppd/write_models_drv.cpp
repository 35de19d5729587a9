// vorn-models-drv: writes the PPD compiler's block for each family and each model in the table,
// with the rolls' sizes, and the darkness and code page choices from their tables, so that the PPDs
// and the app's drivers come from the same tables.
//   vorn-models-drv FOLDER    (writes models.drv, darkness.drv and code_pages.drv there)
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "code_pages.h"
#include "darkness.h"
#include "printer_models.h"
#include "units.h"

namespace {

constexpr auto Points = PointsFromMm;

// The roll's sizes, defined once for each width.
void WriteSizes(FILE* out) {
  for (size_t i = 0; i < std::size(kPrinterModels); i++) {
    const int roll = kPrinterModels[i].rollMm;
    bool seen = false;
    for (size_t j = 0; j < i; j++) seen |= kPrinterModels[j].rollMm == roll;
    if (seen) continue;
    fprintf(out, "#media \"%dx297mm/%d mm roll, 297 mm pages\" %.2f %.2f\n", roll, roll,
            Points(roll), Points(297));
    fprintf(out, "#media \"%dx%dmm/%d mm roll, 3 m pages\" %.2f %.2f\n", roll, kLongestPageMm,
            roll, Points(roll), Points(kLongestPageMm));
  }
}

// The family's name after its make: "Thermal Receipt Printer".
const char* ModelWords(const PrinterModel& model) {
  return model.family->name + strlen(model.family->make) + 1;
}

// The roll's sizes have margins that leave the head's width to the page: a PDF is placed on what
// the head prints. Custom sizes have none (a PPD gives them one set of margins, whatever their
// width): a custom page up to the head's width prints whole, its edges kept, and a wider one is
// cut at the head's edges by the raster rule. The default page is an ordinary one, which programs
// lay a page out on; a document whose own page is longer prints at its own length (pdftovorn,
// imagetovorn).
void WriteModel(FILE* out, const PrinterModel& model) {
  const double margin = Points(SideMarginMm(model));
  fprintf(out,
          "{\n"
          "  ModelName \"%s %dmm %ddpi\"\n"
          "  Attribute NickName \"\" \"%s, %s\"\n"
          "  Attribute ShortNickName \"\" \"%s %dmm %ddpi\"\n"
          "  Attribute 1284DeviceID \"\" \"MFG:%s;CMD:ESC/POS;MDL:%s %dmm %ddpi;\"\n"
          "  Attribute VornModel \"\" \"%s\"\n"
          "  PCFileName \"%s\"\n"
          "  *Resolution - 8 0 0 0 \"%ddpi\"\n"
          "  HWMargins %.2f 0 %.2f 0\n"
          "  *MediaSize %dx297mm\n"
          "  MediaSize %dx%dmm\n"
          "  HWMargins 0 0 0 0\n"
          "  VariablePaperSize Yes\n"
          "  MinSize %.2f %.2f\n"
          "  MaxSize %.2f %.2f\n"
          "}\n",
          ModelWords(model), model.rollMm, model.dotsPerInch, model.family->name,
          model.description, model.family->make, model.rollMm, model.dotsPerInch,
          model.family->make, ModelWords(model), model.rollMm, model.dotsPerInch, model.name,
          model.ppdFile, model.dotsPerInch, margin, margin, model.rollMm, model.rollMm,
          kLongestPageMm,
          Points(kMinCustomWidthMm), Points(kMinCustomLengthMm), Points(model.rollMm),
          Points(kLongestPageMm));
}

// An option's start in its group (ppdc starts an included file in the General group), and a choice.
void WriteOption(FILE* out, const char* group, const char* option) {
  fprintf(out, "Group \"%s\"\n  Option \"%s\" PickOne AnySetup 10.0\n", group, option);
}

void WriteChoice(FILE* out, bool isDefault, const char* word, const char* label) {
  fprintf(out, "    %sChoice \"%s/%s\" \"\"\n", isDefault ? "*" : "", word, label);
}

// The darkness, for the families that take DC2 # n; included in such a family's block. The
// filters read the first letter of the choice.
void WriteDarkness(FILE* out) {
  WriteOption(out, "General/General", "cupsDarkness/Darkness");
  for (const DarknessChoice& choice : kDarknessChoices)
    WriteChoice(out, &choice == &kDefaultDarkness, choice.word, choice.label);
}

// Text jobs only: UTF-8 converted to the printer's code table, selected with ESC t n.
void WriteCodePages(FILE* out) {
  WriteOption(out, "PointOfSale/Point of sale", "CodePage/Text code page");
  WriteChoice(out, true, "AsSent", "As sent (no conversion)");
  for (const CodePage& page : kCodePages) WriteChoice(out, false, page.word, page.label);
}

void WriteModels(FILE* out) {
  WriteSizes(out);
  for (const ModelFamily* family : kModelFamilies) {
    fprintf(out, "// %s\n{\n  Manufacturer \"%s\"\n", family->name, family->make);
    // The self-test page is DC2 T, the darkness DC2 #: this family's own commands.
    fprintf(out, "  Attribute cupsCommands \"\" \"AutoConfigure Clean %sReportLevels ReportStatus\"\n",
            family->ownCommands ? "PrintSelfTestPage " : "");
    if (family->ownCommands) fputs("  #include \"darkness.drv\"\n", out);
    for (const PrinterModel& model : kPrinterModels)
      if (model.family == family) WriteModel(out, model);
    fputs("}\n", out);
  }
}

// FOLDER/NAME, written by `write`; false, said, when it cannot be.
bool WriteFile(const char* folder, const char* name, void (*write)(FILE*)) {
  const std::string path = std::string(folder) + "/" + name;
  FILE* out = fopen(path.c_str(), "w");
  if (out == nullptr) {
    perror(path.c_str());
    return false;
  }
  fputs("// Made by vorn-models-drv from the printer side's tables; not to be edited.\n", out);
  write(out);
  if (fclose(out) == 0) return true;
  perror(path.c_str());
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    fputs("usage: vorn-models-drv FOLDER\n", stderr);
    return 2;
  }
  const bool written = WriteFile(argv[1], "models.drv", WriteModels) &&
                       WriteFile(argv[1], "darkness.drv", WriteDarkness) &&
                       WriteFile(argv[1], "code_pages.drv", WriteCodePages);
  return written ? 0 : 1;
}
