// The refusal is answered at once; PAPPL is then made to stop the job by an attribute of its own
// checks (ipp-attribute-fidelity with two values), whose own answer is left out.
#include "refused_attribute.h"
#include "next_symbol.h"


namespace {

thread_local ipp_attribute_t* trigger = nullptr;  // the stand-in that PAPPL refuses silently

}  // namespace

void ForgetRefusal() { trigger = nullptr; }

void RefuseJobAttribute(pappl_client_t* client, ipp_attribute_t* attribute) {
  papplClientRespondIPPUnsupported(client, attribute);
  ipp_t* request = papplClientGetRequest(client);
  ipp_attribute_t* old;
  while ((old = ippFindAttribute(request, "ipp-attribute-fidelity", IPP_TAG_ZERO)) != nullptr)
    ippDeleteAttribute(request, old);
  const char no[2] = {0, 0};
  trigger = ippAddBooleans(request, IPP_TAG_OPERATION, "ipp-attribute-fidelity", 2, no);
}

// PAPPL's own, called by every check of a job's attributes.
extern "C" void papplClientRespondIPPUnsupported(pappl_client_t* client, ipp_attribute_t* attr) {
  using Respond = void (*)(pappl_client_t*, ipp_attribute_t*);
  static const auto papplsOwn =
      NextSymbol<Respond>("papplClientRespondIPPUnsupported");
  if (attr != nullptr && attr == trigger) {
    trigger = nullptr;
    return;
  }
  papplsOwn(client, attr);
}
