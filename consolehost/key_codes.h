#ifndef GEOSHIFT_CONSOLEHOST_KEY_CODES_H_
#define GEOSHIFT_CONSOLEHOST_KEY_CODES_H_

#include <cstdint>

namespace geoshift {

// The codes that keyboard events append to the KeyQueue. Characters are their own byte
// codes (each byte of a double-byte character separately); these are the control codes.
enum KeyCode : uint8_t {
  kKeyWindowClosed = 0,  // read a key: the window was destroyed or asked to quit
  kKeyCtrlC = 3,         // break
  kKeyDelete = 4,        // Delete, Ctrl+D
  kKeyEraseToEnd = 5,    // Ctrl+E
  kKeyBackspace = 8,     // Backspace, Ctrl+H
  kKeyTab = 9,
  kKeyHome = 11,       // Home, Ctrl+K
  kKeyClearLine = 12,  // Shift+Home, Clear, Ctrl+L
  kKeyEnter = 13,      // Enter, Ctrl+M, Execute
  kKeyInsert = 18,     // Insert, Ctrl+R
  kKeyPageUp = 19,
  kKeyPageDown = 20,
  kKeyEnd = 21,    // End, Ctrl+U
  kKeyCtrlX = 24,  // break through error 98
  kKeyEscape = 27,
  kKeyRight = 28,
  kKeyLeft = 29,
  kKeyUp = 30,
  kKeyDown = 31,
};

}  // namespace geoshift

#endif  // GEOSHIFT_CONSOLEHOST_KEY_CODES_H_
