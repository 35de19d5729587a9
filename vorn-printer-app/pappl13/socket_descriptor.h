// PAPPL 1.3.1's socket device waits 10 s for a read (device-network.c, pappl_socket_read) and has
// no call that waits less: a printer that does not answer the paper question would hold every job
// 10 s, where the filters give it 0.3 s.
// Seen: read in the source while asking the paper sensor at every job's start (device_answer.cpp).
// Fixed in: no release up to 1.4.11 (the read still polls 10 s).
//
// The app polls the connection's own descriptor with its bound before PAPPL reads.
#pragma once

#include <pappl/pappl.h>

// The descriptor of an open socket: device, -1 when it has none.
int SocketDescriptor(pappl_device_t* device);
