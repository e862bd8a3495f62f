// The loopback test server's sockets on Winsock. Windows has no pipe a socket wait can watch,
// so the waker is a connected pair of loopback sockets.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "support/loopback_socket.hpp"

namespace velmo::test::net {

namespace {
SOCKET sock_of(Socket s) { return static_cast<SOCKET>(s); }
Socket wrap(SOCKET s) { return s == INVALID_SOCKET ? kNoSocket : static_cast<Socket>(s); }

// The port stays zero, which makes bind pick a free one; a caller that connects must fill it in.
sockaddr_in loopback_address() {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}
}  // namespace

void start_sockets() {
  // A static local is initialised once even when several threads arrive together, so WSAStartup
  // runs a single time per process.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)started;
}

Socket listen_loopback(std::uint16_t& port) {
  start_sockets();
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return kNoSocket;
  BOOL exclusive = TRUE;
  ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
  sockaddr_in a = loopback_address();
  int len = sizeof a;
  // bind replaces port zero with a real number, and getsockname writes it back into a. On failure
  // port keeps the caller's value.
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 64) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::closesocket(s);
    return kNoSocket;
  }
  port = ntohs(a.sin_port);
  return wrap(s);
}

// Returns the number bind picked, or 0 on failure. The socket is closed again, so the port is not
// reserved for the caller.
std::uint16_t free_loopback_port() {
  start_sockets();
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a = loopback_address();
  int len = sizeof a;
  std::uint16_t port = 0;
  if (s != INVALID_SOCKET && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    port = ntohs(a.sin_port);
  }
  if (s != INVALID_SOCKET) ::closesocket(s);
  return port;
}

Socket accept_connection(Socket listener) {
  return wrap(::accept(sock_of(listener), nullptr, nullptr));
}

void shut_down(Socket s) { ::shutdown(sock_of(s), SD_BOTH); }
void close_socket(Socket s) { ::closesocket(sock_of(s)); }

bool make_waker(Waker& out) {
  std::uint16_t port = 0;
  Socket listener = listen_loopback(port);
  if (listener == kNoSocket) return false;
  SOCKET writer = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a = loopback_address();
  a.sin_port = htons(port);
  bool ok = writer != INVALID_SOCKET &&
            ::connect(writer, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  // The connection completes in the listener's backlog, so one thread can connect first and accept
  // afterwards without blocking itself.
  Socket reader = ok ? accept_connection(listener) : kNoSocket;
  close_socket(listener);
  if (reader == kNoSocket) {
    if (writer != INVALID_SOCKET) ::closesocket(writer);
    return false;
  }
  out = {reader, wrap(writer)};
  return true;
}

// The byte stays queued until it is received, so a wake sent before wait_readable starts still
// ends that wait.
void wake(const Waker& w) {
  char b = 1;
  ::send(sock_of(w.write_end), &b, 1, 0);
}

int wait_readable(Socket a, Socket b, int timeout_ms) {
  for (;;) {
    WSAPOLLFD fds[2] = {{sock_of(a), POLLRDNORM, 0}, {sock_of(b), POLLRDNORM, 0}};
    int n = ::WSAPoll(fds, 2, timeout_ms);
    if (n < 0) continue;
    if (n == 0) return 0;
    // b is tested first: with both sockets ready the answer is 2. revents also reports hang-ups
    // and errors, so a closed peer ends the wait too.
    if (fds[1].revents) return 2;
    return 1;
  }
}

bool peek_byte(Socket s, char& out) { return ::recv(sock_of(s), &out, 1, MSG_PEEK) == 1; }

// An orderly close and an error both give 0.
std::size_t receive(Socket s, char* buffer, std::size_t size) {
  int n = ::recv(sock_of(s), buffer, static_cast<int>(size), 0);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

bool send_all(Socket s, const std::string& bytes) {
  std::size_t done = 0;
  // send may take only part: of 10 bytes with 4 taken, done is 4 and the next call offers the
  // remaining 6.
  while (done < bytes.size()) {
    int n = ::send(sock_of(s), bytes.data() + done, static_cast<int>(bytes.size() - done), 0);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace velmo::test::net
