// The failure of a missing stand-in target: said on standard error and in no other way, since the
// log itself may be PAPPL's.
#include "next_symbol.h"

#include <cstdio>
#include <cstdlib>

void MissingNextSymbol(const char* name) {
  const char* why = dlerror();
  fprintf(stderr,
          "vorn-printer-app: PAPPL or libcups has no function %s (%s); the app replaces it with a "
          "workaround for PAPPL 1.3 and cannot run with this library.\n",
          name, why != nullptr ? why : "not found");
  abort();
}
