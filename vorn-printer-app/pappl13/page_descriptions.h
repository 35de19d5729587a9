// PAPPL 1.3.1 looks for document-format-supported among the printer's own attributes, where it is
// not (it is among the driver's), and so refuses no format: a PDF or PostScript job is taken, and
// aborted once PAPPL finds no filter for it. Its `submit` subcommand sends such a file the same way.
// Seen: Print-Job of a PDF answered successful-ok and the job ended aborted (app_service_test,
// SubmitsTextWithCopiesAndRefusesPdf); job-ipp.c, valid_job_attributes.
// Fixed in: no release up to 1.4.11 (job-ipp.c still looks in printer->attrs).
//
// The app's one refusal of page descriptions, which need CUPS to render them: over IPP as PAPPL
// means to refuse them, on the command line before anything is sent, and in the app's typing.
#pragma once

#include <pappl/pappl.h>

#include <string>
#include <vector>

// "application/pdf" or "application/postscript" when a document starts as one, else nullptr.
const char* PageDescriptionFormat(const unsigned char* start, size_t length);
// Print-Job and Validate-Job of a PDF or PostScript document, named or found by its first bytes as
// PAPPL finds them: the format is moved out of the operation group, which PAPPL then refuses with
// client-error-attributes-or-values-not-supported, document-format in unsupported-attributes.
void RefusePageDescriptionJob(pappl_client_t* client, ipp_t* request);
// `submit`'s files: true, with the message, when one is PDF or PostScript.
bool RefusePageDescriptionFiles(const char* program, const std::vector<std::string>& words);
