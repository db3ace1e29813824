#ifndef GEOSHIFT_HOST_TERMINAL_RESTORE_H_
#define GEOSHIFT_HOST_TERMINAL_RESTORE_H_

#include <termios.h>

#include <string_view>

namespace geoshift {

// Puts the terminal back as the terminal host found it: its saved modes, the mouse
// reports off, the cursor shown, the alternate screen left. For the fault handler, which
// calls it before a fault takes its default course: it uses only write(2) and
// tcsetattr(3), so it is safe inside a signal handler. It does nothing when no terminal
// host is active, and nothing the second time.
void RestoreTerminalAfterFault() noexcept;

// For the terminal device (terminal_device.h), on the terminal host's behalf: what
// RestoreTerminalAfterFault puts back (the descriptor, the modes to restore, the bytes that
// leave the screen), and the end of its need.
void ArmTerminalRestore(int fd, const termios& saved, std::string_view leaveSequence);
void DisarmTerminalRestore() noexcept;

}  // namespace geoshift

#endif  // GEOSHIFT_HOST_TERMINAL_RESTORE_H_
