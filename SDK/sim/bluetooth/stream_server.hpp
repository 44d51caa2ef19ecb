#pragma once
// Serves one simulated board over one end of a stream socket, as a vest's
// RFCOMM channel would: the host's bytes are cut into command frames for the
// board, and the board's frames are written back, whole, split or coalesced.
//
// Two threads per stream, each waiting with a bounded time-out (poll on the
// socket, the board's condition variable). When the board is unplugged or the
// host closes its end, the stream is shut down, so the host reads its end.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

#include "board.hpp"

namespace orv::sim {

// How the board's frames reach the stream.
struct Delivery {
  std::size_t chunkBytes = 0;                  // > 0: each frame written in pieces of this size
  std::chrono::milliseconds chunkGap{0};       // pause between two pieces
  std::chrono::milliseconds coalesceWindow{0};  // > 0: frames due within it go out in one write
};

class StreamServer {
 public:
  // Takes ownership of `fd`.
  StreamServer(int fd, std::shared_ptr<Board> board, Delivery delivery);
  StreamServer(const StreamServer&) = delete;
  StreamServer& operator=(const StreamServer&) = delete;
  ~StreamServer();  // stops both threads and closes the socket

  // Ends the stream: the host reads the end of it.
  void stop() noexcept;
  // Both threads have ended: the board is free for another stream.
  bool finished() const;
  bool waitFinished(std::chrono::milliseconds timeout) const;
  const std::shared_ptr<Board>& board() const noexcept { return board_; }

 private:
  void readLoop();
  void writeLoop();
  bool writeAll(const std::uint8_t* data, std::size_t length);
  void deliver(Bytes& frame);
  void threadEnded();

  static constexpr std::chrono::milliseconds kPollWait{50};

  const int fd_;
  const std::shared_ptr<Board> board_;
  const std::uint64_t generation_;
  const Delivery delivery_;
  std::atomic<bool> stop_{false};
  mutable std::mutex endMutex_;
  mutable std::condition_variable ended_;
  int endedThreads_ = 0;  // guarded by endMutex_
  std::thread reader_;
  std::thread writer_;
};

}  // namespace orv::sim
