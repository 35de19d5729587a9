// Who is at the other end of a connection made on this machine, as the kernel knows it: the local
// socket's peer, and a loopback TCP peer found in /proc/net.
#pragma once

#include <sys/types.h>

// The uid of the local socket's peer.
bool LocalPeerUid(int fd, uid_t& uid);

// Whether the connection's peer is a loopback address (127.0.0.0/8 or ::1).
bool IsLoopback(int fd);

// The owner of the process at the other end of a loopback TCP connection.
bool LoopbackPeerUid(int fd, uid_t& uid);
