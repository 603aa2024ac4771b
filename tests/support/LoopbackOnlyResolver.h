#pragma once

// This test program replaces the C library's getaddrinfo: numeric addresses and "localhost" resolve
// as usual, the name `hangingName` blocks until released, and every other name fails at once. So no
// test here ever sends a name query off the machine, and a lookup that hangs can be made at will.
namespace testresolver
{
inline constexpr const char* hangingName = "lookup-hangs.test";

/** Makes the next lookups of hangingName block again (at most 10 s each). */
void armHangingLookups();

/** Waits until a lookup of hangingName is blocked. */
bool waitUntilLookupHangs(int timeoutMs);

/** Lets every blocked lookup return (as "name not known"). */
void releaseHangingLookups();
} // namespace testresolver
