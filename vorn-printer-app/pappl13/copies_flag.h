// PAPPL 1.3.1's `submit -n COPIES` files the count and never sends it: the job prints once.
// Seen: app_service_test, SubmitsTextWithCopiesAndRefusesPdf.
// Fixed in: 1.4.4 (`-n` support for setting the number of copies, #312).
//
// The app says `-n COPIES` as `-o copies=COPIES`, which PAPPL sends.
#pragma once

#include <string>
#include <vector>

// The arguments with `-n COPIES` said as `-o copies=COPIES`.
std::vector<std::string> WithCopiesOption(int argc, char* argv[]);
