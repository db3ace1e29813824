#include "files/name_resolution.h"

#include "core/error_numbers.h"
#include "text/text_ops.h"

namespace geoshift {

namespace {

// Names of the keyboard, the screen, printers and serial ports: not files. This tool opens
// no device, so they are refused as names.
// See docs/behaviour.md, "Device names are refused".
constexpr std::string_view kDeviceNames[] = {
    "KYBD:", "SCRN:", "LPT0:", "LPT1:", "LPT2:", "LPT3:",
    "COM0:", "COM1:", "COM2:", "COM3:", "COM4:",
};
// These may also carry device options in parentheses after the colon.
constexpr std::string_view kDevicesWithOptions[] = {
    "LPT1:", "LPT2:", "LPT3:", "COM0:", "COM1:", "COM2:", "COM3:", "COM4:",
};

bool IsDeviceName(std::string_view name) {
  for (std::string_view device : kDeviceNames) {
    if (IsKeywordInAnyCase(name, device)) return true;
  }
  if (name.size() > 5 && name[5] == '(') {
    for (std::string_view device : kDevicesWithOptions) {
      if (IsKeywordInAnyCase(name.substr(0, 5), device)) return true;
    }
  }
  return false;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The part before the first colon: a drive number becomes its letter, a part that begins
// with a digit and then a non-digit is no drive and stays, anything else must be one letter.
uint16_t ResolveDrive(std::string& name, bool& hasDrive) {
  const size_t colon = name.find(':');
  if (colon == std::string::npos) return 0;
  const std::string_view part = std::string_view(name).substr(0, colon);
  bool allDigits = !part.empty();
  for (char c : part) allDigits = allDigits && IsDigit(c);
  if (allDigits) {
    unsigned number = 0;
    for (char c : part) {
      number = number * 10 + static_cast<unsigned>(c - '0');
      if (number > 25) return kInvalidArgument;
    }
    name.replace(0, colon, 1, static_cast<char>('A' + number));
    hasDrive = true;
    return 0;
  }
  if (part.size() >= 2 && IsDigit(part[0]) && !IsDigit(part[1])) return 0;
  if (part.size() != 1 || !IsLetter(part[0])) return kInvalidArgument;
  hasDrive = true;
  return 0;
}

}  // namespace

ResolvedName ResolveFileName(std::string_view name) {
  ResolvedName result;
  if (name.empty() || IsDeviceName(name)) {
    result.error = kBadFileName;
    return result;
  }
  result.name = std::string(name);
  result.error = ResolveDrive(result.name, result.hasDrive);
  if (result.error != 0) return result;
  if (result.name.find_first_of("?*") != std::string::npos) result.error = kBadFileName;
  return result;
}

}  // namespace geoshift
