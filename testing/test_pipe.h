#ifndef GEOSHIFT_TESTING_TEST_PIPE_H_
#define GEOSHIFT_TESTING_TEST_PIPE_H_

// For tests only: a pipe to stand in for a console's input or output, its ends closed with
// it or on purpose earlier (the input's end, a reader gone).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace geoshift {

struct TestPipe {
  int read = -1;
  int write = -1;
  TestPipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) == 0) {
      read = fds[0];
      write = fds[1];
    }
  }
  ~TestPipe() {
    CloseRead();
    CloseWrite();
  }
  void CloseRead() {
    if (read >= 0) close(read);
    read = -1;
  }
  void CloseWrite() {
    if (write >= 0) close(write);
    write = -1;
  }
  void Put(std::string_view bytes) const {
    ASSERT_EQ(::write(write, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  int Waiting() const {
    int n = 0;
    ioctl(read, FIONREAD, &n);
    return n;
  }
  // Everything written so far (the writer must have been flushed).
  std::string Drain() const {
    std::string s(static_cast<size_t>(Waiting()), '\0');
    if (!s.empty()) {
      EXPECT_EQ(::read(read, s.data(), s.size()), static_cast<ssize_t>(s.size()));
    }
    return s;
  }
};

}  // namespace geoshift

#endif  // GEOSHIFT_TESTING_TEST_PIPE_H_
