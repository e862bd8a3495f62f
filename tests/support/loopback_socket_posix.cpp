/*
 * Carries POSIX descriptors in the portable Socket type and narrows them back to int for each
 * system call. A blocked wait is ended through a pipe: wait_readable polls a socket together with
 * the pipe's read end, and the byte that wake writes makes it return, so a thread can be stopped
 * without closing a descriptor under it.
 */
#include <csignal>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/loopback_socket.hpp"

namespace velmo::test::net {

namespace {
int fd_of(Socket s) { return static_cast<int>(s); }

sockaddr_in loopback_address() {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}
}  // namespace

// Applies to the whole process. A write to a connection the peer has closed then returns an error
// instead of ending the process, which covers writes made without MSG_NOSIGNAL, such as those
// inside OpenSSL.
void start_sockets() { std::signal(SIGPIPE, SIG_IGN); }

Socket listen_loopback(std::uint16_t& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return kNoSocket;
  int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  // The port in this address is zero, so bind picks a free one and getsockname must read it back
  // before it can be reported.
  sockaddr_in a = loopback_address();
  socklen_t len = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 64) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(fd);
    return kNoSocket;
  }
  port = ntohs(a.sin_port);
  return fd;
}

std::uint16_t free_loopback_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback_address();
  socklen_t len = sizeof a;
  std::uint16_t port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    port = ntohs(a.sin_port);
  }
  if (fd >= 0) ::close(fd);
  return port;
}

Socket accept_connection(Socket listener) {
  int fd = ::accept4(fd_of(listener), nullptr, nullptr, SOCK_CLOEXEC);
  return fd < 0 ? kNoSocket : fd;
}

void shut_down(Socket s) { ::shutdown(fd_of(s), SHUT_RDWR); }
void close_socket(Socket s) { ::close(fd_of(s)); }

bool make_waker(Waker& out) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  out = {fds[0], fds[1]};
  return true;
}

void wake(const Waker& w) {
  char b = 1;
  [[maybe_unused]] auto n = ::write(fd_of(w.write_end), &b, 1);
}

int wait_readable(Socket a, Socket b, int timeout_ms) {
  for (;;) {
    pollfd fds[2] = {{fd_of(a), POLLIN, 0}, {fd_of(b), POLLIN, 0}};
    int n = ::poll(fds, 2, timeout_ms);
    if (n < 0) continue;
    if (n == 0) return 0;
    // Any event counts, hang-up and error included, so a peer that goes away also ends the wait.
    if (fds[1].revents) return 2;
    return 1;
  }
}

// MSG_PEEK leaves the byte queued, so the next reader of the socket still gets it.
bool peek_byte(Socket s, char& out) { return ::recv(fd_of(s), &out, 1, MSG_PEEK) == 1; }

std::size_t receive(Socket s, char* buffer, std::size_t size) {
  auto n = ::recv(fd_of(s), buffer, size, 0);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

bool send_all(Socket s, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // send may take only part of the bytes, so the loop goes on from what was accepted.
    auto n = ::send(fd_of(s), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace velmo::test::net
