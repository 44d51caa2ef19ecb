/*
 * Runs python3-dbusmock's bluez5 template as a child process on the test's private session bus,
 * and drives it through the mock's own D-Bus methods. start gives up unless the private-bus marker
 * and address are both present. It then opens its own connection to that bus and spawns the mock.
 * Finally it polls every 20 ms until org.bluez has an owner, giving up after 15 seconds or when
 * the child has exited. Each convenience method forwards to call, which turns any D-Bus failure
 * into an exception. The destructor stops the child before it closes the connection.
 */
#include "mock_bluez.hpp"

#include <gio/gio.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace orv::test {
namespace {

constexpr auto kStartWait = std::chrono::seconds(15);

// BlueZ object paths use underscores in place of colons: adapter "hci0" and "00:0A:00:00:03:E9"
// give "/org/bluez/hci0/dev_00_0A_00_00_03_E9".
std::string devicePath(const std::string& adapter, const std::string& address) {
  std::string name = address;
  for (char& c : name)
    if (c == ':') c = '_';
  return "/org/bluez/" + adapter + "/dev_" + name;
}

// Asks the bus daemon, with a 2-second timeout, whether any connection owns org.bluez. A failed
// call counts as not owned, so start keeps waiting.
bool ownsBlueZ(GDBusConnection* bus) {
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", "org.bluez"),
                                                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

}  // namespace

std::string sessionBusAddress() {
  const char* marked = std::getenv("ORV_PRIVATE_BUS");
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Both variables must be set and the marker must be exactly "1"; anything else gives an empty
  // string.
  return marked && std::string(marked) == "1" && address ? address : "";
}

std::unique_ptr<MockBlueZ> MockBlueZ::start(std::string& whyNot) {
  const std::string python = ORV_DBUSMOCK_PYTHON;
  // The comma expression stores the reason and then returns null.
  if (python.empty()) return whyNot = "python3-dbusmock is not installed", nullptr;
  const std::string address = sessionBusAddress();
  if (address.empty()) return whyNot = "not on a private bus (dbus-run-session is missing)", nullptr;
  // MESSAGE_BUS_CONNECTION makes this connection register with the bus daemon. Calls by bus name,
  // such as org.bluez and NameHasOwner, need that registration.
  const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                       G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  GError* error = nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, &error);
  if (!bus) {
    whyNot = std::string("cannot reach the private bus: ") + error->message;
    g_error_free(error);
    return nullptr;
  }
  GSubprocess* process = g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_SILENCE, &error, python.c_str(), "-m", "dbusmock",
                                          "--session", "--template", "bluez5", nullptr);
  if (!process) {
    whyNot = std::string("cannot start dbusmock: ") + error->message;
    g_error_free(error);
    g_object_unref(bus);
    return nullptr;
  }
  // From here on the mock owns both bus and process, so the early return inside the wait loop ends
  // the child and releases the connection through the destructor.
  std::unique_ptr<MockBlueZ> mock(new MockBlueZ(bus, process));
  const auto deadline = std::chrono::steady_clock::now() + kStartWait;
  while (!ownsBlueZ(bus)) {
    // A null identifier means the child has already exited, so the wait stops at once instead of
    // running out the full 15 seconds.
    if (std::chrono::steady_clock::now() > deadline || g_subprocess_get_identifier(process) == nullptr)
      return whyNot = "dbusmock did not come up", nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return mock;
}

MockBlueZ::~MockBlueZ() {
  // The child is signalled and then reaped before the connection it was reached through is closed.
  g_subprocess_send_signal(process_, SIGTERM);
  g_subprocess_wait(process_, nullptr, nullptr);
  g_object_unref(process_);
  g_dbus_connection_close_sync(bus_, nullptr, nullptr);
  g_object_unref(bus_);
}

void MockBlueZ::call(const char* path, const char* interface, const char* method, GVariant* arguments) {
  GError* error = nullptr;
  // A null reply type accepts any answer, because only failure matters and the reply itself is
  // dropped. A floating arguments variant is consumed by the call, and the 5-second timeout bounds
  // a mock that hangs.
  GVariant* reply = g_dbus_connection_call_sync(bus_, "org.bluez", path, interface, method, arguments, nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  if (!reply) {
    std::string text = error->message;
    g_error_free(error);
    throw std::runtime_error(std::string(method) + ": " + text);
  }
  g_variant_unref(reply);
}

void MockBlueZ::addAdapter(const std::string& name) {
  call("/org/bluez", "org.bluez.Mock", "AddAdapter", g_variant_new("(ss)", name.c_str(), "test host"));
}

void MockBlueZ::addDevice(const std::string& adapter, const std::string& address, const std::string& alias) {
  call("/org/bluez", "org.bluez.Mock", "AddDevice",
       g_variant_new("(sss)", adapter.c_str(), address.c_str(), alias.c_str()));
}

void MockBlueZ::pair(const std::string& adapter, const std::string& address) {
  call("/org/bluez", "org.bluez.Mock", "PairDevice", g_variant_new("(ssi)", adapter.c_str(), address.c_str(), 0x240404));
}

void MockBlueZ::markConnected(const std::string& adapter, const std::string& address) {
  call("/org/bluez", "org.bluez.Mock", "ConnectDevice", g_variant_new("(ss)", adapter.c_str(), address.c_str()));
}

void MockBlueZ::setDeviceProperties(const std::string& adapter, const std::string& address, GVariant* properties) {
  const std::string path = devicePath(adapter, address);
  // "@a{sv}" embeds the given variant as it is, so the tuple takes its floating reference.
  call(path.c_str(), "org.freedesktop.DBus.Mock", "UpdateProperties",
       g_variant_new("(s@a{sv})", "org.bluez.Device1", properties));
}

}  // namespace orv::test
