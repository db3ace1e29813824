#ifndef GEOSHIFT_TESTING_PRINT_TEST_FILES_H_
#define GEOSHIFT_TESTING_PRINT_TEST_FILES_H_

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "core/run_state.h"
#include "files/channels.h"

namespace geoshift {

// Channel 1 open for input on a small file and channel 2 for output on a new one, in a
// folder of the test's own; everything closed and removed afterwards.
class ChannelFiles : public testing::Test {
 protected:
  void SetUp() override {
    TheRunState() = RunState{};
    std::string pattern = testing::TempDir() + "geoshift_print_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    std::ofstream(folder_ / "in.mif", std::ios::binary) << "line\r\n";
    OpenChannel((folder_ / "in.mif").string(), ChannelMode::kInput, 3, 1);
    OpenChannel(OutputPath(), ChannelMode::kOutput, 1, 2);
  }
  void TearDown() override {
    CloseChannels();
    std::filesystem::remove_all(folder_);
    TheRunState() = RunState{};
  }
  std::string OutputPath() const { return (folder_ / "out.mif").string(); }
  // The output file's bytes after closing it (its closing 0x1A included).
  std::string ClosedOutput() {
    CloseChannels({2});
    std::ifstream in(OutputPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace geoshift

#endif  // GEOSHIFT_TESTING_PRINT_TEST_FILES_H_
