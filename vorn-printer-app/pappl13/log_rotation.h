// PAPPL 1.3.1 rotates a log that has grown past its size limit (1 MiB by default) by renaming the
// file and opening it again, inside its log lock, and the reopening logs a line of its own, which
// takes the same lock (log.c, write_log, rotate_log, _papplLogOpen). With the log on standard error
// (`log-file=-`, the default) redirected to a file, nothing can be renamed and the file stays past
// the limit: the first line logged then locks every thread that logs, and the app stops answering
// (at once, inside papplSystemCreate, when the file is past the limit before the app starts).
// Seen: `server > app.log 2>&1` stopped answering once app.log reached 1 MiB; every thread waited
// on the log's mutex (gdb).
// Fixed in: 1.4.5 and 1.4.7 ("Fix one more log lock bug", "Fix a logging deadlock issue").
//
// Standard error that is a file becomes a pipe for PAPPL, whose size it never takes for a file's,
// and a thread of the app's own copies the log into the file.
#pragma once

// Before papplSystemCreate, when the log is standard error.
void KeepStandardErrorFromRotation();
