// A job attribute refused from the app's access check, before PAPPL validates the job: PAPPL 1.3.1
// has no way for an app to refuse a job's attribute, and printed receipt-cut=sideways and
// copies=999 (app_access_test, OnlyValidValuesAreAccepted).
// Fixed in: not checked beyond 1.3.1.
#pragma once

#include <pappl/pappl.h>

// The request ends as PAPPL ends one with an unsupported attribute: status
// client-error-attributes-or-values-not-supported, `attribute` in the unsupported group.
void RefuseJobAttribute(pappl_client_t* client, ipp_attribute_t* attribute);
// A new request: no refusal pending. Called before RefuseJobAttribute can be.
void ForgetRefusal();
