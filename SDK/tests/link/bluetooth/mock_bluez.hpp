#pragma once
// python3-dbusmock's BlueZ template on the session bus of the test (a private
// bus under dbus-run-session), with its convenience methods.
#include <memory>
#include <string>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GSubprocess GSubprocess;
typedef struct _GVariant GVariant;

namespace orv::test {

// The private session bus that private_bus.sh set up, or empty when the
// test does not run on one (a desktop's own session bus is never used).
std::string sessionBusAddress();

class MockBlueZ {
 public:
  // Starts the mock and waits until it owns org.bluez; nothing, with the
  // reason in `whyNot`, when this machine cannot run it.
  static std::unique_ptr<MockBlueZ> start(std::string& whyNot);
  MockBlueZ(const MockBlueZ&) = delete;
  MockBlueZ& operator=(const MockBlueZ&) = delete;
  ~MockBlueZ();  // ends the mock it started

  void addAdapter(const std::string& name);
  // An unpaired, unconnected device named `alias`.
  void addDevice(const std::string& adapter, const std::string& address, const std::string& alias);
  void pair(const std::string& adapter, const std::string& address);
  void markConnected(const std::string& adapter, const std::string& address);
  // Replaces Device1 properties of a device (a{sv}, floating reference taken).
  void setDeviceProperties(const std::string& adapter, const std::string& address, GVariant* properties);

 private:
  MockBlueZ(GDBusConnection* bus, GSubprocess* process) : bus_(bus), process_(process) {}
  void call(const char* path, const char* interface, const char* method, GVariant* arguments);

  GDBusConnection* bus_;
  GSubprocess* process_;
};

}  // namespace orv::test
