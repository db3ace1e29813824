#include "files/open_checks.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/error_numbers.h"
#include "testing/channel_test_folder.h"

namespace geoshift {
namespace {

class OpenChecksTest : public ChannelTestFolder {
 protected:
  void SetUp() override {
    ChannelTestFolder::SetUp();
    std::ofstream(Path("map.mif")) << "Version 300\r\n";
    std::filesystem::create_directory(Path("folder"));
    std::filesystem::create_symlink(Path("gone"), Path("dangling"));
  }
};

struct CheckCase {
  const char* name;  // in the test's folder
  ChannelMode mode;
  uint16_t error;      // what the check says
  uint16_t openError;  // what the open then raises (0: it opens)
};

// The error the open of the name raises, 0 when it opens (the channel closed again).
uint16_t ErrorOfTheOpen(const std::string& name, ChannelMode mode) {
  try {
    OpenChannel(name, mode, mode == ChannelMode::kInput ? 3 : 1, 3);
  } catch (const UnhandledRunError& e) {
    return e.error;
  }
  CloseChannels({3});
  if (mode == ChannelMode::kOutput) std::filesystem::remove(name);
  return 0;
}

// The check says only what the open would say, and only 63 or 64: every other failure is
// the open's to report, and a name the open takes gets 0.
TEST_F(OpenChecksTest, SaysOnlyWhatTheOpenWouldSay) {
  const CheckCase cases[] = {
      {"map.mif", ChannelMode::kInput, 0, 0},
      {"nomap.mif", ChannelMode::kInput, kFileNotFound, kFileNotFound},
      {"nofolder/map.mif", ChannelMode::kInput, kFileNotFound, kFileNotFound},
      {"map.mif/x.mif", ChannelMode::kInput, kFileNotFound, kFileNotFound},  // a file as folder
      {"dangling", ChannelMode::kInput, kFileNotFound, kFileNotFound},
      {"folder", ChannelMode::kInput, 0, kAccessRefused},  // the open refuses a folder itself
      {"map*.mif", ChannelMode::kInput, 0, kBadFileName},
      {"c:map.mif", ChannelMode::kInput, 0, kInvalidArgument},  // the folder before the colon
      {"map_new.mif", ChannelMode::kOutput, 0, 0},
      {"map.mif", ChannelMode::kOutput, kFileExists, kFileExists},
      {"folder", ChannelMode::kOutput, kFileExists, kFileExists},
      {"dangling", ChannelMode::kOutput, 0, kFileExists},  // left to the open
      {"nofolder/map_new.mif", ChannelMode::kOutput, 0, kFileNotFound},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorTheOpenWouldGive(Path(c.name), c.mode), c.error);
    EXPECT_EQ(ErrorOfTheOpen(Path(c.name), c.mode), c.openError);
  }
}

}  // namespace
}  // namespace geoshift
