// The job's options as the frame reads them: client-filled values blanked, queue defaults added.
#include "job_options.h"

// libcups marks its PPD interface deprecated; it is still how a PPD queue's defaults are read.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "queue_model.h"

namespace {

// Values that come from the client's file name and host, not from a choice anyone made.
constexpr const char* kClientFilled[] = {"document-name-supplied", "job-originating-host-name"};

bool IsClientFilled(const char* name, size_t length) {
  for (const char* key : kClientFilled)
    if (strlen(key) == length && strncmp(name, key, length) == 0) return true;
  return false;
}

// Where a value ends, read as libcups reads it: quotes group, a backslash escapes one character.
char* ValueEnd(char* at) {
  char quote = 0;
  for (; *at != '\0'; at++) {
    if (*at == '\\' && at[1] != '\0')
      at++;
    else if (quote != 0)
      quote = *at == quote ? 0 : quote;
    else if (*at == '\'' || *at == '"')
      quote = *at;
    else if (isspace(static_cast<unsigned char>(*at)))
      break;
  }
  return at;
}

void BlankClientValues(char* options) {
  for (char* at = options; *at != '\0';) {
    while (isspace(static_cast<unsigned char>(*at))) at++;
    char* name = at;
    while (*at != '\0' && *at != '=' && !isspace(static_cast<unsigned char>(*at))) at++;
    if (*at != '=') continue;
    char* value = at + 1;
    at = ValueEnd(value);
    if (IsClientFilled(name, value - 1 - name)) memset(value, ' ', at - value);
  }
}

struct QueueDefault {
  const char* option;  // the PPD option
  const char* named;   // the job names it when its options hold this
};

constexpr QueueDefault kQueueDefaults[] = {
    {"cupsDarkness", "cupsDarkness="}, {"Cut", "CutMedia"},
    {"PageLength", "PageLength"},      {"Bands", "Bands"},
    {"CashDrawer", "CashDrawer"},      {"DrawerPin", "DrawerPin"},
    {"CodePage", "CodePage="},         {"PaperSensor", "PaperSensor"}};
constexpr size_t kDefaultsRoom = 512;  // " option=choice" for each; PPD choices are at most 40

void AppendQueueDefaults(char* options, ppd_file_t* ppd) {
  for (const QueueDefault& entry : kQueueDefaults) {
    const ppd_option_t* option = ppdFindOption(ppd, entry.option);
    if (option == nullptr || option->defchoice[0] == '\0' || strstr(options, entry.named)) continue;
    char* end = options + strlen(options);
    sprintf(end, " %s=%.40s", entry.option, option->defchoice);
  }
}

// The queue's model and the job's page, with the job's own options.
void ReadQueueFor(const char* options, ppd_file_t* ppd, Queue& queue) {
  cups_option_t* parsed = nullptr;
  const int count = cupsParseOptions(options, 0, &parsed);
  ReadQueue(ppd, count, parsed, queue);
  cupsFreeOptions(count, parsed);
}

}  // namespace

char* JobOptions(const char* jobOptions, const char* ppdPath, bool queueDefaults, Queue* queue) {
  if (queue != nullptr) *queue = Queue{};
  char* options = static_cast<char*>(malloc(strlen(jobOptions) + kDefaultsRoom));
  if (options == nullptr) return nullptr;
  strcpy(options, jobOptions);
  BlankClientValues(options);
  ppd_file_t* ppd = ppdPath != nullptr ? ppdOpenFile(ppdPath) : nullptr;
  if (ppd == nullptr) return options;
  if (queue != nullptr) ReadQueueFor(options, ppd, *queue);
  if (queueDefaults) AppendQueueDefaults(options, ppd);
  ppdClose(ppd);
  return options;
}
