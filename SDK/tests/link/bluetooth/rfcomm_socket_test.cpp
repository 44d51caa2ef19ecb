// RfcommSocket over the connector seam: creation, bounded reads, complete
// writes, and a peer that goes away.
#include <gtest/gtest.h>

#include <poll.h>

#include <csignal>
#include <functional>
#include <thread>

#include "link/bluetooth/bt_exception.hpp"
#include "link/bluetooth/rfcomm_socket.hpp"
#include "test_seams.hpp"

namespace {

using namespace std::chrono_literals;
using orv::BluetoothException;
using orv::RfcommSocket;
using orv::test::PeerConnector;

// Returns the message of a BluetoothException thrown by the action, or "no failure" when the
// action returns normally. Any other exception propagates and fails the test.
std::string failureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const BluetoothException& e) {
    return e.what();
  }
  return "no failure";
}

class Rfcomm : public ::testing::Test {
 protected:
  // A peer that disappears must never end the process with SIGPIPE.
  void SetUp() override { previous_ = std::signal(SIGPIPE, SIG_DFL); }
  // Puts back the handler saved in SetUp, so other tests keep their SIGPIPE setting.
  void TearDown() override { std::signal(SIGPIPE, previous_); }

  // Every socket goes through the fixture's PeerConnector, so the test can write to, read from or
  // close the other end through connector->peer() and closePeer().
  std::unique_ptr<RfcommSocket> connected() {
    auto socket = RfcommSocket::create(connector, "00:0A:00:00:03:E9", 1);
    socket->connect();
    return socket;
  }

  // Tests steer it through unavailable (an errno for creation) and refuse (an errno for connect).
  // channels records the channel of each attempt that reached it.
  std::shared_ptr<PeerConnector> connector = std::make_shared<PeerConnector>();

 private:
  void (*previous_)(int) = SIG_DFL;
};

TEST_F(Rfcomm, CreationRefusesABadChannelAndAMissingSocketLibrary) {
  // Channel 0 is refused at creation itself.
  EXPECT_EQ(failureOf([&] { RfcommSocket::create(connector, "00:0A:00:00:03:E9", 0); }),
            "ChannelID should be a positive int value");
  // When the connector reports EAFNOSUPPORT, creation fails.
  connector->unavailable = EAFNOSUPPORT;
  EXPECT_EQ(failureOf([&] { RfcommSocket::create(connector, "00:0A:00:00:03:E9", 1); }),
            "Unable to initialize socket library");
}

TEST_F(Rfcomm, ConnectingChecksTheAddressAndReportsTheSystemError) {
  // A 40-character address passes creation and is refused only at connect.
  auto tooLong = RfcommSocket::create(connector, std::string(40, 'A'), 1);
  EXPECT_EQ(failureOf([&] { tooLong->connect(); }), "Address length is invalid");
  connector->refuse = EHOSTDOWN;
  auto down = RfcommSocket::create(connector, "00:0A:00:00:03:E9", 1);
  EXPECT_EQ(failureOf([&] { down->connect(); }), "Cannot connect: (112) Host is down");
  EXPECT_FALSE(down->isOpen());
  // Only the well-formed address reached the connector, on channel 1; the too-long one never did.
  EXPECT_EQ(connector->channels, (std::vector<int>{1}));
}

TEST_F(Rfcomm, TheStreamIsNonBlockingAndReadsWaitOnlyAsLongAsAsked) {
  auto socket = connected();
  std::uint8_t buffer[105];
  const auto start = std::chrono::steady_clock::now();
  // Nothing has been written yet, so the read returns 0 after its 30 ms timeout. The 25 ms bound
  // leaves room for timer slack.
  EXPECT_EQ(socket->read(buffer, sizeof buffer, 30ms), 0u);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 25ms);
  ASSERT_EQ(::write(connector->peer(), "abc", 3), 3);
  EXPECT_EQ(socket->read(buffer, sizeof buffer, 1000ms), 3u);
  // A zero-length read returns 0, while a null buffer with a nonzero length is an error.
  EXPECT_EQ(socket->read(buffer, 0, 10ms), 0u);
  EXPECT_EQ(failureOf([&] { socket->read(nullptr, 4, 10ms); }), "buffer cannot be null");
}

TEST_F(Rfcomm, APeerThatClosesEndsTheStreamWithoutSigpipe) {
  auto socket = connected();
  // With the peer end closed, the read reports end of stream. The write must then fail as an
  // exception: SetUp left SIGPIPE at its default action, which would end the process.
  connector->closePeer();
  std::uint8_t buffer[8];
  EXPECT_EQ(failureOf([&] { socket->read(buffer, sizeof buffer, 100ms); }), "connection closed by the peer");
  const std::uint8_t frame[5] = {0x0B, 0xAD, 0xDE, 0, 0};
  EXPECT_EQ(failureOf([&] { socket->write(frame, sizeof frame); }), "Writing attempt was unsuccessful");
}

TEST_F(Rfcomm, AClosedSocketRefusesReadsAndWrites) {
  auto socket = connected();
  socket->close();
  std::uint8_t buffer[8] = {};
  EXPECT_EQ(failureOf([&] { socket->read(buffer, sizeof buffer, 10ms); }), "connection has been closed");
  EXPECT_EQ(failureOf([&] { socket->write(buffer, sizeof buffer); }), "Attempting to write to a closed connection");
  EXPECT_EQ(failureOf([&] { socket->write(nullptr, 1); }), "buffer cannot be null");
  // Writing zero bytes is not an error, even on a closed socket.
  EXPECT_NO_THROW(socket->write(buffer, 0));
}

TEST_F(Rfcomm, AWriteLargerThanTheStreamBufferCompletesWhileThePeerReads) {
  auto socket = connected();
  // 1 MiB is meant to exceed the socket buffer, so write has to keep going after partial writes
  // while the reader thread drains the peer.
  const std::vector<std::uint8_t> data(1 << 20, 0x5A);
  std::size_t received = 0;
  std::thread reader([&] {
    std::uint8_t chunk[4096];
    while (received < data.size()) {
      pollfd p{connector->peer(), POLLIN, 0};
      // The reader stops after 2 seconds without data, so a stuck write cannot hang the join.
      if (::poll(&p, 1, 2000) <= 0) return;
      const ssize_t n = ::read(connector->peer(), chunk, sizeof chunk);
      if (n <= 0) return;
      received += static_cast<std::size_t>(n);
    }
  });
  EXPECT_NO_THROW(socket->write(data.data(), data.size()));
  reader.join();
  EXPECT_EQ(received, data.size());
}

TEST_F(Rfcomm, AWriteIntoAStreamThatNobodyReadsFailsAfterABoundedWait) {
  auto socket = connected();
  // 8 MiB with nobody reading fills the stream. The write must give up and throw within 5 seconds
  // rather than block forever.
  const std::vector<std::uint8_t> data(8 << 20, 0x5A);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(failureOf([&] { socket->write(data.data(), data.size()); }), "Writing attempt was unsuccessful");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

}  // namespace
