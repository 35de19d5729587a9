// One job of the app on the device, whatever its document: its settings (the model among them, read
// once), the link to the printer and the sink on it, the raster encoder and the page's rows. Every
// kind of job (PAPPL's raster callbacks, the spooled raster file, the image, framed ESC/POS and
// text) reads its document into one of these:
//   Begin, then Copies with a content that calls Page, Row or DotsRow, and PageEnd; then End.
// A job counts as printing from Begin until the object goes, however the job ends.
#pragma once

#include <pappl/pappl.h>

#include "device_sink.h"
#include "page_rows.h"
#include "raster_encoder.h"
#include "receipt_copies.h"
#include "receipt_job.h"

class AppJob {
 public:
  AppJob(pappl_job_t* job, const pappl_pr_options_t* options);
  // What the printer prints outside a job (Identify-Printer): its model's settings, no job's.
  explicit AppJob(pappl_printer_t* printer);
  ~AppJob();
  AppJob(const AppJob&) = delete;
  AppJob& operator=(const AppJob&) = delete;

  const ReceiptSettings& Settings() const { return settings_; }
  // The sink to the printer, between Begin and End.
  const PrinterSink& Sink() const { return sink_; }
  // A write to the device failed: nothing more is sent.
  bool LinkLost() const { return link_.lost; }

  // The paper question, the link, the receipt's prologue. False, with nothing printed, when the
  // job was cancelled while it waited or its connection was lost.
  bool Begin(pappl_device_t* device);
  // The link alone, without the paper question or the prologue, for what prints outside a job.
  void Open(pappl_device_t* device);
  // The content once per copy, each copy cut off as the settings say; a copy's first page follows
  // the cut or gap of a copy. Nothing follows a failed page, a lost link or a cancel.
  void Copies(const ReceiptContent& content);
  // A page of the header's size onto the head (after the cut or gap of the page before); `laidOut`:
  // a client's page, laid out on the media, whose length the page-length rule judges.
  void Page(const cups_page_header2_t& header, bool laidOut);
  // A row as the page's header says: PAPPL's 8-bit grey (0 black), or the raster file's own.
  void Row(const unsigned char* line);
  // A row of head dots (an image's); false once the link is lost.
  bool DotsRow(const unsigned char* dots);
  // The page's end; false when it ended early (fewer rows than its header said, and not an
  // image's) or the link was lost: the job fails there.
  bool PageEnd(unsigned page);
  // The receipt's end (the drawer unless cancelled or failed, the cut); true when the job printed
  // and its last byte reached the device, which then has printed `impressions` (when above 0) and
  // is saved completed unless cancelled.
  bool End(int impressions = 0);

 private:
  static bool PrintCopy(void* context, long copy);

  pappl_job_t* job_ = nullptr;  // nullptr outside a job
  ReceiptSettings settings_;
  DeviceLink link_;
  PrinterSink sink_{};
  RasterEncoder encoder_;
  PageRows rows_;
  const ReceiptContent* content_ = nullptr;  // during Copies
  unsigned pages_ = 0;                        // of this copy, started so far
  unsigned rowsExpected_ = 0;                 // of the page, as its header says
  unsigned rowsGiven_ = 0;                    // of the page, as Row gave them
  bool imageRows_ = false;                    // the page's rows came from DotsRow
  bool failed_ = false;                       // a page ended early, or the link was lost
  bool begun_ = false;                        // counted as printing
};

// How many jobs are between their Begin and their end now.
int JobsPrinting();
