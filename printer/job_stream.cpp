// The job's stream through the ESC/POS reader, with the drawer rule and the code table rule.
#include "job_stream.h"

#include "printer_commands.h"

namespace {

void Flush(JobStream& stream) {
  if (stream.used > 0) stream.sink.write(stream.sink.context, stream.out, stream.used);
  stream.used = 0;
}

void Put(JobStream& stream, const unsigned char* bytes, size_t length) {
  if (JobStreamRestricted(stream.rules)) ReadEscPosReadings(stream.readings, bytes, length);
  if (stream.used + length > sizeof stream.out) Flush(stream);
  if (length >= sizeof stream.out) {
    stream.sink.write(stream.sink.context, bytes, length);
    return;
  }
  for (size_t i = 0; i < length; i++) stream.out[stream.used + i] = bytes[i];
  stream.used += length;
}

void PutConverted(void* context, const unsigned char* bytes, size_t length) {
  Put(*static_cast<JobStream*>(context), bytes, length);
}

// Follows DLE DC4 1 through the bytes that leave: the printer acts on it inside any command.
// Before the job's first byte stand the driver's, or the end of the copy before: the start
// counts as having spelt whatever the job's first bytes would complete.
void WatchForPulse(JobStream& stream, const unsigned char* bytes, size_t length) {
  static constexpr unsigned char kPulse[] = {0x10, 0x14, 0x01};
  for (size_t i = 0; i < length; i++) {
    int& spelt = stream.pulseSpelt;
    if (spelt < 0) spelt = bytes[i] == 0x01 ? 2 : bytes[i] == 0x14 ? 1 : 0;
    if (bytes[i] == kPulse[spelt]) {
      if (++spelt == 3) {
        stream.pulseInData = true;
        spelt = 0;
      }
    } else {
      spelt = bytes[i] == kPulse[0] ? 1 : 0;
    }
  }
}

// Command bytes and data leave as they came, after the text converted before them.
void PutRaw(JobStream& stream, const unsigned char* bytes, size_t length) {
  if (stream.converts) FinishCodePageText(stream.text);
  if (JobStreamRestricted(stream.rules)) WatchForPulse(stream, bytes, length);
  Put(stream, bytes, length);
}

void OnText(void* context, const unsigned char* bytes, size_t length) {
  auto& stream = *static_cast<JobStream*>(context);
  stream.pulseSpelt = 0;  // no byte of a pulse is text
  if (!stream.converts) {
    Put(stream, bytes, length);
    return;
  }
  for (size_t i = 0; i < length; i++) ConvertTextByte(stream.text, bytes[i]);
}

void OnCommand(void* context, const EscPosCommand& command) {
  auto& stream = *static_cast<JobStream*>(context);
  const EscPosRole role = command.info ? command.info->role : EscPosRole::Other;
  // A command the table does not know may be longer than the reader takes it to be, and the
  // printer would join it with the bytes after it: with the drawer at stake, only known commands
  // and text reach the printer.
  const bool unknown = command.info == nullptr && IsEscPosPrefix(command.head[0]);
  const bool drawer = stream.rules.dropDrawer && role == EscPosRole::DrawerPulse;
  const bool control = stream.rules.dropControl && EscPosIsPrinterControl(command);
  if (drawer || control ||
      (JobStreamRestricted(stream.rules) && (!command.complete || !command.inRange || unknown))) {
    stream.droppedCommands++;
    stream.droppedDrawer += drawer;
    stream.droppedControl += control;
    stream.dropping = true;  // its data too, which would otherwise print as normal data
    return;
  }
  stream.dropping = false;
  PutRaw(stream, command.head, command.headLength);
  if (role == EscPosRole::Reset && stream.rules.codePage != nullptr) {
    const unsigned char table[] = {0x1B, 0x74, stream.rules.codePage->table};
    PutRaw(stream, table, sizeof table);
  }
}

void OnData(void* context, const EscPosCommand&, const unsigned char* bytes, size_t length) {
  auto& stream = *static_cast<JobStream*>(context);
  if (!stream.dropping) PutRaw(stream, bytes, length);
}

// A restricted client's commands are read as printers check them, so that what a checked
// parameter ends is read on as the stream it then is (and its drawer commands left out).
EscPosReading ReaderReading(const JobStreamRules& rules) {
  return JobStreamRestricted(rules) ? EscPosReading::Checked : EscPosReading::Lenient;
}

EscPosEvents Events(JobStream& stream) { return {&stream, OnText, OnCommand, OnData}; }

}  // namespace

bool StartJobStream(JobStream& stream, const JobStreamRules& rules, const PrinterSink& sink) {
  stream.rules = rules;
  stream.sink = sink;
  StartEscPosReader(stream.reader, ReaderReading(rules));
  StartEscPosReadings(stream.readings, rules.dropDrawer, rules.dropControl);
  stream.unsafe = nullptr;
  stream.droppedDrawer = stream.droppedControl = 0;
  stream.dropping = false;
  stream.used = 0;
  stream.pulseSpelt = -1;
  stream.pulseInData = false;
  stream.droppedCommands = 0;
  stream.converts = rules.codePage != nullptr &&
                    StartCodePageText(stream.text, rules.codePage, {PutConverted, nullptr, &stream});
  return rules.codePage == nullptr || stream.converts;
}

void PassJobBytes(JobStream& stream, const unsigned char* bytes, size_t length) {
  ReadEscPos(stream.reader, bytes, length, Events(stream));
}

bool FinishJobCopy(JobStream& stream) {
  const bool whole = FinishEscPos(stream.reader, Events(stream));
  if (stream.converts) FinishCodePageText(stream.text);
  Flush(stream);
  StartEscPosReader(stream.reader, ReaderReading(stream.rules));
  if (JobStreamRestricted(stream.rules)) stream.unsafe = FinishEscPosReadings(stream.readings);
  return whole;
}

void EndJobStream(JobStream& stream) {
  if (stream.converts) EndCodePageText(stream.text);
  stream.converts = false;
}
