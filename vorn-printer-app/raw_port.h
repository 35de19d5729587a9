// Each printer's raw port, as network receipt printers serve port 9100: off unless the printer's
// raw-port setting names a port (`-o raw-port=PORT` on add or modify, or its web settings). The
// app listens on it on the addresses it listens on for IPP. Each connection's bytes are a job of
// the peer's address under a guest's rules (no drawer unless its address is named, the stream
// reader's checks, the guests' size bound, the queue and its order, the status wait), framed as
// raw jobs are; DLE EOT 1-4 on the connection are answered at once from the printer's latest
// status and left out of the job. A job ends when the client closes or has sent nothing for
// kRawQuietSeconds. One thread serves every port with poll(): a client that stalls holds up no
// other, and each connection costs a fixed buffer and a spool file.
#pragma once

#include <pappl/pappl.h>

#include <string>

inline constexpr char kRawPort[] = "raw-port";
inline constexpr char kRawOwner[] = "raw";  // a raw job's owner is raw@ADDRESS, a guest's name
inline constexpr int kRawQuietSeconds = 5;       // with nothing sent, the job so far is whole
inline constexpr int kRawIdleSeconds = 60;       // with nothing sent after a job, the connection ends
inline constexpr int kRawConnections = 16;       // at once per printer; more wait to be accepted
inline constexpr long kRawJobBytes = 16L << 20;  // a job's bound; a longer one ends aborted, unprinted

// Starts the thread; `listenName` is the server-name the IPP listeners were made for ("*", a host
// name or address, "localhost"); `spoolFolder` takes the jobs as they arrive; `drawerClients` the users and addresses that may open the drawer.
void StartRawPorts(pappl_system_t* system, const std::string& listenName,
                   const std::string& spoolFolder, const std::string& drawerClients);
