// The socket device's data as PAPPL 1.3.1 lays it out: _pappl_socket_t starts with the descriptor.
#include "socket_descriptor.h"

int SocketDescriptor(pappl_device_t* device) {
  const int* data = static_cast<const int*>(papplDeviceGetData(device));
  return data != nullptr ? *data : -1;
}
