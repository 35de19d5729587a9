// PDF and PostScript told by their first bytes, and refused before PAPPL takes them.
#include "page_descriptions.h"

#include <cstdio>
#include <cstring>

// A document is judged by at most its first four bytes, and both refusals rest on this one test:
// the IPP one peeks at a client's connection, the other opens the files named on a command line.
// The IPP refusal sends no answer itself; it rewrites the request so that PAPPL's own check turns
// it down, and so must run before that check.
const char* PageDescriptionFormat(const unsigned char* start, size_t length) {
  if (length >= 4 && memcmp(start, "%PDF", 4) == 0) return "application/pdf";
  if (length >= 2 && memcmp(start, "%!", 2) == 0) return "application/postscript";
  return nullptr;
}

void RefusePageDescriptionJob(pappl_client_t* client, ipp_t* request) {
  const ipp_op_t operation = papplClientGetOperation(client);
  if (operation != IPP_OP_PRINT_JOB && operation != IPP_OP_VALIDATE_JOB) return;
  const char* named =
      ippGetString(ippFindAttribute(request, "document-format", IPP_TAG_ZERO), 0, nullptr);
  const char* format = nullptr;
  // application/octet-stream says nothing about the content, so it counts as no name and the bytes
  // decide.
  if (named != nullptr && strcmp(named, "application/octet-stream") != 0) {
    if (strcmp(named, "application/pdf") == 0 || strcmp(named, "application/postscript") == 0)
      format = named;
  } else {
    unsigned char start[4] = {};
    // Peeking leaves the bytes on the connection, so the document can still be read from its
    // start.
    const int got = httpPeek(papplClientGetHTTP(client), reinterpret_cast<char*>(start),
                             sizeof start);
    format = PageDescriptionFormat(start, got > 0 ? static_cast<size_t>(got) : 0);
  }
  if (format == nullptr) return;
  const std::string value = format;  // the value goes with the attribute
  ipp_attribute_t* old;
  while ((old = ippFindAttribute(request, "document-format", IPP_TAG_ZERO)) != nullptr)
    ippDeleteAttribute(request, old);
  // In the job group, where PAPPL's check refuses it.
  ippAddString(request, IPP_TAG_JOB, IPP_TAG_MIMETYPE, "document-format", nullptr, value.c_str());
}

bool RefusePageDescriptionFiles(const char* program, const std::vector<std::string>& words) {
  // With -d, till, a.pdf at 2, 3 and 4, the flag skips till and only a.pdf is opened.
  for (size_t i = 2; i < words.size(); i++) {
    if (words[i].size() == 2 && words[i][0] == '-') {
      i++;  // a flag and its value
      continue;
    }
    FILE* file = fopen(words[i].c_str(), "rb");
    unsigned char start[4] = {};
    const size_t got = file ? fread(start, 1, sizeof start, file) : 0;
    if (file) fclose(file);
    if (PageDescriptionFormat(start, got) != nullptr) {
      fprintf(stderr,
              "%s: %s: PDF and PostScript are not printed directly; print them through CUPS "
              "(lpadmin -m everywhere).\n",
              program, words[i].c_str());
      return true;
    }
  }
  return false;
}
