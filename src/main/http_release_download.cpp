// release_download: the answer is read on a thread of its own and handed over through a small
// bounded channel, so that the reader can give up on a server that falls silent.
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <variant>

#include "main/http.hpp"
#include "main/http_transfer.hpp"

namespace velmo {

namespace {

// Runs an HTTP GET on a worker thread and turns what that thread sends into a ByteReader. The
// worker sends one Head first, then Chunks, then End or Failed; release_download takes the Head
// itself and leaves the rest to DownloadStream::read. Both sides hold the Channel through a
// shared_ptr, and its mutex guards the queue and the two flags that tell one side the other has
// gone.
constexpr std::size_t kChannelSlots = 16;
// With 16 slots, at most 16 * 64 KiB = 1 MiB waits in the queue; after that the worker stops
// reading until the reader takes a message.
constexpr std::size_t kStreamChunk = 64 * 1024;

// Carries a failed request as well as the length, so an error before the body becomes the result
// of release_download itself.
struct Head {
  Result<std::optional<std::uint64_t>> length;
};
struct Chunk {
  std::vector<std::byte> bytes;  // never empty
};
struct End {};
struct Failed {
  Error error;
};
using DownloadMessage = std::variant<Head, Chunk, End, Failed>;

struct TimedOut {};
struct Closed {};
using Received = std::variant<DownloadMessage, TimedOut, Closed>;

// What the streaming thread and the reader share.
class Channel {
 public:
  // Waits while the channel is full; false once the reader is gone.
  bool send(DownloadMessage message) {
    std::unique_lock lock(mutex_);
    not_full_.wait(lock, [&] { return queue_.size() < kChannelSlots || receiver_gone_; });
    if (receiver_gone_) return false;
    queue_.push_back(std::move(message));
    not_empty_.notify_one();
    return true;
  }

  Received receive(std::chrono::nanoseconds timeout) {
    std::unique_lock lock(mutex_);
    // The timeout starts anew with each call, so it limits the silence between messages and not
    // the whole download.
    bool ready = not_empty_.wait_for(lock, timeout, [&] { return !queue_.empty() || sender_gone_; });
    if (!ready) return TimedOut{};
    // Reached with an empty queue only when the sender has gone, so messages queued before it left
    // are delivered first.
    if (queue_.empty()) return Closed{};
    DownloadMessage m = std::move(queue_.front());
    queue_.pop_front();
    not_full_.notify_one();
    return m;
  }

  void close_sender() {
    std::lock_guard lock(mutex_);
    sender_gone_ = true;
    not_empty_.notify_all();
  }

  void close_receiver() {
    std::lock_guard lock(mutex_);
    receiver_gone_ = true;
    queue_.clear();
    not_full_.notify_all();
  }

  // Kept in the shared channel because it must outlive the response body, which lives on the
  // worker's stack while the worker holds the channel.
  http_detail::Interrupt interrupt;

 private:
  std::mutex mutex_;
  std::condition_variable not_empty_;
  std::condition_variable not_full_;
  std::deque<DownloadMessage> queue_;
  bool sender_gone_ = false;
  bool receiver_gone_ = false;
};

void stream_download(const HttpClient& client, const std::string& url, Channel& channel) {
  auto got = http_detail::http_get(client, url, std::nullopt, &channel.interrupt);
  if (!got) {
    channel.send(Head{std::unexpected(std::move(got.error()))});
    return;
  }
  if (!channel.send(Head{got->content_length})) return;
  std::vector<std::byte> buffer(kStreamChunk);
  for (;;) {
    auto n = got->read(buffer);
    if (!n) {
      channel.send(Failed{std::move(n.error())});
      return;
    }
    if (*n == 0) {
      channel.send(End{});
      return;
    }
    if (!channel.send(Chunk{{buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*n)}})) {
      return;
    }
  }
}

class DownloadStream final : public ByteReader {
 public:
  DownloadStream(std::shared_ptr<Channel> channel, std::chrono::nanoseconds stall)
      : channel_(std::move(channel)), stall_(stall) {}

