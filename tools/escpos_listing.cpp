// escpos-listing: reads a captured printer stream and lists it one command or text run a line;
// with --png, also draws what a printer of the model (--model, the app's driver name) prints.
//   texttovorn 1 user title 1 "CutMedia" receipt.txt | escpos-listing
//   escpos-listing --png receipt.png --model vorn_58mm job.bin
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "printer_models.h"
#include "receipt_render.h"

namespace {

struct Command {
  const char* prefix;  // the command's leading bytes
  int params;          // fixed parameter bytes after them
  const char* name;
  const char* meaning;
};

// The filters' own commands and the common ESC/POS text commands a receipt holds.
// clang-format off
constexpr Command kCommands[] = {
    {"\x1b@", 0, "ESC @", "initialise"},
    {"\x12#", 1, "DC2 #", "print density"},
    {"\x12T", 0, "DC2 T", "print self-test page"},
    {"\x10\x04", 1, "DLE EOT", "status request"},
    {"\x1dVA", 1, "GS V A", "feed and full cut"},
    {"\x1dVB", 1, "GS V B", "feed and partial cut"},
    {"\x1dV", 1, "GS V", "cut"},
    {"\x1d!", 1, "GS !", "character size"},
    {"\x1d" "B", 1, "GS B", "reverse printing"},
    {"\x1b!", 1, "ESC !", "print mode"},
    {"\x1b-", 1, "ESC -", "underline"},
    {"\x1b" "2", 0, "ESC 2", "default line spacing"},
    {"\x1b" "3", 1, "ESC 3", "line spacing"},
    {"\x1b" "E", 1, "ESC E", "emphasis"},
    {"\x1bG", 1, "ESC G", "double strike"},
    {"\x1bJ", 1, "ESC J", "feed dots"},
    {"\x1bM", 1, "ESC M", "font"},
    {"\x1bR", 1, "ESC R", "international character set"},
    {"\x1b" "a", 1, "ESC a", "justification"},
    {"\x1b" "d", 1, "ESC d", "feed lines"},
    {"\x1bt", 1, "ESC t", "code table"},
    {"\x1bp", 3, "ESC p", "cash drawer pulse"},
    {"\x1b{", 1, "ESC {", "upside-down printing"},
    {"\n", 0, "LF", "line feed"},
    {"\r", 0, "CR", "carriage return"},
    {"\t", 0, "HT", "tab"},
    {"\f", 0, "FF", "form feed"},
};
// clang-format on

const char* const kControlNames[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                       "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                       "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                       "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

void PrintHex(const unsigned char* bytes, size_t length) {
  char column[40] = "";
  size_t used = 0;
  for (size_t i = 0; i < length && used + 4 < sizeof column; i++)
    used += snprintf(column + used, sizeof column - used, i ? " %02X" : "%02X", bytes[i]);
  printf("%-13s ", column);
}

const Command* Match(const unsigned char* at, size_t left) {
  for (const Command& command : kCommands) {
    const size_t length = strlen(command.prefix);
    if (length + command.params <= left && memcmp(at, command.prefix, length) == 0) return &command;
  }
  return nullptr;
}

// GS v 0 m xL xH yL yH and its data: one line, the data skipped.
size_t ListBand(const unsigned char* at, size_t left) {
  const int widthBytes = at[4] | at[5] << 8, height = at[6] | at[7] << 8;
  const size_t length = 8 + static_cast<size_t>(widthBytes) * height;
  PrintHex(at, 4);
  printf("GS v 0 %d %d %d %d: raster band, %d x %d dots%s\n", at[4], at[5], at[6], at[7],
         widthBytes * 8, height, length > left ? ", cut short" : "");
  return length > left ? left : length;
}

// Text runs are shown as text; a byte that starts no known command is shown by its name.
size_t ListOne(const unsigned char* at, size_t left) {
  if (left >= 8 && memcmp(at, "\x1dv0", 3) == 0) return ListBand(at, left);
  if (const Command* command = Match(at, left)) {
    const size_t length = strlen(command->prefix) + command->params;
    PrintHex(at, length);
    if (command->params)
      printf("%s %d: %s\n", command->name, at[length - 1], command->meaning);
    else
      printf("%s: %s\n", command->name, command->meaning);
    return length;
  }
  size_t run = 0;
  while (run < left && at[run] >= 0x20 && at[run] < 0x7F) run++;
  if (run > 0) {
    printf("%-14s\"%.*s\"\n", "text", static_cast<int>(run), reinterpret_cast<const char*>(at));
    return run;
  }
  PrintHex(at, 1);
  if (at[0] < 0x20)
    printf("%s: unknown command byte\n", kControlNames[at[0]]);
  else
    printf("byte: not ASCII, a code-page character\n");
  return 1;
}

// The receipt as the model's printer prints it, and what the picture shows and leaves out.
bool DrawReceipt(const char* path, const char* modelName, const std::string& stream) {
  const PrinterModel* model = PrinterModelNamed(modelName);
  FILE* out = model ? fopen(path, "wb") : nullptr;
  if (out == nullptr) return false;
  auto render = std::make_unique<ReceiptRender>();
  StartReceiptRender(*render, *model);
  RenderEscPos(*render, reinterpret_cast<const unsigned char*>(stream.data()), stream.size());
  FinishReceiptRender(*render);
  const bool written = WriteReceiptPng(
      render->picture,
      [](void* file, const uint8_t* bytes, size_t length) {
        fwrite(bytes, 1, length, static_cast<FILE*>(file));
      },
      out);
  if (fclose(out) != 0 || !written) return false;
  std::string drawn;
  for (const std::string& name : render->drawn) drawn += (drawn.empty() ? "" : ", ") + name;
  printf("picture %s (%s): draws %s\n", path, model->name, drawn.empty() ? "nothing" : drawn.c_str());
  for (const std::string& line : render->notDrawn) printf("picture leaves out %s\n", line.c_str());
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  const char* png = nullptr;
  const char* model = kDefaultPrinterModel.name;
  while (argc > 2 && (strcmp(argv[1], "--png") == 0 || strcmp(argv[1], "--model") == 0)) {
    (strcmp(argv[1], "--png") == 0 ? png : model) = argv[2];
    argc -= 2;
    argv += 2;
  }
  FILE* in = argc > 1 ? fopen(argv[1], "rb") : stdin;
  if (argc > 2 || in == nullptr) {
    fprintf(stderr, "usage: escpos-listing [--png OUT.png [--model DRIVER]] [printer-stream-file]\n");
    return 1;
  }
  std::string stream;
  char block[65536];
  size_t got;
  while ((got = fread(block, 1, sizeof block, in)) > 0) stream.append(block, got);
  const auto* bytes = reinterpret_cast<const unsigned char*>(stream.data());
  for (size_t at = 0; at < stream.size();) at += ListOne(bytes + at, stream.size() - at);
  if (png != nullptr && !DrawReceipt(png, model, stream)) {
    fprintf(stderr, "escpos-listing: cannot write %s on model %s\n", png, model);
    return 1;
  }
  return 0;
}
