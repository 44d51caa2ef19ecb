// The hidapi C functions over the simulated USB vests (usb_vests.hpp). Compiled
// against the system's hidapi header, so a program built for hidapi runs
// unchanged on top of it.
#include <hidapi.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "usb/usb_vests.hpp"

using orv::sim::Board;
using orv::sim::UsbVests;

// The handle holds the board by shared_ptr and the generation it was opened at, so after an unplug
// its writes and reads keep failing even once the vest is plugged back in.
struct hid_device_ {
  std::shared_ptr<Board> board;
  std::uint64_t generation = 0;
  std::string path;
  std::atomic<bool> nonblocking{false};
  // Only static texts are stored, so nothing has to be freed.
  std::atomic<const wchar_t*> error{nullptr};  // points at one of the static texts below
  // Owned by the handle and freed in hid_close.
  hid_device_info* info = nullptr;             // built on demand by hid_get_device_info
};

namespace {

constexpr const wchar_t* kDisconnected = L"Device disconnected (simulated vest unplugged)";
constexpr const wchar_t* kNotFound = L"No simulated HID device at this path";
constexpr const wchar_t* kUnsupported = L"Not supported by the simulated vest";
constexpr const wchar_t* kManufacturer = L"Orvantis";
constexpr const wchar_t* kProduct = L"Orvantis Vest (simulated)";

// The error for calls made without a device (enumerate, open), returned by hid_error(nullptr).
std::atomic<const wchar_t*> gError{nullptr};

// calloc zero-fills, which supplies the terminator, and the memory is released with free in
// freeInfo; returns null when allocation fails.
wchar_t* wideCopy(const std::wstring& text) {
  auto* out = static_cast<wchar_t*>(std::calloc(text.size() + 1, sizeof(wchar_t)));
  if (out) std::wmemcpy(out, text.c_str(), text.size());
  return out;
}

// calloc leaves next and every field not set here null. The serial is written in decimal: 1001
// becomes L"1001".
hid_device_info* makeInfo(const UsbVests::Entry& e) {
  auto* info = static_cast<hid_device_info*>(std::calloc(1, sizeof(hid_device_info)));
  if (!info) return nullptr;
  info->path = strdup(e.path.c_str());
  info->vendor_id = e.vendorId;
  info->product_id = e.productId;
  info->serial_number = wideCopy(std::to_wstring(e.board->serialNumber()));
  info->release_number = 0x0100;
  info->manufacturer_string = wideCopy(kManufacturer);
  info->product_string = wideCopy(kProduct);
  info->usage_page = 0xFF00;
  info->usage = 1;
  info->interface_number = 0;
  info->bus_type = HID_API_BUS_USB;
  return info;
}

void freeInfo(hid_device_info* info) {
  std::free(info->path);
  std::free(info->serial_number);
  std::free(info->manufacturer_string);
  std::free(info->product_string);
  std::free(info);
}

// Copies at most maxlen - 1 characters plus a terminator: maxlen 4 turns "Orvantis" into "Orv".
int copyString(const std::wstring& text, wchar_t* out, size_t maxlen) {
  if (!out || maxlen == 0) return -1;
  const size_t n = std::min(text.size(), maxlen - 1);
  std::wmemcpy(out, text.c_str(), n);
  out[n] = L'\0';
  return 0;
}

// Records the text on the handle when there is one; the result is always -1.
int fail(hid_device* dev, const wchar_t* text) {
  if (dev) dev->error = text;
  return -1;
}

}  // namespace

