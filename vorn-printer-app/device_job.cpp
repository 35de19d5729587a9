// The steps around every job's content on the device, and the count of jobs printing that the
// quick stop waits for.
#include "device_job.h"

#include <atomic>

#include "paper_status.h"
#include "pappl13/whole_state.h"

namespace {

std::atomic<int> printing{0};  // jobs between their start and their end

}  // namespace

void BeginOnDevice(const PrinterSink& sink, const ReceiptSettings& settings) {
  printing++;
  BeginReceipt(sink, settings);
}

void EndOnDevice(pappl_job_t* job, const PrinterSink& sink, const ReceiptSettings& settings, bool failed) {
  EndReceipt(sink, settings, papplJobIsCanceled(job), failed);
  printing--;
}

bool StartsPrinting(pappl_job_t* job, pappl_device_t* device) {
  const JobStart start = AwaitPaperForJob(job, device);
  if (start == JobStart::LinkLost) ReportLinkLost(job, 0, 0);
  if (start == JobStart::Print) SaveStateSoon(papplPrinterGetSystem(papplJobGetPrinter(job)));
  return start == JobStart::Print;
}

bool LinkHeld(pappl_job_t* job, const DeviceLink& link) {
  if (link.lost) {
    ReportLinkLost(job, DeviceBytesWritten(link.device) - link.before, link.given);
    return false;
  }
  ReportLinkHeld(job);
  return true;
}

void SaveIfPrintedWhole(pappl_job_t* job, bool printed) {
  if (printed && !papplJobIsCanceled(job)) SavePrintedWhole(job);
}

void LeaveDevice() { printing--; }

int JobsPrinting() { return printing; }
