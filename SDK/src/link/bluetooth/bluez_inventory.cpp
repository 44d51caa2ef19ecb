/*
 * Lists the Bluetooth devices BlueZ knows by asking its object manager for every managed object
 * over a private D-Bus connection. Each object with a Device1 interface becomes a record through
 * the property helpers, and records with an invalid address are dropped. The results are sorted by
 * object path. A missing BlueZ service yields an empty list, and any other D-Bus failure is thrown
 * as BluetoothException with the GError text.
 */
#include "link/bluetooth/bluez_inventory.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "link/bluetooth/bt_exception.hpp"

namespace orv {
namespace {

constexpr const char* kService = "org.bluez";
constexpr const char* kDeviceInterface = "org.bluez.Device1";

struct VariantUnref {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

// Throws the error's text and frees it.
[[noreturn]] void fail(GError* error) {
  // A null error or message still produces a text; the error is freed before the throw, so callers
  // must not free it again.
  std::string text = error && error->message ? error->message : "Unknown D-Bus failure";
  if (error) g_error_free(error);
  throw BluetoothException(std::move(text));
}

// A property of the given type, or nothing when absent or of another type.
Variant property(GVariant* properties, const char* key, const GVariantType* type) {
  // g_variant_lookup_value gives null both for a missing key and for a value of another type; the
  // returned reference is released by Variant.
  return Variant(g_variant_lookup_value(properties, key, type));
}

std::optional<std::string> text(GVariant* properties, const char* key) {
  if (Variant v = property(properties, key, G_VARIANT_TYPE_STRING)) return std::string(g_variant_get_string(v.get(), nullptr));
  return std::nullopt;
}

bool flag(GVariant* properties, const char* key) {
  Variant v = property(properties, key, G_VARIANT_TYPE_BOOLEAN);
  return v && g_variant_get_boolean(v.get());
}

std::optional<BluetoothDeviceRecord> recordOf(GVariant* properties) {
  BluetoothDeviceRecord record;
  // A missing Address becomes an empty string and then goes through the same parseAddress check,
  // so it is dropped.
  record.address = unwrapAddress(text(properties, "Address").value_or(""));
  if (!parseAddress(record.address)) return std::nullopt;
  std::string name = text(properties, "Name").value_or("");
  // An empty or missing Name falls back to Alias.
  if (name.empty()) name = text(properties, "Alias").value_or("");
  record.name = boundedName(name);
  record.connected = flag(properties, "Connected");
  record.authenticated = flag(properties, "Paired");
  // A device counts as remembered when it is paired, bonded or trusted.
  record.remembered = record.authenticated || flag(properties, "Bonded") || flag(properties, "Trusted");
  // Without a uint32 Class, classOfDevice keeps its default value.
  if (Variant v = property(properties, "Class", G_VARIANT_TYPE_UINT32))
    record.classOfDevice = classOfDeviceFields(g_variant_get_uint32(v.get()));
  return record;
}

// The devices of a GetManagedObjects reply, ordered by object path.
std::vector<BluetoothDeviceRecord> devicesOf(GVariant* reply) {
  std::vector<std::pair<std::string, BluetoothDeviceRecord>> found;
  // The reply is a one-element tuple; child 0 is the dictionary from object path to interfaces.
  Variant objects(g_variant_get_child_value(reply, 0));
  GVariantIter iter;
  g_variant_iter_init(&iter, objects.get());
  const gchar* path = nullptr;
  GVariant* interfaces = nullptr;
  // "&o" borrows the path from objects, which is why it is copied into a std::string at
  // emplace_back; "@a{sa{sv}}" returns a new reference that owned releases on each pass.
  while (g_variant_iter_next(&iter, "{&o@a{sa{sv}}}", &path, &interfaces)) {
    Variant owned(interfaces);
    Variant properties(g_variant_lookup_value(interfaces, kDeviceInterface, G_VARIANT_TYPE_VARDICT));
    // Objects without Device1, such as adapters, are skipped.
    if (!properties) continue;
    if (auto record = recordOf(properties.get())) found.emplace_back(path, std::move(*record));
  }
  // Paths are compared as strings, so "/org/bluez/hci0/dev_X" comes before
  // "/org/bluez/hci1/dev_A".
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<BluetoothDeviceRecord> devices;
  devices.reserve(found.size());
  for (auto& entry : found) devices.push_back(std::move(entry.second));
  return devices;
}

// A private connection, so nothing of it outlives the inquiry.
GDBusConnection* openBus(const std::string& configured) {
  GError* error = nullptr;
  // Both branches yield an allocated string, so the single g_free below serves either one.
  gchar* address = configured.empty() ? g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &error)
                                      : g_strdup(configured.c_str());
  if (!address) fail(error);
  const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                       G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  // The connection authenticates as a client and registers on the bus before returning, so it can
  // address org.bluez by name.
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(address, flags, nullptr, nullptr, &error);
  g_free(address);
  if (!bus) fail(error);
  return bus;
}

}  // namespace

std::vector<BluetoothDeviceRecord> BlueZInventory::inquire() {
  GDBusConnection* bus = openBus(busAddress_);
  GError* error = nullptr;
  // The call waits at most kCallWait, which is 5000 ms.
  GVariant* reply = g_dbus_connection_call_sync(bus, kService, "/", "org.freedesktop.DBus.ObjectManager",
                                                "GetManagedObjects", nullptr, G_VARIANT_TYPE("(a{oa{sa{sv}}})"),
                                                G_DBUS_CALL_FLAGS_NONE, static_cast<gint>(kCallWait.count()),
                                                nullptr, &error);
  // The connection is closed and released before the reply is examined, so every path out of this
  // method frees it.
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  if (!reply) {
    // No Bluetooth service on the bus: the system knows no device.
    if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
      g_error_free(error);
      return {};
    }
    // Any other error is thrown, and fail frees the error first.
    fail(error);
  }
  // The reply is released when owned goes out of scope, after devicesOf has copied everything it
  // needs.
  Variant owned(reply);
  return devicesOf(reply);
}

}  // namespace orv