  // The transfer is stopped and its thread has ended before the stream is gone.
  ~DownloadStream() override {
    // Both calls must come before the join: closing frees a worker waiting in send, and the
    // interrupt frees one waiting in the request. The join would otherwise last as long as that
    // wait.
    channel_->close_receiver();
    channel_->interrupt.trigger();
    if (thread_.joinable()) thread_.join();
  }

  void run(std::thread thread) { thread_ = std::move(thread); }

  Received next() { return channel_->receive(stall_); }

  Result<std::size_t> read(std::span<std::byte> out) override {
    // A loop because End carries no bytes: it sets done_, and the next pass returns 0, as does
    // every later call without touching the channel.
    while (position_ >= chunk_.size()) {
      if (done_) return 0;
      Received r = next();
      if (std::holds_alternative<TimedOut>(r)) {
        return fail(fmt::format("nothing received for {} s", seconds_text(stall_)));
      }
      if (std::holds_alternative<Closed>(r)) return fail("the download stopped");
      auto& message = std::get<DownloadMessage>(r);
      if (auto* c = std::get_if<Chunk>(&message)) {
        chunk_ = std::move(c->bytes);
        position_ = 0;
      } else if (std::holds_alternative<End>(message)) {
        done_ = true;
      } else if (auto* f = std::get_if<Failed>(&message)) {
        return fail(std::move(f->error));
      } else {
        return fail("answer out of order");
      }
    }
    // A chunk larger than out is handed over in parts: with 65536 bytes at hand and room for
    // 40000, the first call copies 40000 and the second 25536.
    std::size_t n = std::min(out.size(), chunk_.size() - position_);
    std::memcpy(out.data(), chunk_.data() + position_, n);
    position_ += n;
    return n;
  }

 private:
  std::shared_ptr<Channel> channel_;
  std::chrono::nanoseconds stall_;
  std::thread thread_;
  std::vector<std::byte> chunk_;
  std::size_t position_ = 0;
  bool done_ = false;
};

}  // namespace

Result<HttpBody> release_download(std::string_view url, std::chrono::nanoseconds stall,
                                  const ReleaseHosts& hosts) {
  if (!is_set(hosts.repository)) return fail(std::string(kNoReleaseSource));
  if (!is_release_url(url, hosts)) return fail(http_detail::unknown_host(url));
  using namespace std::chrono_literals;
  // A whole release at the speed the updater holds to (2 MB in 20 s) is far below this.
  auto client = make_release_client(10s, 300s, hosts, 30min);
  if (!client) return std::unexpected(std::move(client.error()));

  auto channel = std::make_shared<Channel>();
  // Made before the thread so that each early return below destroys the stream, which stops and
  // joins the worker. If the thread could not be started, there is nothing to join.
  auto stream = std::make_unique<DownloadStream>(channel, stall);
  try {
    stream->run(std::thread([client = std::move(*client), url = std::string(url), channel] {
      stream_download(client, url, *channel);
      channel->close_sender();
    }));
  } catch (const std::system_error& e) {
    return fail(Error(e.what()).context("The download could not be started"));
  }

  std::string host = url_host(url);
  // This first wait also covers connecting and sending the request, since the Head is sent only
  // after http_get returns.
  Received first = stream->next();
  if (std::holds_alternative<TimedOut>(first)) {
    return fail(Error::marked(Unreachable{host},
                              Error(fmt::format("no answer within {} s", seconds_text(stall)))));
  }
  if (std::holds_alternative<Closed>(first)) {
    return fail(Error::marked(Unreachable{host}, Error("the download stopped")));
  }
  auto* head = std::get_if<Head>(&std::get<DownloadMessage>(first));
  if (!head) return fail(fmt::format("{} answered out of order", host));
  if (!head->length) return std::unexpected(std::move(head->length.error()));
  return HttpBody{std::move(stream), *head->length};
}

}  // namespace velmo
