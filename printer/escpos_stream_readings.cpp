// The readings of a stream, followed a byte at a time: each is the ESC/POS reader with a way of
// taking the commands that printers read differently, and parts in two or three where they do.
#include "escpos_stream_readings.h"

#include <cstring>

namespace {

// Commands that work only with an empty print buffer, and the head's length where their
// parameters start: after text on the line, a printer reads the rest as normal data.
struct EmptyLineCommand {
  const char* prefix;
  size_t parametersAt;
};
constexpr EmptyLineCommand kEmptyLineCommands[] = {
    {"\x1dk", 3},      // GS k: the bytes after m
    {"\x1dv0", 3},     // GS v 0
    {"\x1d(L", 3},     // GS ( L
    {"\x1d" "8L", 3},  // GS 8 L
    {"\x1d*", 2},      // GS *
    {"\x1d/", 2},      // GS /
    {"\x1cp", 2},      // FS p
};

// Commands that leave the print buffer holding data without printing it (besides text and ESC *).
constexpr const char* kPositionCommands[] = {"\x09", "\x1b$", "\x1b\\"};

// Real-time commands spelt anywhere: printers act on them inside other commands' data too.
struct SpeltCommand {
  const char* bytes;
  size_t length;
  bool drawer;  // else a printer-control command
  const char* name;
};
constexpr SpeltCommand kSpelt[] = {
    {"\x10\x14\x01", 3, true, "DLE DC4 1 spelt across other bytes"},
    {"\x10\x14\x02\x01\x08", 5, false, "DLE DC4 2 spelt across other bytes"},
    {"\x10\x14\x08\x01\x03\x14\x01\x06\x02\x08", 10, false, "DLE DC4 8 spelt across other bytes"},
};

struct Step {
  EscPosReadings* all;
  EscPosStreamReading* reading;
};

void OnText(void* context, const unsigned char*, size_t) {
  static_cast<Step*>(context)->reading->lineHasData = true;
}

void OnCommand(void* context, const EscPosCommand& command) {
  auto& step = *static_cast<Step*>(context);
  if (command.info == nullptr) return;
  const EscPosRole role = command.info->role;
  if (command.complete && step.all->unsafe == nullptr &&
      ((role == EscPosRole::DrawerPulse && step.all->drawer) ||
       (EscPosIsPrinterControl(command) && step.all->control)))
    step.all->unsafe = command.info->name;
  if (role == EscPosRole::PrintsLine || role == EscPosRole::Reset)
    step.reading->lineHasData = false;
  for (const char* prefix : kPositionCommands)
    if (strcmp(command.info->prefix, prefix) == 0) step.reading->lineHasData = true;
}

void OnData(void* context, const EscPosCommand& command, const unsigned char*, size_t) {
  if (command.info != nullptr && command.info->length == EscPosLength::ColumnImage)
    static_cast<Step*>(context)->reading->lineHasData = true;
}

void Feed(EscPosReadings& all, EscPosStreamReading& reading, unsigned char byte) {
  Step step{&all, &reading};
  ReadEscPos(reading.reader, &byte, 1, {&step, OnText, OnCommand, OnData});
}

bool Add(EscPosReadings& all, const EscPosStreamReading& reading) {
  if (all.count == kMaxEscPosReadings) {
    if (all.unsafe == nullptr) all.unsafe = "more readings than the check follows";
    return false;
  }
  all.readings[all.count++] = reading;
  return true;
}

// The reading before `byte`, taking the current command another way, and the byte.
void Part(EscPosReadings& all, const EscPosStreamReading& before, EscPosReading way,
          unsigned char byte) {
  EscPosStreamReading other = before;
  other.reader.thisCommand = way;
  if (Add(all, other)) Feed(all, all.readings[all.count - 1], byte);
}

// Whether `byte` brought the head of a command that needs an empty line to its parameters.
bool ReachedParameters(const EscPosReader& before, const EscPosReader& after) {
  if (!before.inHead) return false;
  const EscPosCommandInfo* info = after.current.info;
  if (info == nullptr || after.current.headLength != before.current.headLength + 1) return false;
  for (const EmptyLineCommand& entry : kEmptyLineCommands)
    if (strcmp(info->prefix, entry.prefix) == 0) return after.current.headLength == entry.parametersAt;
  return false;
}

// Two readings that will read the rest of the stream alike.
bool Same(const EscPosStreamReading& a, const EscPosStreamReading& b) {
  const EscPosReader &x = a.reader, &y = b.reader;
  if (a.lineHasData != b.lineHasData || x.inHead != y.inHead || x.inData != y.inData) return false;
  if (!x.inHead && !x.inData) return true;
  const EscPosCommand &c = x.current, &d = y.current;
  if (x.thisCommand != y.thisCommand || c.info != d.info || c.headLength != d.headLength ||
      memcmp(c.head, d.head, c.headLength) != 0)
    return false;
  return x.inHead || (x.dataLeft == y.dataLeft && x.itemsLeft == y.itemsLeft &&
                      x.itemHave == y.itemHave && x.itemNeed == y.itemNeed &&
                      memcmp(x.item, y.item, x.itemHave) == 0 && x.dataSeen == y.dataSeen &&
                      x.starred == y.starred);
}

void Merge(EscPosReadings& all) {
  for (int i = all.count - 1; i > 0; i--)
    for (int j = 0; j < i; j++)
      if (Same(all.readings[i], all.readings[j])) {
        all.readings[i] = all.readings[--all.count];
        break;
      }
}

void WatchSpelt(EscPosReadings& all, unsigned char byte) {
  if (all.recentHave == sizeof all.recent) {
    memmove(all.recent, all.recent + 1, sizeof all.recent - 1);
    all.recentHave--;
  }
  all.recent[all.recentHave++] = byte;
  for (const SpeltCommand& spelt : kSpelt)
    if ((spelt.drawer ? all.drawer : all.control) && all.recentHave >= spelt.length &&
        memcmp(all.recent + all.recentHave - spelt.length, spelt.bytes, spelt.length) == 0 &&
        all.unsafe == nullptr)
      all.unsafe = spelt.name;
}

void ReadByte(EscPosReadings& all, unsigned char byte) {
  const int count = all.count;
  for (int i = 0; i < count && all.unsafe == nullptr; i++) {
    const EscPosStreamReading before = all.readings[i];
    Feed(all, all.readings[i], byte);
    const EscPosReader& after = all.readings[i].reader;
    const EscPosReading way = before.reader.thisCommand;
    if (after.parted == EscPosParting::OutOfRange) {
      Part(all, before, EscPosReading::Lenient, byte);
      Part(all, before,
           way == EscPosReading::Checked ? EscPosReading::CheckedOther : EscPosReading::Checked,
           byte);
    } else if (after.parted == EscPosParting::AtLength) {
      Part(all, before, EscPosReading::Lenient, byte);
    }
    if (before.lineHasData && ReachedParameters(before.reader, all.readings[i].reader)) {
      EscPosStreamReading asText = all.readings[i];
      asText.reader.inHead = asText.reader.inData = false;
      Add(all, asText);
    }
  }
  Merge(all);
  WatchSpelt(all, byte);
}

}  // namespace

void StartEscPosReadings(EscPosReadings& readings, bool drawer, bool control) {
  readings.drawer = drawer;
  readings.control = control;
  readings.count = 1;
  StartEscPosReader(readings.readings[0].reader, EscPosReading::Checked);
  readings.readings[0].lineHasData = false;
  readings.recentHave = 0;
  readings.unsafe = nullptr;
}

void ReadEscPosReadings(EscPosReadings& readings, const unsigned char* bytes, size_t length) {
  for (size_t i = 0; i < length && readings.unsafe == nullptr; i++) ReadByte(readings, bytes[i]);
}

const char* FinishEscPosReadings(EscPosReadings& readings) {
  const char* unsafe = readings.unsafe;
  for (int i = 0; i < readings.count && unsafe == nullptr; i++) {
    Step step{&readings, &readings.readings[i]};
    if (!FinishEscPos(readings.readings[i].reader, {&step, OnText, OnCommand, OnData}))
      unsafe = "the stream ends inside a command";
  }
  if (unsafe == nullptr) unsafe = readings.unsafe;
  StartEscPosReadings(readings, readings.drawer, readings.control);
  return unsafe;
}
