// Clients without a login ("guests"): known by their address and the name they give, so that a
// CUPS queue on another machine, which reconnects for every question about its job, finds the job
// it made; their held jobs (made, no document yet, or held on purpose) are few and short-lived.
#pragma once

#include <pappl/pappl.h>

#include <cstddef>

// The connection's own peer address as text, an IPv4-mapped one as IPv4 (never the Host header,
// which the client writes); false for the local socket.
bool PeerAddress(pappl_client_t* client, char* buffer, size_t size);
// The same for a connection that is no PAPPL client's (the raw port's).
bool SocketPeerAddress(int fd, char* buffer, size_t size);

// The owner name of a guest's jobs: NAME@ADDRESS, from requesting-user-name ("guest" when none)
// and the peer address. No account's name ends in an address, so no guest owns a user's jobs.
const char* GuestName(pappl_client_t* client, char* buffer, size_t size);

// Whether the guest's request may go on: a new job (Print-Job, Create-Job) or a hold is refused
// while the guest's address holds kGuestHeldPerAddress jobs or all guests together kGuestHeldInAll,
// once the expired ones are gone, or has kGuestWaitingPerAddress jobs waiting to print (all guests
// kGuestWaitingInAll).
bool GuestMayHoldAnotherJob(pappl_client_t* client, const char* guestName);

// Whether another job of the guest owner `guestName` (NAME@ADDRESS) may wait to print, by the same
// bounds: for jobs that come with no request (the raw port's).
bool GuestMayQueueAnotherJob(pappl_system_t* system, const char* guestName);

inline constexpr int kGuestHeldPerAddress = 4;
inline constexpr int kGuestHeldInAll = 16;
// Jobs that wait to print, held or pending: while the paper is out, a guest's queue stays short and
// the till's own receipt comes after a few at most.
inline constexpr int kGuestWaitingPerAddress = 8;
inline constexpr int kGuestWaitingInAll = 32;

// Guests' held jobs are cancelled `seconds` after they were made (the held-job-expiry option).
void ExpireGuestHeldJobs(pappl_system_t* system, int seconds);

