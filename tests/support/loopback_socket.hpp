// The few socket calls of the loopback test server, in portable types: BSD sockets on Linux
// (loopback_socket_posix.cpp), Winsock on Windows (windows/support/loopback_socket.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmo::test::net {

using Socket = std::intptr_t;
inline constexpr Socket kNoSocket = -1;

// Prepares the process: sockets usable, and a client that goes away mid-answer no signal.
void start_sockets();

// A socket listening on 127.0.0.1 on a port of its own (given in `port`); kNoSocket on failure.
Socket listen_loopback(std::uint16_t& port);
// A loopback port on which nothing listens; 0 when none could be had.
std::uint16_t free_loopback_port();
Socket accept_connection(Socket listener);
// Ends both directions, which wakes any call waiting on the socket.
void shut_down(Socket s);
void close_socket(Socket s);

// Two connected ends: writing to `write_end` makes `read_end` readable.
struct Waker {
  Socket read_end = kNoSocket;
  Socket write_end = kNoSocket;
};
bool make_waker(Waker& out);
void wake(const Waker& w);

// Waits until `a` or `b` can be read (timeout_ms < 0: without end): 1 for `a`, 2 for `b`
// (which wins), 0 when the time ran out.
int wait_readable(Socket a, Socket b, int timeout_ms);

// Plain bytes before any TLS, for a tunnel's CONNECT line.
bool peek_byte(Socket s, char& out);
std::size_t receive(Socket s, char* buffer, std::size_t size);  // 0 at the end or on error
bool send_all(Socket s, const std::string& bytes);

}  // namespace velmo::test::net
