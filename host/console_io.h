#ifndef GEOSHIFT_HOST_CONSOLE_IO_H_
#define GEOSHIFT_HOST_CONSOLE_IO_H_

#include <string>
#include <string_view>

namespace geoshift {

// The system calls of a console host on its descriptors: the wait for keys, which a console
// signal cuts short (console_signals.h), and the writes of what the console shows, which a
// closing signal ends. A test hands the host pipes in place of the terminal or the streams.

// What a wait for a console's input found.
enum class ConsoleInput {
  kNothing,     // the time ran out, a console signal rang, or the read was cut short
  kBytes,       // bytes arrived
  kEnded,       // the input ended, hung up, or cannot be read
  kWaitCut,     // a signal cut the wait itself short
  kWaitFailed,  // the wait itself failed for another reason
};

// Waits up to timeoutMs (-1: without limit) until fd can be read or a console signal has
// rung, silences the signal's bell, and reads what fd holds into bytes (at most one read's
// worth; bytes is left empty unless kBytes).
ConsoleInput WaitForConsoleInput(int fd, int timeoutMs, std::string& bytes);

// Writes every byte to fd, waiting while fd cannot take more. False when they could not all
// be written: a write error, or a closing signal (CloseSignalled) while the writes held out,
// since nobody waits for the rest then and the run must still end.
bool WriteConsoleOutput(int fd, std::string_view bytes);

}  // namespace geoshift

#endif  // GEOSHIFT_HOST_CONSOLE_IO_H_
