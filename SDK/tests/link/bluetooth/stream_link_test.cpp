// The link's stream handling against a scripted peer: the test writes the
// board's bytes itself, so frames can be cut and joined exactly.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>

#include "board_frames.hpp"
#include "core/log.hpp"
#include "link/bluetooth/bt_messenger.hpp"
#include "test_seams.hpp"

namespace {

using namespace std::chrono_literals;
using namespace orv::test;
using orv::MessengerBTStandalone;

// The stored address every connect() here passes; with an empty inventory it is the only way the
// link can reach the peer.
constexpr const char* kAddress = "00:0A:00:00:03:E9";

class StreamLink : public ::testing::Test {
 protected:
  void SetUp() override {
    // Level 7 lets the trace, warning and error lines the tests look for reach stderr; TearDown
    // puts it back to 0.
    orv::setLogThreshold(7);
    // Default SIGPIPE would end the process on a write to a closed peer, so a send test that
    // survives shows the link writes without raising it; the old handler goes back in TearDown.
    previous_ = std::signal(SIGPIPE, SIG_DFL);
  }
  void TearDown() override {
    std::signal(SIGPIPE, previous_);
    orv::setLogThreshold(0);
  }

  // A link connected through the stored address; `alsoSent` follows the
  // serial number's answer in the same write.
  std::unique_ptr<MessengerBTStandalone> connect(const Bytes& alsoSent = {}) {
    // PeerConnector writes this into the socket before connect() returns, so the serial answer for
    // 1001 is already waiting and alsoSent sits right behind it in the same buffer.
    connector->preload = joined({serialAnswer(1001), alsoSent});
    auto link = std::make_unique<MessengerBTStandalone>(orv::BluetoothPlatform{inventory, connector});
    // EXPECT, not ASSERT, because gtest's ASSERT macros only work in functions returning void.
    EXPECT_EQ(link->connect(1001, kAddress), 0);
    EXPECT_TRUE(link->isConnected());
    return link;
  }
  void peerWrites(const Bytes& bytes) {
    ASSERT_EQ(::write(connector->peer(), bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  // Loops because a stream read may return fewer bytes than asked; on end of stream or an error it
  // stops and returns the shorter vector, so a size of 0 means the link closed its end. It blocks
  // until n bytes or that end arrive.
  Bytes peerReads(std::size_t n) {
    Bytes got(n);
    std::size_t have = 0;
    while (have < n) {
      const ssize_t r = ::read(connector->peer(), got.data() + have, n - have);
      if (r <= 0) break;
      have += std::size_t(r);
    }
    got.resize(have);
    return got;
  }
  // Receives until something other than "nothing" comes, for at most 1 s.
  static int receiveOne(MessengerBTStandalone& link) {
    for (int i = 0; i < 100; ++i)
      if (int r = link.receive(); r != 0) return r;
    return 0;
  }
  // Only meaningful with the length the last receive() returned.
  static Bytes frameOf(MessengerBTStandalone& link, int length) {
    return Bytes(link.receivedFrame(), link.receivedFrame() + length);
  }

  std::shared_ptr<FixedInventory> inventory = std::make_shared<FixedInventory>(std::vector<orv::BluetoothDeviceRecord>{});
  std::shared_ptr<PeerConnector> connector = std::make_shared<PeerConnector>();

 private:
  void (*previous_)(int) = SIG_DFL;
};

TEST_F(StreamLink, FramesArrivingInOneReadAreHandedOutOneByOne) {
  // Two frames came behind the connection's answer, three more in one later write.
  auto link = connect(joined({statusFrame(0x05), keepAliveAnswer()}));
  EXPECT_EQ(peerReads(5), (Bytes{0x08, 0xAD, 0xDE, 0xAC, 0x24}));  // the serial number query (CRC low byte first)
  // connect() kept the two frames preloaded behind its answer; they come out in order, each
  // reported as its length.
  EXPECT_EQ(receiveOne(*link), 10);
  EXPECT_EQ(frameOf(*link, 10), statusFrame(0x05));
  EXPECT_EQ(receiveOne(*link), 5);
  peerWrites(joined({wordAnswer(0x8A, 0x01100101), versionAnswer("FW-9"), statusFrame(0x11)}));
  EXPECT_EQ(receiveOne(*link), 9);
  EXPECT_EQ(frameOf(*link, 9), wordAnswer(0x8A, 0x01100101));
  EXPECT_EQ(receiveOne(*link), 105);
  EXPECT_EQ(frameOf(*link, 105), versionAnswer("FW-9"));
  EXPECT_EQ(receiveOne(*link), 10);
  // Plain receive(): all five frames are out, so a single wait ends in 0.
  EXPECT_EQ(link->receive(), 0);
}

TEST_F(StreamLink, AFrameSplitOverManyReadsComesOutWhole) {
  auto link = connect();
  const Bytes version = versionAnswer("FW-split");
  // Every byte but the last, one write each: a partial frame is neither a frame nor an error, so
  // each call gives 0.
  for (std::size_t i = 0; i + 1 < version.size(); ++i) {
    peerWrites({version[i]});
    ASSERT_EQ(link->receive(), 0) << "byte " << i;
  }
  // The last byte of one frame and the first half of the next in one read.
  const Bytes status = statusFrame(0x42);
  // E.g. 1 byte closes the 105-byte version frame and 4 start the 10-byte status frame; receive
  // must hand out the first and keep the 4.
  peerWrites({version.back(), status[0], status[1], status[2], status[3]});
  EXPECT_EQ(receiveOne(*link), 105);
  EXPECT_EQ(frameOf(*link, 105), version);
  // The 4 kept bytes are not yet a frame.
  EXPECT_EQ(link->receive(), 0);
  peerWrites(Bytes(status.begin() + 4, status.end()));
  EXPECT_EQ(receiveOne(*link), 10);
  EXPECT_EQ(frameOf(*link, 10), status);
}

TEST_F(StreamLink, NoiseAndBadChecksumsAreReportedOnceAndTheNextFrameStillComes) {
  auto link = connect();
  Bytes corrupt = statusFrame(0x01);
  // Flipping every bit of the last byte makes its checksum fail.
  corrupt.back() ^= 0xFF;
  testing::internal::CaptureStderr();
  peerWrites(joined({Bytes{0x00, 0x12, 0x34}, keepAliveAnswer(), corrupt, statusFrame(0x03)}));
  // The three noise bytes give one -10, not one per byte, and the keep-alive answer behind them
  // still comes out.
  EXPECT_EQ(receiveOne(*link), -10);
  EXPECT_EQ(receiveOne(*link), 5);
  EXPECT_EQ(receiveOne(*link), -10);
  EXPECT_EQ(receiveOne(*link), 10);
  EXPECT_EQ(frameOf(*link, 10), statusFrame(0x03));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(contains(log, "[E | BTStandalone] Could not process the answer, waiting for the next message.")) << log;
  // Neither bad input closed the link.
  EXPECT_TRUE(link->isConnected());
}

TEST_F(StreamLink, APeerThatGoesAwayEndsTheLink) {
  // A peer that read everything ends the stream; one that left bytes unread resets it.
  const struct {
    bool drained;
    const char* line;
  } cases[] = {{true, "[T | BTStandalone] Unable to get next command: connection closed by the peer"},
               {false, "[T | BTStandalone] Unable to get next command: Error reading from connection"}};
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    auto link = connect();
    // Reading the 5-byte query leaves nothing unread at the peer, so its close ends the stream in
    // order.
    if (cases[n].drained) peerReads(5);
    // connector is shared across the loop, so n is also the index of this pass's connection: pass
    // 1 closes peers_[1].
    connector->closePeer(n);
    testing::internal::CaptureStderr();
    EXPECT_EQ(receiveOne(*link), -6);
    EXPECT_FALSE(link->isConnected());
    // Once the link has dropped itself, both calls find no device and give -3.
    EXPECT_EQ(link->receive(), -3);
    EXPECT_EQ(link->disconnect(), -3);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(contains(log, cases[n].line)) << log;
    EXPECT_TRUE(contains(log, "[T | BTStandalone] Unable to get next command: No device connected")) << log;
  }
}

TEST_F(StreamLink, SendingWritesTheFrameWholeAndFailsWithoutSigpipeOnceThePeerIsGone) {
  auto link = connect();
  peerReads(5);
  Bytes play(518, 0x00);
  play[0] = 0x01;
  orv::protocol::setCrc(play.data(), play.size());
  // 518 bytes, one fewer than the size refused below, arrive at the peer whole and unchanged.
  EXPECT_EQ(link->send(play.data(), play.size()), 0);
  EXPECT_EQ(peerReads(518), play);
  Bytes tooLong(519, 0);
  EXPECT_EQ(link->send(tooLong.data(), tooLong.size()), -2);

  connector->closePeer();
  testing::internal::CaptureStderr();
  // The peer is closed and SIGPIPE is at its default, so the process only lives to see -6 if the
  // write raises no signal.
  EXPECT_EQ(link->send(play.data(), play.size()), -6);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(contains(log, "[W | BTStandalone] Cannot send BT message: Writing attempt was unsuccessful")) << log;
  EXPECT_FALSE(link->isConnected());
  EXPECT_EQ(link->send(play.data(), play.size()), -3);
}

TEST_F(StreamLink, DisconnectingClosesTheStream) {
  auto link = connect();
  peerReads(5);
  EXPECT_EQ(link->disconnect(), 0);
  EXPECT_FALSE(link->isConnected());
  EXPECT_EQ(peerReads(1).size(), 0u);  // the peer reads the end of the stream
  // A second disconnect finds nothing to close.
  EXPECT_EQ(link->disconnect(), -3);
  const auto frame = orv::protocol::shortCommand(orv::protocol::CommandId::KeepAlive);
  EXPECT_EQ(link->send(frame.data(), frame.size()), -3);
}

TEST_F(StreamLink, ReceivingWaitsInsteadOfSpinningWhenNothingComes) {
  auto link = connect();
  // steady_clock, so a wall-clock change cannot shorten the measured time.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i) ASSERT_EQ(link->receive(), 0);
  // Each call waits for bytes up to its bound before it answers "nothing".
  EXPECT_GE(std::chrono::steady_clock::now() - start, 10 * MessengerBTStandalone::kReceiveWait - 5ms);
}

TEST_F(StreamLink, AStoredAddressThatAnswersTheSerialNumberConnectsAtOnce) {
  testing::internal::CaptureStderr();
  auto link = connect();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(contains(log, "[T | BTStandalone] Start bluetooth connection routine.")) << log;
  EXPECT_TRUE(contains(log, std::string("[T | BTStandalone] Connected to ") + kAddress)) << log;
  EXPECT_EQ(connector->addresses, (std::vector<std::string>{kAddress}));
  // The connector was asked exactly once, for the stored address, on channel 1.
  EXPECT_EQ(connector->channels, (std::vector<int>{1}));
  EXPECT_EQ(link->connect(1001, kAddress), 0);  // already connected: nothing more
  // The second connect() did not reach the connector.
  EXPECT_EQ(connector->addresses.size(), 1u);
}

}  // namespace
