// escpos-listing: reads a captured printer stream and lists it one command or text run a line, as
// the shared stream reader finds them (never a command inside another's data), with what their
// parameters and data say; with --png, also draws what a printer of the model (--model, the app's
// driver name) prints.
//   texttovorn 1 user title 1 "CutMedia" receipt.txt | escpos-listing
//   escpos-listing --png receipt.png --model vorn_58mm job.bin
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "escpos_stream.h"
#include "printer_models.h"
#include "receipt_render.h"

namespace {

// A parameter's values in words.
struct Word {
  int value;
  const char* word;
};

// clang-format off
constexpr Word kStatusKinds[] = {{1, "printer"}, {2, "offline cause"}, {3, "error cause"},
                                 {4, "roll paper sensor"}};
constexpr Word kRecoveries[] = {{1, "recover and print again from the line of the error"},
                                {2, "recover after clearing the buffers"}};
constexpr Word kRasterModes[] = {{0, "normal"}, {1, "double width"}, {2, "double height"},
                                 {3, "quadruple"}, {48, "normal"}, {49, "double width"},
                                 {50, "double height"}, {51, "quadruple"}};
constexpr Word kColumnModes[] = {{0, "single density"}, {1, "double density"},
                                 {32, "single density"}, {33, "double density"}};
constexpr Word kCuts[] = {{0, "full cut"}, {48, "full cut"}, {1, "partial cut"}, {49, "partial cut"},
                          {65, "feed and full cut"}, {66, "feed and partial cut"},
                          {97, "full cut after the feed to the cutter"},
                          {98, "partial cut after the feed to the cutter"},
                          {103, "feed and full cut, the paper fed back"},
                          {104, "feed and partial cut, the paper fed back"}};
constexpr Word kBarcodes[] = {{0, "UPC-A"}, {1, "UPC-E"}, {2, "EAN-13"}, {3, "EAN-8"}, {4, "CODE39"},
                              {5, "ITF"}, {6, "CODABAR"}, {65, "UPC-A"}, {66, "UPC-E"},
                              {67, "EAN-13"}, {68, "EAN-8"}, {69, "CODE39"}, {70, "ITF"},
                              {71, "CODABAR"}, {72, "CODE93"}, {73, "CODE128"}, {74, "GS1-128"},
                              {75, "GS1 DataBar Omnidirectional"}, {76, "GS1 DataBar Truncated"},
                              {77, "GS1 DataBar Limited"}, {78, "GS1 DataBar Expanded"},
                              {79, "CODE128 with automatic code sets"}};
constexpr Word kCodes2D[] = {{48, "PDF417"}, {49, "QR code"}, {50, "MaxiCode"}, {51, "GS1 DataBar"},
                             {52, "composite symbol"}, {53, "Aztec code"}, {54, "DataMatrix"}};
constexpr Word kQrFunctions[] = {{65, "model"}, {67, "module size"}, {69, "error correction"},
                                 {80, "store data"}, {81, "print"}, {82, "transmit size"}};
constexpr Word kCodeFunctions[] = {{80, "store data"}, {81, "print"}, {82, "transmit size"}};
constexpr Word kGraphics[] = {{2, "print the stored graphics"}, {50, "print the stored graphics"},
                              {48, "transmit the NV graphics capacity"},
                              {49, "set the reference dot density"},
                              {67, "define NV graphics"}, {68, "define NV graphics, columns"},
                              {69, "print NV graphics"}, {83, "define download graphics"},
                              {84, "define download graphics, columns"},
                              {85, "print download graphics"}, {112, "store raster graphics"},
                              {113, "store column graphics"}};
// clang-format on

template <size_t N>
const char* WordFor(const Word (&words)[N], int value) {
  for (const Word& word : words)
    if (word.value == value) return word.word;
  return nullptr;
}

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

// The line's end for a command's data: what it holds, as far as the stream holds it.
struct Data {
  const unsigned char* bytes;  // the data's start in the stream
  size_t have;                 // bytes of it in the stream
  uint64_t length;             // bytes it declares, its NUL included; kUntilNul: no NUL came
};

uint64_t Word16(const unsigned char* at) { return at[0] | uint64_t(at[1]) << 8; }

// Pin and times of a drawer pulse: m 0 or 48 drives pin 2, 1 or 49 pin 5.
void Pulse(std::string& out, int m, int onMs, int offMs) {
  out += (m & 1) ? ", pin 5" : ", pin 2";
  out += ", " + std::to_string(onMs) + " ms on";
  if (offMs >= 0) out += ", " + std::to_string(offMs) + " ms off";
}

void Named(std::string& out, const char* word, const char* what, int value) {
  out += ", ";
  out += word ? word : (std::string(what) + " " + std::to_string(value)).c_str();
}

// What a command's parameters and data say, after its meaning: the pin and times of a pulse, the
// kind of a status request, an image's size and mode, a code's kind and length, the cut.
std::string Details(const EscPosCommand& command, const Data& data) {
  const std::string name = command.info->name;
  const unsigned char* head = command.head;
  std::string out;
  if (name == "ESC p") Pulse(out, head[2], head[3] * 2, head[4] * 2);
  if (name == "DLE DC4 1") Pulse(out, head[3], head[4] * 100, -1);
  if (name == "DLE EOT") Named(out, WordFor(kStatusKinds, head[2]), "status", head[2]);
  if (name == "DLE ENQ") Named(out, WordFor(kRecoveries, head[2]), "request", head[2]);
  if (name == "GS v 0") {
    const int m = head[3];
    const uint64_t width = Word16(head + 4) * 8, height = Word16(head + 6);
    out += ", " + std::to_string(width) + " x " + std::to_string(height) + " dots";
    if (m != 0 && m != 48) {
      Named(out, WordFor(kRasterModes, m), "mode", m);
      const int wide = (m & 1) ? 2 : 1, tall = (m & 2) ? 2 : 1;
      out += ", printed " + std::to_string(width * wide) + " x " + std::to_string(height * tall);
    }
  }
  if (name == "ESC *") {
    const int m = head[2];
    const uint64_t columns = Word16(head + 3);
    out += ", " + std::to_string(columns) + " columns of " + (m >= 32 ? "24" : "8") + " dots";
    Named(out, WordFor(kColumnModes, m), "mode", m);
  }
  if (name == "GS ( L" || name == "GS 8 L") {
    if (data.have >= 2) {  // the data starts with m fn
      const int fn = data.bytes[1];
      Named(out, WordFor(kGraphics, fn), "function", fn);
      if ((fn == 112 || fn == 113) && data.have >= 10)
        out += ", " + std::to_string(Word16(data.bytes + 6)) + " x " +
               std::to_string(Word16(data.bytes + 8)) + " dots";
    }
    out += ", " + std::to_string(data.length) + " bytes";
  }
  if (name == "GS ( k") {
    if (data.have >= 2) {
      const int cn = data.bytes[0], fn = data.bytes[1];
      Named(out, WordFor(kCodes2D, cn), "symbol", cn);
      const char* function = cn == 49 ? WordFor(kQrFunctions, fn) : WordFor(kCodeFunctions, fn);
      Named(out, function, "function", fn);
    }
    out += ", " + std::to_string(data.length) + " bytes";
    if (data.have >= 2 && data.bytes[1] == 80 && data.length >= 3)
      out += " (" + std::to_string(data.length - 3) + " to encode)";
  }
  if (name == "GS k") {
    Named(out, WordFor(kBarcodes, head[2]), "system", head[2]);
    if (data.length != kUntilNul)  // m 0 to 6: the bytes before the NUL
      out += ", " + std::to_string(head[2] < 65 ? data.length - 1 : data.length) + " bytes";
  }
  return out;
}

// One command a line: its head in hex, its name and parameters, its meaning and what its
// parameters and data say; the data itself is never listed, nor read as commands.
void ListCommand(const EscPosCommand& command, const Data& data) {
  PrintHex(command.head, command.headLength);
  const bool cutShort = !command.complete || data.length == kUntilNul || data.have < data.length;
  if (command.info == nullptr) {
    std::string name = kControlNames[command.head[0]];
    for (size_t i = 1; i < command.headLength; i++) name += " " + std::to_string(command.head[i]);
    printf("%s: unknown command%s%s\n", name.c_str(), command.headLength == 1 ? " byte" : "",
           cutShort ? ", cut short" : "");
    return;
  }
  std::string name = command.info->name;
  const size_t prefix = strlen(command.info->prefix);
  for (size_t i = prefix; i < command.headLength; i++) {
    const unsigned char value = command.head[i];
    const bool letter = name == "GS V" && value >= 'A' && value <= 'z';  // GS V A, GS V B
    name += letter ? std::string(" ") + static_cast<char>(value) : " " + std::to_string(value);
  }
  // A cut's kind is its meaning: "GS V B 0: feed and partial cut".
  const char* cut = name.rfind("GS V", 0) == 0 && command.headLength > 2
                        ? WordFor(kCuts, command.head[2])
                        : nullptr;
  printf("%s: %s%s%s\n", name.c_str(), cut ? cut : command.info->meaning,
         command.complete ? Details(command, data).c_str() : "", cutShort ? ", cut short" : "");
}

// Printable ASCII as text runs, each other byte on a line of its own.
void ListText(const unsigned char* bytes, size_t length) {
  for (size_t at = 0; at < length;) {
    size_t run = 0;
    while (at + run < length && bytes[at + run] >= 0x20 && bytes[at + run] < 0x7F) run++;
    if (run > 0) {
      printf("%-14s\"%.*s\"\n", "text", static_cast<int>(run), reinterpret_cast<const char*>(bytes + at));
      at += run;
      continue;
    }
    PrintHex(bytes + at, 1);
    printf("byte: not ASCII, a code-page character\n");
    at++;
  }
}

// The stream as the shared reader walks it; `at` is where the reader is in it.
struct Walk {
  const std::string& stream;
  size_t at;
};

void ListStream(const std::string& stream) {
  Walk walk{stream, 0};
  EscPosEvents events{
      &walk,
      [](void* context, const unsigned char* bytes, size_t length) {
        ListText(bytes, length);
        static_cast<Walk*>(context)->at += length;
      },
      [](void* context, const EscPosCommand& command) {
        auto& w = *static_cast<Walk*>(context);
        const size_t start = std::min(w.at + command.headLength, w.stream.size());
        const size_t left = w.stream.size() - start;
        const auto* bytes = reinterpret_cast<const unsigned char*>(w.stream.data()) + start;
        size_t have = left;
        uint64_t length = command.dataLength;
        if (length == kUntilNul) {  // its length once the NUL is found, the NUL included
          const void* nul = memchr(bytes, 0, left);
          if (nul != nullptr) have = static_cast<const unsigned char*>(nul) - bytes + 1, length = have;
        } else if (length < left) {
          have = static_cast<size_t>(length);
        }
        ListCommand(command, {bytes, have, length});
        w.at += command.headLength;
      },
      [](void* context, const EscPosCommand&, const unsigned char*, size_t length) {
        static_cast<Walk*>(context)->at += length;
      }};
  static EscPosReader reader;
  StartEscPosReader(reader);
  ReadEscPos(reader, reinterpret_cast<const unsigned char*>(stream.data()), stream.size(), events);
  FinishEscPos(reader, events);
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
  ListStream(stream);
  if (png != nullptr && !DrawReceipt(png, model, stream)) {
    fprintf(stderr, "escpos-listing: cannot write %s on model %s\n", png, model);
    return 1;
  }
  return 0;
}
