/* The communication module: a shared library that the configuration tool
 * loads at run time and drives the serial line through, directly or through
 * a serial device server on the network.
 *
 * Texts are 8-bit, NUL-terminated, in the ANSI code page of the caller.
 * Every operation is safe to call with a handle that is zero or not one of
 * this module's own: it fails (or does nothing) without dereferencing it. */
#ifndef ZUVO_LINKPORT_H
#define ZUVO_LINKPORT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef intptr_t LinkHandle; /* 0 = no connection */

/* Remembers the client name and the line settings for the next
 * WaitForConnect (of the calling thread; a thread that never called it
 * uses the last settings given by any thread). Line settings: "<port>,<baud>,<data bits>,<parity>,<stop bits>",
 * e.g. "ttyUSB0,115200,8,N,1". A bare port name means /dev/<name>; a path is
 * used as it is. The port is the text before the last four commas.
 * A port may also be a serial device server on the network (HOST a name, an
 * IPv4 address or an IPv6 address in brackets):
 *   tcp://HOST:PORT      the line's bytes as they are over TCP; the server's
 *                        own settings hold for its serial line;
 *   rfc2217://HOST:PORT  Telnet with the com-port option (RFC 2217): the
 *                        line settings are asked of the server. */
void ConfigParams(const char* clientName, const char* lineSettings);

/* Opens the configured port (raw, 8N1, no flow control, exclusive use: a
 * second open, from this or another program, fails until Disconnection; a
 * lock that ends with its holder, and on a serial device, not a
 * pseudo-terminal, the device's exclusive flag too).
 * Returns at once with the connection handle, an opaque id, or 0 on failure
 * (see GetErrorString). A network port is connected first, which takes at
 * most 5 seconds (name look-up aside); the text of a failure names HOST:PORT
 * and says whether the connection was refused, the address unreachable or
 * the attempt timed out. Whether a second client is let in is the server's
 * choice. */
LinkHandle WaitForConnect(const char* clientName);

/* Copies the text of the last failure (port, what failed, the system's
 * reason, a hint) into buffer, at most capacity - 1 bytes plus NUL. Failures
 * are kept per thread; a thread that had none gets the latest of any thread. */
void GetErrorString(char* buffer, int capacity);

/* Drops whatever waits in the input and output buffers (of an rfc2217://
 * server too, which is asked to purge both). */
void ClearBuffers(LinkHandle handle);

/* Writes all count bytes, bounded in time (2 s). Non-zero: sent; zero: failed
 * (see GetErrorString). Safe to call from two threads at once: frames never
 * interleave. Once the device is gone (unplugged, line hung up, connection
 * closed or reset) every call fails with a text that says so. */
int SendBuffer(LinkHandle handle, const unsigned char* bytes, unsigned short count);

/* Number of received bytes waiting, at most 65,536; 0 when none (or the
 * device is gone). */
int IsBufferNotEmpty(LinkHandle handle);

/* Copies at most maxCount waiting bytes into dest; returns how many. */
int ReadBuffer(LinkHandle handle, unsigned char* dest, int maxCount);

/* Closes the connection and sets *handle to 0. A handle that is not open
 * here closes nothing; *handle becomes 0 all the same. */
void Disconnection(LinkHandle* handle);

/* Optional: waits until bytes are readable or timeoutMs passes.
 * Returns non-zero when bytes are (or may be) readable. When the device is
 * gone it still waits the whole time and returns 0, so a loop around it
 * never spins. */
int WaitForData(LinkHandle handle, int timeoutMs);

/* Optional: as WaitForData, and returns early when wakeFd (a descriptor of
 * the caller's, such as an eventfd or the read end of a pipe; -1 for none)
 * becomes readable, so a caller can sleep long and still be stopped at once.
 * The module only polls wakeFd, never reads it. Returns 1 when bytes are (or
 * may be) readable, 2 when woken, 0 when the time passed, and -1 at once when
 * the device is gone (unplugged, line hung up, connection closed or reset,
 * once what arrived before is read; GetErrorString says so). */
int WaitForDataOrWake(LinkHandle handle, int wakeFd, int timeoutMs);

#ifdef __cplusplus
}
#endif

#endif
