// The definition that one of the app's stands in for (libpappl's or libcups's, found after the
// app's own), or the process ends with the function's name: a library without it is not the PAPPL
// 1.3 that these workarounds were made for.
#pragma once

#include <dlfcn.h>

[[noreturn]] void MissingNextSymbol(const char* name);

template <typename Function>
Function NextSymbol(const char* name) {
  void* found = dlsym(RTLD_NEXT, name);
  if (found == nullptr) MissingNextSymbol(name);
  return reinterpret_cast<Function>(found);
}
