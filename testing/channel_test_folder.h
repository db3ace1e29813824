#ifndef GEOSHIFT_TESTING_CHANNEL_TEST_FOLDER_H_
#define GEOSHIFT_TESTING_CHANNEL_TEST_FOLDER_H_

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/run_state.h"
#include "files/channels.h"

namespace geoshift {

// A test whose channels open files in a folder of its own: the run record starts afresh,
// and at the end every channel is closed and the folder removed.
class ChannelTestFolder : public testing::Test {
 protected:
  void SetUp() override {
    TheRunState() = RunState{};
    std::string pattern = testing::TempDir() + "geoshift_channels_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    CloseChannels();
    std::filesystem::remove_all(folder_);
    TheRunState() = RunState{};
  }
  std::string Path(std::string_view name) const { return (folder_ / name).string(); }

 private:
  std::filesystem::path folder_;
};

}  // namespace geoshift

#endif  // GEOSHIFT_TESTING_CHANNEL_TEST_FOLDER_H_
