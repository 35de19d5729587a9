// The options string that the frame's rules read: the job's own, made safe and completed with the
// queue's defaults.
#pragma once

// A copy of `jobOptions` in which the values that CUPS fills from the client (its file name and
// host) can no longer name a darkness or a cut, followed by the darkness and cut defaults of the
// PPD at `ppdPath` (nullptr: none) for whichever of the two the job does not name. The caller
// frees it; nullptr when out of memory.
char* JobOptions(const char* jobOptions, const char* ppdPath);
