// The rules on a request's content: the receipt options and copies checked, the drawer taken from
// those who may not open it, and Get-Jobs, the subscriptions and their notifications limited to
// what is the client's.
#include "request_rules.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "guest_jobs.h"
#include "job_settings.h"
#include "pappl13/page_descriptions.h"
#include "pappl13/refused_attribute.h"

namespace {

// One name of a comma-separated list, exactly.
bool Listed(const std::string& list, const char* name) {
  const size_t length = strlen(name);
  for (size_t at = 0; length > 0 && at <= list.size();) {
    const size_t end = std::min(list.find(',', at), list.size());
    if (end - at == length && list.compare(at, length, name) == 0) return true;
    at = end + 1;
  }
  return false;
}

bool MayOpenDrawer(pappl_client_t* client, const Person& person, bool admin,
                   const std::string& drawerClients) {
  char address[INET6_ADDRSTRLEN] = "";
  PeerAddress(client, address, sizeof address);
  return admin || (person.known && Listed(drawerClients, person.name)) ||
         Listed(drawerClients, address);
}

void RemoveAll(ipp_t* request, const char* name) {
  ipp_attribute_t* old;
  while ((old = ippFindAttribute(request, name, IPP_TAG_ZERO)) != nullptr)
    ippDeleteAttribute(request, old);
}

void AddJobRights(ipp_t* request, bool admin, bool drawer) {
  const char* rights[2] = {"none"};
  int count = 0;
  if (drawer) rights[count++] = "open-drawer";
  if (admin) rights[count++] = "printer-control";
  ippAddStrings(request, IPP_TAG_JOB, IPP_TAG_KEYWORD, kJobRights, count > 0 ? count : 1, nullptr,
                rights);
}

// `name` with this one value, whatever the client sent.
void SetRequestString(ipp_t* request, ipp_tag_t group, ipp_tag_t tag, const char* name,
                      const char* value) {
  RemoveAll(request, name);
  ippAddString(request, group, tag, name, nullptr, value);
}

// The job's cash-drawer is none, and its own drawer commands go too.
void RefuseDrawer(ipp_t* request) {
  SetRequestString(request, IPP_TAG_JOB, IPP_TAG_KEYWORD, kCashDrawer, "none");
  ippAddBoolean(request, IPP_TAG_JOB, kCashDrawerRefused, 1);
}

// Whether a vendor attribute's value is one of the printer's keywords for it.
bool IsSupportedValue(ipp_t* printerAttributes, ipp_attribute_t* given) {
  const std::string supported = std::string(ippGetName(given)) + "-supported";
  const ipp_tag_t tag = ippGetValueTag(given);
  return ippGetCount(given) == 1 && (tag == IPP_TAG_KEYWORD || tag == IPP_TAG_NAME) &&
         ippContainsString(ippFindAttribute(printerAttributes, supported.c_str(), IPP_TAG_KEYWORD),
                           ippGetString(given, 0, nullptr));
}

// A job's receipt options among their keywords and its copies up to kMaxCopies, else the job is
// refused as PAPPL refuses its own attributes: client-error-attributes-or-values-not-supported.
void RefuseInvalidJobAttributes(pappl_client_t* client, ipp_t* request) {
  ipp_attribute_t* copies = ippFindAttribute(request, "copies", IPP_TAG_INTEGER);
  if (copies != nullptr && ippGetInteger(copies, 0) > kMaxCopies) {
    RefuseJobAttribute(client, copies);
    return;
  }
  ipp_t* printerAttributes = papplPrinterGetDriverAttributes(papplClientGetPrinter(client));
  for (const VendorOption& option : kVendorOptions) {
    ipp_attribute_t* given = ippFindAttribute(request, option.name, IPP_TAG_ZERO);
    if (given != nullptr && !IsSupportedValue(printerAttributes, given)) {
      RefuseJobAttribute(client, given);
      break;
    }
  }
  ippDelete(printerAttributes);
}

// The name that the client's jobs and subscriptions carry: its account's, or a guest's (its name
// at its address), set by Authorize.
bool IsOwner(pappl_client_t* client, const char* owner) {
  const char* name = papplClientGetUsername(client);
  return owner != nullptr && name != nullptr && *name != '\0' && strcmp(owner, name) == 0;
}

// A job is the client's to see when it is its own, as Get-Jobs shows (administrators see all).
bool MaySeeJob(pappl_client_t* client, pappl_job_t* job) {
  return IsOwner(client, papplJobGetUsername(job));
}

// A subscription is the client's when it made it, or when it carries no job's news at all.
bool MaySeeSubscription(pappl_client_t* client, pappl_subscription_t* subscription) {
  if (subscription == nullptr) return true;  // PAPPL answers not-found itself
  if (IsOwner(client, papplSubscriptionGetUsername(subscription))) return true;
  return papplSubscriptionGetJob(subscription) == nullptr &&
         (papplSubscriptionGetEvents(subscription) & PAPPL_EVENT_JOB_ALL) == 0;
}

// A printer subscription of someone who may not see every job carries the printer's news only.
void DropJobEvents(ipp_t* request) {
  std::vector<ipp_attribute_t*> lists;
  for (ipp_attribute_t* attribute = ippFirstAttribute(request); attribute != nullptr;
       attribute = ippNextAttribute(request))
    if (ippGetGroupTag(attribute) == IPP_TAG_SUBSCRIPTION && ippGetName(attribute) != nullptr &&
        strcmp(ippGetName(attribute), "notify-events") == 0)
      lists.push_back(attribute);
  for (ipp_attribute_t* events : lists) {
    for (int i = ippGetCount(events) - 1; i >= 0; i--)
      if (strncmp(ippGetString(events, i, nullptr), "job-", 4) == 0)
        ippDeleteValues(request, &events, i, 1);
    // None left: PAPPL refuses the subscription (the attribute went with its last value).
  }
}

// The subscriptions that a request names: all must be the client's to see.
bool MaySeeNamedSubscriptions(pappl_client_t* client, ipp_t* request) {
  for (const char* name : {"notify-subscription-id", "notify-subscription-ids"}) {
    ipp_attribute_t* ids = ippFindAttribute(request, name, IPP_TAG_INTEGER);
    for (int i = 0; i < ippGetCount(ids); i++)
      if (!MaySeeSubscription(client, papplSystemFindSubscription(papplClientGetSystem(client),
                                                                  ippGetInteger(ids, i))))
        return false;
  }
  return true;
}

// Only the client's own: Get-Jobs and Get-Subscriptions look for the name given here (a guest's
// are those of its name at its address).
void OnlyOwn(pappl_client_t* client, ipp_t* request, const char* flag) {
  RemoveAll(request, flag);
  ippAddBoolean(request, IPP_TAG_OPERATION, flag, 1);
  const char* owner = papplClientGetUsername(client);
  SetRequestString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name",
                   owner != nullptr && *owner != '\0' ? owner : "\x7f");
}

}  // namespace

