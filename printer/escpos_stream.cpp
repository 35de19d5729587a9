// The ESC/POS command table and the reader that walks a stream by it.
#include "escpos_stream.h"

#include <cstring>

namespace {

using L = EscPosLength;
using D = EscPosData;
using R = EscPosRole;

// Longer prefixes before the shorter ones they start with: the first entry that matches wins.
// clang-format off
constexpr EscPosCommandInfo kCommands[] = {
    // single bytes
    {"\x09", 0, L::Fixed, D::None, R::Other, "HT", "horizontal tab"},
    {"\x0a", 0, L::Fixed, D::None, R::PrintsLine, "LF", "print and line feed"},
    {"\x0c", 0, L::Fixed, D::None, R::PrintsLine, "FF", "print and return to standard mode"},
    {"\x0d", 0, L::Fixed, D::None, R::Other, "CR", "print and carriage return"},
    {"\x18", 0, L::Fixed, D::None, R::Other, "CAN", "cancel print data in page mode"},
    // real-time commands
    {"\x10\x04\x07", 1, L::Fixed, D::None, R::RealTime, "DLE EOT 7", "real-time ink status request"},
    {"\x10\x04\x08", 1, L::Fixed, D::None, R::RealTime, "DLE EOT 8", "real-time status request"},
    {"\x10\x04", 1, L::Fixed, D::None, R::RealTime, "DLE EOT", "real-time status request"},
    {"\x10\x05", 1, L::Fixed, D::None, R::RealTime, "DLE ENQ", "real-time request to the printer"},
    {"\x10\x14\x01", 2, L::Fixed, D::None, R::DrawerPulse, "DLE DC4 1", "real-time cash drawer pulse"},
    {"\x10\x14\x02", 2, L::Fixed, D::None, R::PrinterControl, "DLE DC4 2", "real-time power-off sequence"},
    {"\x10\x14\x03", 5, L::Fixed, D::None, R::PrinterControl, "DLE DC4 3", "real-time buzzer"},
    {"\x10\x14\x07", 1, L::Fixed, D::None, R::RealTime, "DLE DC4 7", "transmit specified status"},
    {"\x10\x14\x08", 7, L::Fixed, D::None, R::PrinterControl, "DLE DC4 8", "clear buffers"},
    {"\x10\x14", 1, L::Fixed, D::None, R::RealTime, "DLE DC4", "real-time request"},
    // this printer family's own
    {"\x12#", 1, L::Fixed, D::None, R::Other, "DC2 #", "print density"},
    {"\x12T", 0, L::Fixed, D::None, R::PrinterControl, "DC2 T", "print self-test page"},
    // ESC
    {"\x1b\x0c", 0, L::Fixed, D::None, R::Other, "ESC FF", "print data in page mode"},
    {"\x1b ", 1, L::Fixed, D::None, R::Other, "ESC SP", "right-side character spacing"},
    {"\x1b" "4", 0, L::Fixed, D::None, R::Other, "ESC 4", "italic on (other makes)"},
    {"\x1b" "5", 0, L::Fixed, D::None, R::Other, "ESC 5", "italic off (other makes)"},
    {"\x1b!", 1, L::Fixed, D::None, R::Other, "ESC !", "print mode"},
    {"\x1b$", 2, L::Fixed, D::None, R::Other, "ESC $", "absolute print position"},
    {"\x1b%", 1, L::Fixed, D::None, R::Other, "ESC %", "user-defined character set on or off"},
    {"\x1b&", 3, L::UserCharacters, D::Image, R::Other, "ESC &", "define user-defined characters"},
    {"\x1b(A", 2, L::Length16, D::Other, R::PrinterControl, "ESC ( A", "beeper"},
    {"\x1b(", 3, L::Length16, D::Other, R::Other, "ESC (", "extended command"},
    {"\x1b*", 3, L::ColumnImage, D::Image, R::Other, "ESC *", "bit image", EscPosCheck::ColumnMode},
    {"\x1b-", 1, L::Fixed, D::None, R::Other, "ESC -", "underline"},
    {"\x1b" "2", 0, L::Fixed, D::None, R::Other, "ESC 2", "default line spacing"},
    {"\x1b" "3", 1, L::Fixed, D::None, R::Other, "ESC 3", "line spacing"},
    {"\x1b=", 1, L::Fixed, D::None, R::PrinterControl, "ESC =", "select peripheral device"},
    {"\x1b?", 1, L::Fixed, D::None, R::Other, "ESC ?", "cancel user-defined character"},
    {"\x1b@", 0, L::Fixed, D::None, R::Reset, "ESC @", "initialise"},
    {"\x1b" "B", 2, L::Fixed, D::None, R::PrinterControl, "ESC B", "beeper (other makes)"},
    {"\x1b" "D", 0, L::UntilNul, D::Other, R::Other, "ESC D", "horizontal tab positions"},
    {"\x1b" "E", 1, L::Fixed, D::None, R::Other, "ESC E", "emphasis"},
    {"\x1bG", 1, L::Fixed, D::None, R::Other, "ESC G", "double strike"},
    {"\x1bJ", 1, L::Fixed, D::None, R::PrintsLine, "ESC J", "feed dots"},
    {"\x1bK", 1, L::Fixed, D::None, R::Other, "ESC K", "reverse feed dots"},
    {"\x1bL", 0, L::Fixed, D::None, R::Other, "ESC L", "page mode"},
    {"\x1bM", 1, L::Fixed, D::None, R::Other, "ESC M", "font"},
    {"\x1bO", 1, L::Fixed, D::None, R::Other, "ESC O", "bottom margin (other makes)"},
    {"\x1bQ", 1, L::Fixed, D::None, R::Other, "ESC Q", "right margin (other makes)"},
    {"\x1bR", 1, L::Fixed, D::None, R::Other, "ESC R", "international character set"},
    {"\x1bS", 0, L::Fixed, D::None, R::Other, "ESC S", "standard mode"},
    {"\x1bT", 1, L::Fixed, D::None, R::Other, "ESC T", "print direction in page mode"},
    {"\x1bU", 1, L::Fixed, D::None, R::Other, "ESC U", "unidirectional printing"},
    {"\x1bV", 1, L::Fixed, D::None, R::Other, "ESC V", "90 degree rotation"},
    {"\x1bW", 8, L::Fixed, D::None, R::Other, "ESC W", "print area in page mode"},
    {"\x1bZ", 5, L::Length16, D::Code2D, R::Other, "ESC Z", "2D code (other makes)"},
    {"\x1b\\", 2, L::Fixed, D::None, R::Other, "ESC \\", "relative print position"},
    {"\x1b" "a", 1, L::Fixed, D::None, R::Other, "ESC a", "justification"},
    {"\x1b" "c5", 1, L::Fixed, D::None, R::PrinterControl, "ESC c 5", "panel buttons on or off"},
    {"\x1b" "c", 2, L::Fixed, D::None, R::Other, "ESC c", "paper sensors and panel buttons"},
    {"\x1b" "d", 1, L::Fixed, D::None, R::PrintsLine, "ESC d", "feed lines"},
    {"\x1b" "e", 1, L::Fixed, D::None, R::Other, "ESC e", "reverse feed lines"},
    {"\x1bi", 0, L::Fixed, D::None, R::Other, "ESC i", "full cut"},
    {"\x1bl", 1, L::Fixed, D::None, R::Other, "ESC l", "left margin (other makes)"},
    {"\x1bm", 0, L::Fixed, D::None, R::Other, "ESC m", "partial cut"},
    {"\x1bp", 3, L::Fixed, D::None, R::DrawerPulse, "ESC p", "cash drawer pulse"},
    {"\x1br", 1, L::Fixed, D::None, R::Other, "ESC r", "print colour"},
    {"\x1bt", 1, L::Fixed, D::None, R::CodeTable, "ESC t", "code table"},
    {"\x1bu", 1, L::Fixed, D::None, R::Other, "ESC u", "transmit peripheral status"},
    {"\x1bv", 0, L::Fixed, D::None, R::Other, "ESC v", "transmit paper sensor status"},
    {"\x1b{", 1, L::Fixed, D::None, R::Other, "ESC {", "upside-down printing"},
    // FS
    {"\x1c!", 1, L::Fixed, D::None, R::Other, "FS !", "Kanji print mode"},
    {"\x1c&", 0, L::Fixed, D::None, R::Other, "FS &", "Kanji mode"},
    {"\x1c(", 3, L::Length16, D::Other, R::Other, "FS (", "extended command", EscPosCheck::FsFunction},
    {"\x1c-", 1, L::Fixed, D::None, R::Other, "FS -", "Kanji underline"},
    {"\x1c.", 0, L::Fixed, D::None, R::Other, "FS .", "cancel Kanji mode"},
    {"\x1c" "C", 1, L::Fixed, D::None, R::Other, "FS C", "Kanji code system"},
    {"\x1cS", 2, L::Fixed, D::None, R::Other, "FS S", "Kanji spacing"},
    {"\x1cW", 1, L::Fixed, D::None, R::Other, "FS W", "Kanji quadruple size"},
    {"\x1cp", 2, L::Fixed, D::None, R::Other, "FS p", "print NV bit image"},
    {"\x1cq", 1, L::NvImages, D::Image, R::Other, "FS q", "define NV bit images"},
    // GS
    {"\x1d!", 1, L::Fixed, D::None, R::Other, "GS !", "character size"},
    {"\x1d$", 2, L::Fixed, D::None, R::Other, "GS $", "absolute vertical position in page mode"},
    {"\x1d(A", 2, L::Length16, D::Other, R::PrinterControl, "GS ( A", "test print"},
    {"\x1d(E", 2, L::Length16, D::Other, R::PrinterControl, "GS ( E", "user setup: memory switches, communication"},
    {"\x1d(M", 2, L::Length16, D::Other, R::PrinterControl, "GS ( M", "settings kept in memory"},
    {"\x1d(L", 2, L::Length16, D::Image, R::Other, "GS ( L", "graphics"},
    {"\x1d(k", 2, L::Length16, D::Code2D, R::Other, "GS ( k", "2D code", EscPosCheck::Code2D},
    {"\x1d(", 3, L::Length16, D::Other, R::Other, "GS (", "extended command", EscPosCheck::GsFunction},
    {"\x1d*", 2, L::DefinedImage, D::Image, R::Other, "GS *", "define downloaded bit image"},
    {"\x1d/", 1, L::Fixed, D::None, R::Other, "GS /", "print downloaded bit image"},
    {"\x1d:", 0, L::Fixed, D::None, R::Other, "GS :", "start or end of macro"},
    {"\x1d" "8L", 4, L::Length32, D::Image, R::Other, "GS 8 L", "graphics, long"},
    {"\x1d" "B", 1, L::Fixed, D::None, R::Other, "GS B", "reverse printing"},
    {"\x1d" "E", 1, L::Fixed, D::None, R::Other, "GS E", "print speed"},
    {"\x1dH", 1, L::Fixed, D::None, R::Other, "GS H", "barcode text position"},
    {"\x1dI", 1, L::Fixed, D::None, R::Other, "GS I", "transmit printer ID"},
    {"\x1dL", 2, L::Fixed, D::None, R::Other, "GS L", "left margin"},
    {"\x1dP", 2, L::Fixed, D::None, R::Other, "GS P", "motion units"},
    {"\x1dT", 1, L::Fixed, D::None, R::Other, "GS T", "print position to the line's start"},
    {"\x1dV", 1, L::Cut, D::None, R::Other, "GS V", "cut"},
    {"\x1dW", 2, L::Fixed, D::None, R::Other, "GS W", "print area width"},
    {"\x1dZ", 1, L::Fixed, D::None, R::Other, "GS Z", "2D code type (other makes)"},
    {"\x1d\\", 2, L::Fixed, D::None, R::Other, "GS \\", "relative vertical position in page mode"},
    {"\x1d^", 3, L::Fixed, D::None, R::Other, "GS ^", "execute macro"},
    {"\x1d" "a", 1, L::Fixed, D::None, R::Other, "GS a", "automatic status back"},
    {"\x1d" "b", 1, L::Fixed, D::None, R::Other, "GS b", "smoothing"},
    {"\x1d" "c", 0, L::Fixed, D::None, R::Other, "GS c", "print counter"},
    {"\x1d" "f", 1, L::Fixed, D::None, R::Other, "GS f", "barcode text font"},
    {"\x1dg", 4, L::Fixed, D::None, R::Other, "GS g", "maintenance counter"},
    {"\x1dh", 1, L::Fixed, D::None, R::Other, "GS h", "barcode height"},
    {"\x1dk", 1, L::Barcode, D::Barcode, R::Other, "GS k", "barcode", EscPosCheck::Barcode},
    {"\x1dr", 1, L::Fixed, D::None, R::Other, "GS r", "transmit status"},
    {"\x1dv0", 5, L::RasterImage, D::Image, R::Other, "GS v 0", "raster bit image", EscPosCheck::RasterMode},
    {"\x1dw", 1, L::Fixed, D::None, R::Other, "GS w", "barcode module width"},
    {"\x1dz0", 2, L::Fixed, D::None, R::Other, "GS z 0", "online recovery wait time"},
};
// clang-format on

uint64_t Word16(const unsigned char* at) { return at[0] | uint64_t(at[1]) << 8; }

// The entry whose prefix the head starts with, once the head is long enough to tell; `undecided`
// while a longer prefix could still match.
const EscPosCommandInfo* Match(const unsigned char* head, size_t length, bool& undecided) {
  // Entries are compared over the bytes that both sides have. After GS ( alone, the entry for GS (
  // L agrees but wants a third byte, so the answer waits; if that byte is A, the L and k entries
  // fail and the shorter GS ( entry matches with all three bytes in the head.
  undecided = false;
  for (const EscPosCommandInfo& entry : kCommands) {
    const size_t prefix = strlen(entry.prefix);
    const size_t compared = prefix < length ? prefix : length;
    if (memcmp(entry.prefix, head, compared) != 0) continue;
    // A whole prefix matched. The head may already hold one byte more than the prefix: DLE EOT is
    // only told from DLE EOT 7 by its third byte, which is then its first parameter.
    if (prefix <= length) return &entry;
    undecided = true;  // this longer entry may still match; shorter ones come after it
    return nullptr;
  }
  return nullptr;
}

// The head's bytes in all, known once the bytes up to the prefix and params are there (GS k and
// GS V read one more when their first parameter says so).
size_t HeadSize(const EscPosCommandInfo& info, const unsigned char* head, size_t have) {
  // The parameters include the length field where there is one, so GS v 0 has a base of 3 + 5 = 8
  // bytes.
  const size_t base = strlen(info.prefix) + static_cast<size_t>(info.params);
  // The last parameter is not in yet, so it must not be looked at; the caller asks again after
  // each further byte.
  if (have < base) return base;
  const unsigned char m = head[base - 1];
  // For GS k the last parameter is m: 65 and above is the form with a count byte n, which belongs
  // to the head, making it 4 bytes rather than 3.
  if (info.length == L::Barcode && m >= 65) return base + 1;
  if (info.length == L::Cut && (m == 65 || m == 66 || m == 97 || m == 98 || m == 103 || m == 104))
    return base + 1;
  return base;
}

// Counts the data that follows a whole head. Length fields are the last bytes of the head, so they
// are read backwards from its end, whatever the prefix's length. HeadSize must have been reached
// first, or these reads would land on the wrong bytes. The sums are done in 64 bits, and the
// largest product of two 16-bit fields stays far below kUntilNul, so a count can't be mistaken for
// that marker.
uint64_t DataSize(const EscPosCommandInfo& info, const unsigned char* head, size_t length) {
  const unsigned char* end = head + length;
  switch (info.length) {
    case L::Fixed:
    case L::Cut:
      return 0;
    case L::Length16:
      return Word16(end - 2);
    case L::Length32:
      // Low half first: 00 00 01 00 gives 0 | 1 << 16 = 65536 bytes.
      return Word16(end - 4) | Word16(end - 2) << 16;
    case L::RasterImage:
      // Bytes a row times rows: 30 00 18 00 is 48 * 24 = 1152 bytes.
      return Word16(end - 4) * Word16(end - 2);
    case L::ColumnImage:
      // Here end[-3] is m, just before nL nH. With m 33 and n 200 the data is 200 * 3 = 600 bytes;
      // with m 0 it is 200.
      return Word16(end - 2) * (end[-3] >= 32 ? 3 : 1);
    case L::DefinedImage:
      return uint64_t(end[-2]) * end[-1] * 8;
    case L::Barcode:
      // The prefix is two bytes, so head[2] is m. From 65 up, HeadSize has made n the head's last
      // byte, and it is the count; below 65 there is no count and a NUL ends the data.
      return head[2] >= 65 ? end[-1] : kUntilNul;
    case L::UntilNul:
      return kUntilNul;
    case L::UserCharacters:
    case L::NvImages:
      return 0;  // told item by item
  }
  return 0;
}

// Barcode systems as GS k numbers them, m of the first form or m - 65 of the second.
int BarcodeSystem(const unsigned char* head) { return head[2] >= 65 ? head[2] - 65 : head[2]; }

// The first form's systems that print at a fixed count of digits, whatever follows.
unsigned FixedBarcodeLength(int system) {
  return system <= 1 ? 12 : system == 2 ? 13 : system == 3 ? 8 : 0;
}

bool BarcodeByteFits(int system, unsigned char c) {
  const bool digit = c >= '0' && c <= '9';
  switch (system) {
    case 4:  // CODE39
      return digit || (c >= 'A' && c <= 'Z') || (c != 0 && strchr(" $%*+-./", c) != nullptr);
    case 6:  // CODABAR
      return digit || (c >= 'A' && c <= 'D') || (c >= 'a' && c <= 'd') ||
             (c != 0 && strchr("$+-./:", c) != nullptr);
    case 7:  // CODE93
    case 8:  // CODE128
      return c < 128;
    case 9:   // GS1-128
    case 13:  // GS1 DataBar Expanded
    case 14:  // CODE128, automatic
      return true;
    default:  // UPC, EAN, ITF, GS1 DataBar
      return digit;
  }
}

bool BarcodeLengthFits(int system, unsigned n) {
  switch (system) {
    case 0:
    case 1:
      return n == 11 || n == 12;
    case 2:
      return n == 12 || n == 13;
    case 3:
      return n == 7 || n == 8;
    case 5:
      return n >= 2 && n % 2 == 0;
    case 8:
    case 9:
    case 13:
      return n >= 2;
    case 10:
    case 11:
    case 12:
      return n == 13;
    default:
      return n >= 1;
  }
}

// Whether the head's last byte is in the range that printers check for it.
bool HeadByteFits(const EscPosCommandInfo& info, const unsigned char* head, size_t length) {
  const unsigned char c = head[length - 1];
  switch (info.check) {
    case EscPosCheck::ColumnMode:
      return length != 3 || c == 0 || c == 1 || c == 32 || c == 33;
    case EscPosCheck::RasterMode:
      return length != 4 || c <= 3 || (c >= 48 && c <= 51);
    case EscPosCheck::Barcode:
      if (length == 3) return c <= 6 || (c >= 65 && c <= 79);
      return length != 4 || BarcodeLengthFits(BarcodeSystem(head), c);
    case EscPosCheck::GsFunction:  // the functions without an entry of their own
      return length != 3 || (c != 0 && strchr("CDHKNPQz", c) != nullptr);
    case EscPosCheck::FsFunction:
      return length != 3 || (c != 0 && strchr("ACELe", c) != nullptr);
    default:
      return true;
  }
}

// What a checked reading does with the next data byte.
enum class DataByte { Fits, OutOfRange, Last };

DataByte CheckDataByte(EscPosReader& reader, unsigned char c) {
  const EscPosCommand& command = reader.current;
  const uint32_t index = reader.dataSeen;
  if (command.info->check == EscPosCheck::Code2D) {
    if (index == 0 && (c < 48 || c > 54)) return DataByte::OutOfRange;
    if (index == 1 && (c < 65 || c > 82)) return DataByte::OutOfRange;
    return DataByte::Fits;
  }
  const int system = BarcodeSystem(command.head);
  if (command.head[2] < 65 && c == 0) return DataByte::Last;  // its NUL
  if (!BarcodeByteFits(system, c)) return DataByte::OutOfRange;
  if (command.head[2] >= 65) return DataByte::Fits;
  if (system == 4 && index == 0 && c == '*') {
    reader.starred = true;
    return DataByte::Fits;
  }
  if ((reader.starred && c == '*') || index + 1 == FixedBarcodeLength(system)) {
    reader.parted = EscPosParting::AtLength;
    return DataByte::Last;
  }
  return DataByte::Fits;
}

// The head is whole, or a checked parameter out of range ended it: the command goes out, and its
// data (if any) is read next.
void EndHead(EscPosReader& reader, const EscPosEvents& events, bool inRange = true) {
  EscPosCommand& command = reader.current;
  command.complete = true;
  command.inRange = inRange;
  command.dataLength =
      command.info && inRange ? DataSize(*command.info, command.head, command.headLength) : 0;
  reader.dataLeft = command.dataLength;
  reader.itemsLeft = 0;
  reader.itemHave = 0;
  if (inRange && command.info && command.info->length == L::UserCharacters) {
    const int first = command.head[3], last = command.head[4];
    reader.itemsLeft = last >= first ? static_cast<unsigned>(last - first + 1) : 0;
    reader.itemNeed = 1;
  } else if (inRange && command.info && command.info->length == L::NvImages) {
    reader.itemsLeft = command.head[2];
    reader.itemNeed = 4;
  }
  reader.inHead = false;
  reader.inData = reader.dataLeft > 0 || reader.itemsLeft > 0;
  events.command(events.context, command);
}

// One item's header of ESC & or FS q is in: its data's size.
uint64_t ItemDataSize(const EscPosReader& reader) {
  // The height y stands once in the command's head, the width x in each item: y 3 and x 12 make 36
  // bytes.
  if (reader.current.info->length == L::UserCharacters)
    return uint64_t(reader.current.head[2]) * reader.item[0];
  // Both sizes are in units of 8 dots: x 6 and y 5 make 6 * 5 * 8 = 240 bytes.
  return Word16(reader.item) * Word16(reader.item + 2) * 8;
}

// A checked reading's data a byte at a time (barcodes and 2D codes' heads are short); returns
// how many were used, short of the byte out of range that the reading leaves to the stream.
size_t ReadCheckedData(EscPosReader& reader, const unsigned char* at, size_t left,
                       const EscPosEvents& events) {
  size_t used = 0;
  while (used < left && reader.inData) {
    if (reader.current.info->check == EscPosCheck::Code2D && reader.dataSeen >= 2) return used;
    const DataByte verdict = CheckDataByte(reader, at[used]);
    if (verdict == DataByte::OutOfRange) {
      reader.parted = EscPosParting::OutOfRange;
      reader.inData = false;
      if (reader.thisCommand == EscPosReading::Checked) return used;
    }
    events.data(events.context, reader.current, at + used, 1);
    used++;
    reader.dataSeen++;
    if (verdict == DataByte::Last) reader.inData = false;
    if (reader.dataLeft != kUntilNul && --reader.dataLeft == 0) reader.inData = false;
  }
  return used;
}

// Data bytes from `at`, as many as belong to the current command; returns how many were used.
size_t ReadData(EscPosReader& reader, const unsigned char* at, size_t left,
                const EscPosEvents& events) {
  const EscPosCheck check = reader.current.info ? reader.current.info->check : EscPosCheck::None;
  if (reader.thisCommand != EscPosReading::Lenient &&
      (check == EscPosCheck::Barcode || (check == EscPosCheck::Code2D && reader.dataSeen < 2))) {
    const size_t used = ReadCheckedData(reader, at, left, events);
    if (used == left || !reader.inData) return used;
    return used + ReadData(reader, at + used, left - used, events);  // a 2D code's rest
  }
  size_t used = 0;
  while (used < left && reader.inData) {
    if (reader.dataLeft == kUntilNul) {
      const void* nul = memchr(at + used, 0, left - used);
      const size_t piece = nul ? static_cast<const unsigned char*>(nul) - (at + used) + 1 : left - used;
      events.data(events.context, reader.current, at + used, piece);
      used += piece;
      if (nul) reader.dataLeft = 0, reader.inData = false;
      continue;
    }
    if (reader.dataLeft > 0) {
      const size_t piece =
          reader.dataLeft < left - used ? static_cast<size_t>(reader.dataLeft) : left - used;
      events.data(events.context, reader.current, at + used, piece);
      used += piece;
      reader.dataLeft -= piece;
      if (reader.dataLeft == 0 && reader.itemsLeft == 0) reader.inData = false;
      continue;
    }
    // the next item's header, a byte at a time: it is at most four
    reader.item[reader.itemHave++] = at[used];
    events.data(events.context, reader.current, at + used, 1);
    used++;
    if (reader.itemHave < reader.itemNeed) continue;
    reader.itemHave = 0;
    reader.itemsLeft--;
    reader.dataLeft = ItemDataSize(reader);
    if (reader.dataLeft == 0 && reader.itemsLeft == 0) reader.inData = false;
  }
  return used;
}

}  // namespace

