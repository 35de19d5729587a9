// vorn-models-drv: writes the PPD compiler's block for each family and each model in the table,
// with the rolls' sizes, so that the PPDs and the app's drivers come from one table.
//   vorn-models-drv FILE
#include <cstdio>
#include <cstring>
#include <iterator>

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

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    fputs("usage: vorn-models-drv FILE\n", stderr);
    return 2;
  }
  FILE* out = fopen(argv[1], "w");
  if (out == nullptr) {
    perror(argv[1]);
    return 1;
  }
  fputs("// Made by vorn-models-drv from the model table; not to be edited.\n", out);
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
  return fclose(out) == 0 ? 0 : 1;
}
