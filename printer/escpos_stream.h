// An ESC/POS stream read a command at a time. Each command's length comes from its entry in one
// table (fixed parameters, a length field, a terminator), so that the data of images, barcodes and
// 2D codes is never taken for commands. Bytes may come in pieces of any size: the reader keeps
// what it needs between them, in fixed space.
#pragma once

#include <cstddef>
#include <cstdint>

// What a command's data holds, for the commands that carry data.
enum class EscPosData : uint8_t { None, Image, Barcode, Code2D, Other };

// What a command does, where the driver has to know it.
enum class EscPosRole : uint8_t {
  Other,
  Reset,        // ESC @: the printer's modes, the code table among them, back to its defaults
  CodeTable,    // ESC t n
  DrawerPulse,  // ESC p m t1 t2, DLE DC4 1 m t: the cash drawer opens
  // The printer itself: deselected, switched off, its buffers cleared, its buzzer, its memory
  // switches and serial speed, its panel buttons, its test pages
  PrinterControl,
  RealTime,     // DLE EOT, DLE ENQ, DLE DC4: acted on wherever the printer finds them
  PrintsLine,   // LF, FF, ESC d, ESC J: the line so far is printed, the print buffer empty again
};

// The parameters and data that printers check, ending the command where they are out of range.
enum class EscPosCheck : uint8_t {
  None,
  ColumnMode,  // ESC * m: 0, 1, 32, 33
  RasterMode,  // GS v 0 m: 0-3, 48-51
  Barcode,     // GS k m (0-6, 65-79), n in the system's range, each data byte in its set
  Code2D,      // GS ( k: the symbol cn 48-54 and its function fn 65-82
  GsFunction,  // GS ( fn: a function printers know
  FsFunction,  // FS ( fn: a function printers know
};

// How a command's length follows from its bytes.
enum class EscPosLength : uint8_t {
  Fixed,          // the prefix and `params` bytes
  Length16,       // the last two parameters (pL pH) count the data: GS ( k, GS ( L, ESC ( A
  Length32,       // the last four parameters count the data: GS 8 L
  RasterImage,    // GS v 0 m xL xH yL yH: xL+xH*256 bytes a row, yL+yH*256 rows
  ColumnImage,    // ESC * m nL nH: n columns of 1 (m 0, 1) or 3 (m 32, 33) bytes
  DefinedImage,   // GS * x y: x*y*8 bytes
  Barcode,        // GS k m: m 0-6 data up to a NUL; m 65-79 one more byte n, n bytes
  Cut,            // GS V m: m 65, 66, 97, 98, 103, 104 take one more byte n
  UntilNul,       // data up to and including a NUL: ESC D
  UserCharacters, // ESC & y c1 c2, then for each character x and y*x bytes
  NvImages,       // FS q n, then for each image xL xH yL yH and x*y*8 bytes
};

struct EscPosCommandInfo {
  const char* prefix;  // the bytes that name the command (1 to 3)
  int params;          // the bytes after the prefix that belong to its head
  EscPosLength length;
  EscPosData data;
  EscPosRole role;
  const char* name;     // "ESC p", "GS v 0", "LF"
  const char* meaning;  // "cash drawer pulse"
  EscPosCheck check = EscPosCheck::None;
};

inline constexpr size_t kMaxEscPosHead = 12;
inline constexpr uint64_t kUntilNul = UINT64_MAX;  // a data length that a NUL ends

struct EscPosCommand {
  const EscPosCommandInfo* info;  // nullptr: a byte or prefix that starts no known command
  unsigned char head[kMaxEscPosHead];  // the command's bytes before its data
  size_t headLength;
  uint64_t dataLength;  // the data's bytes after the head; kUntilNul when a NUL ends it; 0 for
                        // ESC & and FS q, whose items are counted one by one
  bool complete;        // false: the stream ended inside the head
  bool inRange;         // false: a checked parameter out of range ended it (checked readings)
};

// How a reading takes the commands that printers read in more than one way. Lenient is the
// length that the command's bytes state, unchecked (GS k m 0-6 up to its NUL); the checked
// readings end a command at a mode, length, function or data byte out of range (after it in a
// head and before it in data, or the other way round), a fixed-length barcode at its length and
// a CODE39 that starts with * at the next *.
enum class EscPosReading : uint8_t { Lenient, Checked, CheckedOther };

// Where the last byte read was one at which readings part.
enum class EscPosParting : uint8_t {
  None,
  OutOfRange,  // a checked reading ended the command at this byte
  AtLength,    // a checked reading ended a barcode after this byte; a lenient one reads on
};

// What the reader finds, in stream order. Every byte of the stream reaches exactly one of
// `text` (printable bytes, 0x20 and above, outside any command), `command` (a head, whole) or
// `data` (a piece of the data of the command last given), so that writing them all out again
// gives the stream back.
struct EscPosEvents {
  void* context;
  void (*text)(void* context, const unsigned char* bytes, size_t length);
  void (*command)(void* context, const EscPosCommand& command);
  void (*data)(void* context, const EscPosCommand& command, const unsigned char* bytes,
               size_t length);
};

struct EscPosReader {
  EscPosCommand current;
  uint64_t dataLeft;   // of the current command's data (or of its item, for ESC & and FS q)
  bool inHead, inData;
  // ESC & and FS q: items left, and the item header being read
  unsigned itemsLeft;
  unsigned char item[4];
  size_t itemHave, itemNeed;
  EscPosReading reading;      // for every command
  EscPosReading thisCommand;  // for the current one, which a caller may change
  EscPosParting parted;       // by the last byte read
  uint32_t dataSeen;          // of a checked command's data
  bool starred;               // a CODE39 whose data starts with *
};

// DLE, DC2, ESC, FS and GS: the bytes that start commands of more than one byte.
inline bool IsEscPosPrefix(unsigned char byte) {
  return byte == 0x10 || byte == 0x12 || byte == 0x1B || byte == 0x1C || byte == 0x1D;
}

void StartEscPosReader(EscPosReader& reader, EscPosReading reading = EscPosReading::Lenient);
void ReadEscPos(EscPosReader& reader, const unsigned char* bytes, size_t length,
                const EscPosEvents& events);
// At the stream's end: a head cut short is given as a command that is not complete. True when
// the stream ended between commands (not inside a head or inside a command's data).
bool FinishEscPos(EscPosReader& reader, const EscPosEvents& events);

// A command of the printer-control role that changes the printer (ESC = 1, which selects it, does
// not).
bool EscPosIsPrinterControl(const EscPosCommand& command);

// The table's entry for a role's command, for those that write one (the first of the role).
const EscPosCommandInfo* EscPosCommandFor(EscPosRole role);
