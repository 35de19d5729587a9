// pdftovorn: the CUPS filter for PDF and PostScript pages. A PDF's page sizes are read first: a
// document whose own page is longer than the queue's (a till's long receipt) gets a page of its
// own length, up to 3 m, while one laid out on the queue's page keeps it. cups-filters' pdftopdf
// and gstoraster then lay out and render it; the raster comes back compressed, so that blank paper
// costs next to nothing, and prints through the raster filter's code.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "document_pages.h"
#include "job_run.h"
#include "page_length.h"
#include "prologue_epilogue.h"
#include "print_raster.h"
#include "queue_model.h"
#include "render_with_cups_filters.h"
#include "units.h"

namespace {

// Ghostscript writes CUPS raster row by row, a system call each, unless it compresses.
constexpr char kCompressedRaster[] = "-dcupsRasterVersion=2";

// The job's options and the page the document is laid out on: its own page when it is longer
// than the page the job gets (a till's long receipt: `ownLength` then, unless its size is one that
// programs lay out on), or of a layout size other than the queue's (a browser's page on 3 m);
// pages that fit the roll's width are never turned. The caller frees it.
char* LayoutOptions(const char* jobOptions, const char* pdf, const Queue& queue, bool& ownLength) {
  char size[96] = "";
  if (queue.hasPage) {
    const QueuePage& page = queue.page;
    const double rollMm = MmFromPoints(page.widthPt), lengthMm = MmFromPoints(page.lengthPt);
    const DocumentPages own =
        ReadDocumentPages(pdf, rollMm, HeadWidthMm(*page.model), kLongestPageMm);
    const bool longer = own.lengthMm > lengthMm + 0.5;
    const bool otherLayout = own.laidOut && own.fitRollWide &&
                             std::fabs(own.lengthMm - lengthMm) > kPageSizeToleranceMm;
    const bool ownPage = !page.named && (longer || otherLayout);
    ownLength = ownPage && !own.laidOut;
    // pdftopdf turns a page whose orientation differs from the queue's: an 80 x 60 mm receipt.
    // Told not to, it would also draw a page shown turned by its /Rotate as drawn, so only a
    // document with a page wider than long is told.
    const char* upright =
        own.fitRollWide && own.wideAsShown && own.lengthMm > 0 ? " nopdfAutoRotate" : "";
    if (ownPage)
      snprintf(size, sizeof size, " PageSize=Custom.%.2fx%.2fmm%s", rollMm, own.lengthMm, upright);
    else
      snprintf(size, sizeof size, "%s", upright);
  }
  const size_t length = strlen(jobOptions) + strlen(size) + 1;
  char* laid = static_cast<char*>(malloc(length));
  if (laid != nullptr) snprintf(laid, length, "%s%s", jobOptions, size);
  return laid;
}

// A PDF from standard input (PostScript through gstopdf) is read twice, here and by pdftopdf, so
// it is kept in a temporary file at `path`.
bool KeepInput(char* path, size_t size) {
  const int fd = cupsTempFd(path, static_cast<int>(size));
  if (fd < 0) return false;
  char block[65536];
  ssize_t got;
  bool kept = true;
  while (kept && (got = read(0, block, sizeof block)) != 0)
    kept = got > 0 && write(fd, block, static_cast<size_t>(got)) == got;
  close(fd);
  return kept;
}

// pdftopdf lays the pages out on the page the options name, gstoraster renders them.
int PrintPdf(char* argv[], const FilterJob& job, const char* pdf) {
  bool ownLength = false;
  char* laid = LayoutOptions(argv[5], pdf, job.queue, ownLength);
  if (laid == nullptr) {
    fputs("ERROR: Out of memory!\n", stderr);
    return 1;
  }
  char* layoutArgs[] = {argv[0], argv[1], argv[2], argv[3], argv[4], laid, const_cast<char*>(pdf),
                        nullptr};
  char* renderArgs[] = {argv[0], argv[1], argv[2], argv[3], argv[4], laid, nullptr};
  Renderer layout, render;
  int status = 1;
  if (StartRenderer("pdftopdf", layoutArgs, nullptr, -1, layout)) {
    const int pages = layout.output;
    layout.output = -1;
    if (StartRenderer("gstoraster", renderArgs, kCompressedRaster, pages, render)) {
      status = PrintRaster(render.output, job.settings, ownLength);
      const bool rendered = AwaitRenderer(render, status != 0 || Canceled);
      const bool laidOut = AwaitRenderer(layout, status != 0 || Canceled);
      if ((!rendered || !laidOut) && !Canceled && status == 0) {
        fputs("ERROR: The renderer failed!\n", stderr);
        status = 1;
      }
    } else {
      AwaitRenderer(layout, true);
    }
  }
  free(laid);
  return status;
}

// Pages that cups-filters has laid out already (PostScript from pstops, a PDF from imagetopdf):
// gstoraster alone.
int PrintLaidOut(char* argv[], const FilterJob& job) {
  Renderer render;
  if (!StartRenderer("gstoraster", argv, kCompressedRaster, -1, render)) return 1;
  int status = PrintRaster(render.output, job.settings);
  const bool rendered = AwaitRenderer(render, status != 0 || Canceled);
  if (!rendered && !Canceled && status == 0) {
    fputs("ERROR: The renderer failed!\n", stderr);
    status = 1;
  }
  return status;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (!HasFilterArguments(argc, "pdftovorn")) return 1;
  ReserveChannels();
  FilterJob job;
  if (!ReadFilterJob(argv, true, job)) return 1;
  const char* type = getenv("CONTENT_TYPE");
  int status;
  if (type != nullptr && strcmp(type, "application/pdf") != 0) {
    status = PrintLaidOut(argv, job);
  } else if (argc == 7) {
    status = PrintPdf(argv, job, argv[6]);
  } else {
    char kept[1024] = "";
    if (KeepInput(kept, sizeof kept)) {
      status = PrintPdf(argv, job, kept);
    } else {
      fputs("ERROR: Unable to keep the document in a temporary file!\n", stderr);
      status = 1;
    }
    if (kept[0] != '\0') unlink(kept);
  }
  return status;
}