http_status_t AdjustRequest(pappl_client_t* client, const Person& person, bool admin,
                            const std::string& drawerClients) {
  ipp_t* request = papplClientGetRequest(client);
  if (request == nullptr) return HTTP_STATUS_CONTINUE;
  RefusePageDescriptionJob(client, request);
  RemoveAll(request, kCashDrawerRefused);  // the rules' marks, whoever sent them
  RemoveAll(request, kJobRights);
  const ipp_op_t operation = papplClientGetOperation(client);
  const bool jobCreation = operation == IPP_OP_PRINT_JOB || operation == IPP_OP_CREATE_JOB ||
                           operation == IPP_OP_VALIDATE_JOB;
  if (jobCreation) RefuseInvalidJobAttributes(client, request);
  if (jobCreation) AddJobRights(request, admin, MayOpenDrawer(client, person, admin, drawerClients));
  if (admin) return HTTP_STATUS_CONTINUE;
  const http_status_t refused = person.known ? HTTP_STATUS_FORBIDDEN : HTTP_STATUS_UNAUTHORIZED;
  switch (operation) {
    case IPP_OP_PRINT_JOB:
    case IPP_OP_CREATE_JOB:
    case IPP_OP_VALIDATE_JOB:
    case IPP_OP_SEND_DOCUMENT:
    case IPP_OP_SEND_URI:
      if (!MayOpenDrawer(client, person, admin, drawerClients)) RefuseDrawer(request);
      break;
    case IPP_OP_GET_JOBS:
      OnlyOwn(client, request, "my-jobs");
      break;
    case IPP_OP_GET_SUBSCRIPTIONS:
      OnlyOwn(client, request, "my-subscriptions");
      break;
    case IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS:
      DropJobEvents(request);
      break;
    case IPP_OP_CREATE_JOB_SUBSCRIPTIONS: {
      ipp_attribute_t* id = ippFindAttribute(request, "notify-job-id", IPP_TAG_INTEGER);
      pappl_job_t* job =
          id == nullptr ? nullptr
                        : papplPrinterFindJob(papplClientGetPrinter(client), ippGetInteger(id, 0));
      if (job != nullptr && !MaySeeJob(client, job)) return refused;
      break;
    }
    case IPP_OP_GET_NOTIFICATIONS:
    case IPP_OP_GET_SUBSCRIPTION_ATTRIBUTES:
    case IPP_OP_RENEW_SUBSCRIPTION:
    case IPP_OP_CANCEL_SUBSCRIPTION:
      if (!MaySeeNamedSubscriptions(client, request)) return refused;
      break;
    default:
      break;
  }
  return HTTP_STATUS_CONTINUE;
}

void MarkGuestJob(ipp_t* attributes, const char* address, const std::string& drawerClients) {
  const bool drawer = Listed(drawerClients, address);
  AddJobRights(attributes, false, drawer);
  if (!drawer) RefuseDrawer(attributes);
}