void StartEscPosReader(EscPosReader& reader, EscPosReading reading) {
  memset(&reader, 0, sizeof reader);
  reader.reading = reader.thisCommand = reading;
}

void ReadEscPos(EscPosReader& reader, const unsigned char* bytes, size_t length,
                const EscPosEvents& events) {
  size_t at = 0;
  reader.parted = EscPosParting::None;
  while (at < length) {
    if (reader.inData) {
      at += ReadData(reader, bytes + at, length - at, events);
      continue;
    }
    EscPosCommand& command = reader.current;
    if (!reader.inHead) {
      size_t run = 0;
      while (at + run < length && bytes[at + run] >= 0x20) run++;
      if (run > 0) {
        events.text(events.context, bytes + at, run);
        at += run;
        continue;
      }
      command.info = nullptr;
      command.headLength = 0;
      reader.inHead = true;
      reader.thisCommand = reader.reading;
      reader.dataSeen = 0;
      reader.starred = false;
    }
    command.head[command.headLength++] = bytes[at++];
    if (command.info == nullptr) {
      bool undecided;
      command.info = Match(command.head, command.headLength, undecided);
      if (command.info == nullptr) {
        if (undecided) continue;
        // No entry: a lone control byte, or a known prefix byte and the one after it. A
        // control byte after the prefix (ESC ESC p) and a third byte (GS v x) are the stream's
        // again, so that no command hides behind a stray prefix.
        if (IsEscPosPrefix(command.head[0]) && command.headLength < 2) continue;
        if (command.headLength > 2 || (command.headLength == 2 && command.head[1] < 0x20)) {
          at--;
          command.headLength--;
        }
        EndHead(reader, events);
        continue;
      }
    }
    if (reader.thisCommand != EscPosReading::Lenient &&
        !HeadByteFits(*command.info, command.head, command.headLength)) {
      reader.parted = EscPosParting::OutOfRange;
      if (reader.thisCommand == EscPosReading::CheckedOther) {
        at--;  // the stream's again
        command.headLength--;
      }
      EndHead(reader, events, false);
      continue;
    }
    if (command.headLength >= HeadSize(*command.info, command.head, command.headLength))
      EndHead(reader, events);
  }
}

bool FinishEscPos(EscPosReader& reader, const EscPosEvents& events) {
  if (reader.inData) {
    reader.inData = false;
    return false;
  }
  if (!reader.inHead) return true;
  reader.inHead = false;
  reader.current.complete = false;
  reader.current.inRange = true;
  reader.current.dataLength = 0;
  events.command(events.context, reader.current);
  return false;
}

bool EscPosIsPrinterControl(const EscPosCommand& command) {
  if (command.info == nullptr || command.info->role != R::PrinterControl) return false;
  // ESC = n with bit 0 set selects the printer, as it is after a reset
  return !(command.info->prefix[1] == '=' && command.headLength == 3 && (command.head[2] & 1));
}

// Table order decides where a role has several entries: for DrawerPulse it is DLE DC4 1, which
// stands before ESC p. Moving entries can change what is returned here.
const EscPosCommandInfo* EscPosCommandFor(EscPosRole role) {
  for (const EscPosCommandInfo& entry : kCommands)
    if (entry.role == role) return &entry;
  return nullptr;
}