extern "C" {

int HID_API_EXPORT HID_API_CALL hid_init(void) {
  orv::sim::configureFromEnvironmentOnce();
  UsbVests::instance().countInit();
  return 0;
}

int HID_API_EXPORT HID_API_CALL hid_exit(void) {
  UsbVests::instance().countExit();
  return 0;
}

// Only plugged boards are listed, and a zero vendor or product id matches any. The tail pointer
// keeps the order of entries(), and an entry whose allocation fails is skipped.
struct hid_device_info HID_API_EXPORT* HID_API_CALL hid_enumerate(unsigned short vendor_id, unsigned short product_id) {
  orv::sim::configureFromEnvironmentOnce();
  hid_device_info* first = nullptr;
  hid_device_info** tail = &first;
  for (const UsbVests::Entry& e : UsbVests::instance().entries()) {
    if (!e.board->plugged()) continue;
    if ((vendor_id && vendor_id != e.vendorId) || (product_id && product_id != e.productId)) continue;
    if (hid_device_info* info = makeInfo(e)) {
      *tail = info;
      tail = &info->next;
    }
  }
  gError = nullptr;
  return first;
}

void HID_API_EXPORT HID_API_CALL hid_free_enumeration(struct hid_device_info* devs) {
  while (devs) {
    hid_device_info* next = devs->next;
    freeInfo(devs);
    devs = next;
  }
}

// A null path is looked up as "". The generation is taken now, so the handle dies at the next
// unplug.
HID_API_EXPORT hid_device* HID_API_CALL hid_open_path(const char* path) {
  orv::sim::configureFromEnvironmentOnce();
  const UsbVests::Entry e = UsbVests::instance().find(path ? path : "");
  if (!e.board || e.openFails) {
    gError = kNotFound;
    return nullptr;
  }
  auto* dev = new hid_device_;
  dev->board = e.board;
  dev->generation = e.board->generation();
  dev->path = e.path;
  UsbVests::instance().countOpen(+1);
  gError = nullptr;
  return dev;
}

HID_API_EXPORT hid_device* HID_API_CALL hid_open(unsigned short vendor_id, unsigned short product_id,
                                                 const wchar_t* serial_number) {
  hid_device_info* list = hid_enumerate(vendor_id, product_id);
  hid_device* dev = nullptr;
  // A null serial takes the first listed vest; if opening one fails, the loop tries the next.
  for (hid_device_info* i = list; i && !dev; i = i->next)
    if (!serial_number || std::wcscmp(serial_number, i->serial_number) == 0) dev = hid_open_path(i->path);
  hid_free_enumeration(list);
  if (!dev) gError = kNotFound;
  return dev;
}

void HID_API_EXPORT HID_API_CALL hid_close(hid_device* dev) {
  if (!dev) return;
  if (dev->info) freeInfo(dev->info);
  delete dev;
  UsbVests::instance().countOpen(-1);
}

// The whole buffer is passed on, and success reports the full length.
int HID_API_EXPORT HID_API_CALL hid_write(hid_device* dev, const unsigned char* data, size_t length) {
  if (!dev || !data || length == 0) return fail(dev, kUnsupported);
  if (!dev->board->receive(data, length, dev->generation)) return fail(dev, kDisconnected);
  return static_cast<int>(length);
}

int HID_API_EXPORT HID_API_CALL hid_read_timeout(hid_device* dev, unsigned char* data, size_t length,
                                                 int milliseconds) {
  if (!dev || !data) return fail(dev, kUnsupported);
  orv::sim::Bytes frame;
  // A negative timeout waits until a frame comes or the board goes; a time-out returns 0.
  switch (dev->board->takeFrame(std::chrono::milliseconds(milliseconds), dev->generation, frame)) {
    case Board::Take::Timeout: return 0;
    case Board::Take::Gone: return fail(dev, kDisconnected);
    case Board::Take::Frame: break;
  }
  // A frame longer than the caller's buffer is cut short, and the rest is lost.
  const size_t n = std::min(length, frame.size());
  std::memcpy(data, frame.data(), n);
  return static_cast<int>(n);
}

int HID_API_EXPORT HID_API_CALL hid_read(hid_device* dev, unsigned char* data, size_t length) {
  // Blocks (-1) unless the handle is nonblocking, which polls (0).
  return hid_read_timeout(dev, data, length, dev && dev->nonblocking ? 0 : -1);
}

int HID_API_EXPORT HID_API_CALL hid_set_nonblocking(hid_device* dev, int nonblock) {
  if (!dev) return -1;
  dev->nonblocking = nonblock != 0;
  return 0;
}

int HID_API_EXPORT HID_API_CALL hid_send_feature_report(hid_device* dev, const unsigned char*, size_t) {
  return fail(dev, kUnsupported);
}

int HID_API_EXPORT HID_API_CALL hid_get_feature_report(hid_device* dev, unsigned char*, size_t) {
  return fail(dev, kUnsupported);
}

int HID_API_EXPORT HID_API_CALL hid_get_input_report(hid_device* dev, unsigned char*, size_t) {
  return fail(dev, kUnsupported);
}

// The string calls check only for a null handle, so they still answer after an unplug.
int HID_API_EXPORT_CALL hid_get_manufacturer_string(hid_device* dev, wchar_t* string, size_t maxlen) {
  return dev ? copyString(kManufacturer, string, maxlen) : -1;
}

int HID_API_EXPORT_CALL hid_get_product_string(hid_device* dev, wchar_t* string, size_t maxlen) {
  return dev ? copyString(kProduct, string, maxlen) : -1;
}

int HID_API_EXPORT_CALL hid_get_serial_number_string(hid_device* dev, wchar_t* string, size_t maxlen) {
  return dev ? copyString(std::to_wstring(dev->board->serialNumber()), string, maxlen) : -1;
}

struct hid_device_info HID_API_EXPORT* HID_API_CALL hid_get_device_info(hid_device* dev) {
  if (!dev) return nullptr;
  // Built on the first call and cached on the handle.
  if (!dev->info) dev->info = makeInfo(UsbVests::Entry{dev->path, dev->board});
  return dev->info;
}

int HID_API_EXPORT_CALL hid_get_indexed_string(hid_device* dev, int, wchar_t*, size_t) {
  return fail(dev, kUnsupported);
}

HID_API_EXPORT const wchar_t* HID_API_CALL hid_error(hid_device* dev) {
  return dev ? dev->error.load() : gError.load();
}

HID_API_EXPORT const struct hid_api_version* HID_API_CALL hid_version(void) {
  // The version reported is that of the hidapi header this file is compiled against.
  static const hid_api_version version{HID_API_VERSION_MAJOR, HID_API_VERSION_MINOR, HID_API_VERSION_PATCH};
  return &version;
}

HID_API_EXPORT const char* HID_API_CALL hid_version_str(void) { return HID_API_VERSION_STR; }

}  // extern "C"
