#ifndef GEOSHIFT_CLI_WORKER_HOST_H_
#define GEOSHIFT_CLI_WORKER_HOST_H_

#include <atomic>
#include <cstdint>

#include "consolehost/stream_host.h"
#include "files/channels.h"

namespace geoshift {

// The console of one map's conversion on the command line: the stream host over the
// answers and a discarding output, which also tells how far the map has been read
// whenever the conversion looks at its console.
class WorkerHost : public StreamHost {
 public:
  WorkerHost(int in, int out, int err, bool utf8, std::atomic<uint64_t>* bytesRead)
      : StreamHost(in, out, err, utf8), bytesRead_(bytesRead) {}

  bool PollQuiet() override {
    if (bytesRead_ != nullptr) {
      bytesRead_->store(ChannelReadOffset(kMapChannel), std::memory_order_relaxed);
    }
    return StreamHost::PollQuiet();
  }

 private:
  static constexpr uint16_t kMapChannel = 1;
  std::atomic<uint64_t>* bytesRead_;
};

}  // namespace geoshift

#endif  // GEOSHIFT_CLI_WORKER_HOST_H_
