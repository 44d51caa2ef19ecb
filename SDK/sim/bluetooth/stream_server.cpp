/*
 * StreamServer serves one board over one socket end with two threads, both tied to the board's
 * generation as it stood when the stream opened. The reader polls the socket, cuts the bytes into
 * commands and passes them to the board. The writer takes the board's outgoing frames and writes
 * them as Delivery asks. Either loop, on ending, calls stop, whose shutdown wakes the other
 * thread. Each thread counts itself out through threadEnded, and finished turns true only once
 * both have. The destructor stops both threads, joins them, then closes the descriptor.
 */
#include "bluetooth/stream_server.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "protocol/frames.hpp"

namespace orv::sim {

// The threads start last, once every member they read has been set; generation_ is initialised
// after board_ because board_ is declared first.
StreamServer::StreamServer(int fd, std::shared_ptr<Board> board, Delivery delivery)
    : fd_(fd), board_(std::move(board)), generation_(board_->generation()), delivery_(delivery) {
  reader_ = std::thread([this] { readLoop(); });
  writer_ = std::thread([this] { writeLoop(); });
}

StreamServer::~StreamServer() {
  stop();
  reader_.join();
  writer_.join();
  ::close(fd_);
}

void StreamServer::stop() noexcept {
  stop_ = true;
  // Wakes both threads: poll and recv see the end, send fails.
  ::shutdown(fd_, SHUT_RDWR);
}

void StreamServer::threadEnded() {
  {
    std::lock_guard lock(endMutex_);
    ++endedThreads_;
  }
  ended_.notify_all();
}

bool StreamServer::finished() const {
  std::lock_guard lock(endMutex_);
  return endedThreads_ == 2;
}

// True as soon as both threads have ended, false if the time-out passes first.
bool StreamServer::waitFinished(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(endMutex_);
  return ended_.wait_for(lock, timeout, [this] { return endedThreads_ == 2; });
}

// The 50 ms poll lets the loop notice stop_ and a changed generation or unplugged board even when
// no byte arrives; a changed generation means the board was unplugged after this stream opened.
void StreamServer::readLoop() {
  Bytes pending;
  std::uint8_t chunk[512];
  while (!stop_) {
    pollfd waiting{fd_, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(kPollWait.count()));
    if (ready < 0 && errno != EINTR) break;
    if (board_->generation() != generation_ || !board_->plugged()) break;
    if (ready <= 0) continue;
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) break;  // the host closed its end
    if (n < 0) continue;
    pending.insert(pending.end(), chunk, chunk + n);
    // Cut whole commands by their code's length; an unknown code goes alone
    // (the board answers it with an error frame).
    bool alive = true;
    while (!pending.empty() && alive) {
      // commandLength gives 0 for an unknown code, so the max makes it a one-byte command.
      // Example: with a 5-byte command and 3 bytes pending, the loop waits for more bytes.
      const std::size_t length = std::max<std::size_t>(protocol::commandLength(pending[0]), 1);
      if (pending.size() < length) break;
      // false means the board no longer accepts this generation, so the reader ends.
      alive = board_->receive(pending.data(), length, generation_);
      pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(length));
    }
    if (!alive) break;
  }
  stop();
  threadEnded();
}

// Repeats send until every byte is written or send fails. MSG_NOSIGNAL makes a closed peer give an
// error instead of SIGPIPE, and a zero return counts as failure.
bool StreamServer::writeAll(const std::uint8_t* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::send(fd_, data, length, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

// Example: with a 10 ms window, frames the board releases within those 10 ms are appended to this
// one; with chunkBytes 4, a 10-byte result goes out as 4, 4 and 2 bytes, each after chunkGap.
// Checking stop_ ends the chunking after a failed write.
void StreamServer::deliver(Bytes& frame) {
  if (delivery_.coalesceWindow.count() > 0) {
    // Gather whatever else the board sends within the window into one write.
    const auto until = Clock::now() + delivery_.coalesceWindow;
    Bytes more;
    while (Clock::now() < until) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
      if (board_->takeFrame(left, generation_, more) != Board::Take::Frame) break;
      frame.insert(frame.end(), more.begin(), more.end());
    }
  }
  if (delivery_.chunkBytes == 0) {
    if (!writeAll(frame.data(), frame.size())) stop();
    return;
  }
  for (std::size_t at = 0; at < frame.size() && !stop_; at += delivery_.chunkBytes) {
    if (at > 0 && delivery_.chunkGap.count() > 0) std::this_thread::sleep_for(delivery_.chunkGap);
    if (!writeAll(frame.data() + at, std::min(delivery_.chunkBytes, frame.size() - at))) stop();
  }
}

// A time-out only loops back so stop_ is checked again; Gone means the generation is no longer
// alive.
void StreamServer::writeLoop() {
  Bytes frame;
  while (!stop_) {
    const Board::Take taken = board_->takeFrame(kPollWait, generation_, frame);
    if (taken == Board::Take::Gone) break;
    if (taken == Board::Take::Frame) deliver(frame);
  }
  stop();
  threadEnded();
}

}  // namespace orv::sim
