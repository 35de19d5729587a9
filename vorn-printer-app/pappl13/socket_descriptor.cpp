// The socket device's data as PAPPL 1.3 lays it out: _pappl_socket_t starts with the descriptor
// (device-network.c, the same from 1.3.0 to 1.4.11). What is found there is used only when it is a
// stream socket.
#include "socket_descriptor.h"

#include <sys/socket.h>

static_assert(VORN_PAPPL_MAJOR == 1 && VORN_PAPPL_MINOR == 3,
              "the socket device's layout is PAPPL 1.3's: read device-network.c of this PAPPL");

int SocketDescriptor(pappl_device_t* device) {
  const int* data = static_cast<const int*>(papplDeviceGetData(device));
  if (data == nullptr || *data < 0) return -1;
  int type = 0;
  socklen_t length = sizeof type;
  const bool stream =
      getsockopt(*data, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM;
  return stream ? *data : -1;
}
