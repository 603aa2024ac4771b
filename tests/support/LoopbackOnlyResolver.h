#pragma once

// This test program replaces the C library's getaddrinfo: numeric addresses and "localhost" resolve
// as usual, the name `hangingName` blocks until released, and every other name fails at once. So no
// test here ever sends a name query off the machine, and a lookup that hangs can be made at will.
// A process started with stalledLookupVariable set to "name seconds" has every lookup of that name
// sleep for so long, whatever else happens (a name server that does not answer).
namespace testresolver
{
inline constexpr const char* hangingName = "lookup-hangs.test";
inline constexpr const char* stalledLookupVariable = "DROVAQUEN_TEST_STALLED_LOOKUP";

/** Makes the next lookups of hangingName block again (at most 10 s each). */
void armHangingLookups();

/** Waits until a lookup of hangingName (or of the stalled name) is blocked. */
bool waitUntilLookupHangs(int timeoutMs);

/** Lets every blocked lookup return (as "name not known"). */
void releaseHangingLookups();
} // namespace testresolver
