// How the real program ends, as a script sees it: the exit status, the report on
// standard output (code page 932 bytes in the C locale), and the error record.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace geoshift {
namespace {

const std::string kAnswers = "town\\n0\\n0\\n0\\n0\\n0\\n1\\n1\\n";
const std::string kPrompt =  // 任意のキーを押してください
    "\r\n\x94\x43\x88\xd3\x82\xcc\x83L\x81[\x82\xf0\x89\x9f\x82\xb5\x82\xc4\x82\xad\x82\xbe"
    "\x82\xb3\x82\xa2";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A folder of its own for each run: the working folder and the settings home.
class RunEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "geoshift-run-end-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(folder_ + "/" + name, std::ios::binary) << bytes;
  }
  // Runs the program with the typed input (printf format); returns its exit status.
  int Run(const std::string& typed) {
    std::string command = "cd '" + folder_ + "' && printf '" + typed + "' | env LC_ALL=C HOME='" +
                          folder_ + "' XDG_CONFIG_HOME='" + folder_ +
                          "/config' '" GEOSHIFT_BINARY "' >out 2>err";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Output() { return ReadFile(folder_ + "/out"); }
  std::string Record() { return ReadFile(folder_ + "/config/geoshift/error-record"); }
  std::string folder_;
};

TEST_F(RunEnd, MissingInputIsReportedAt57AndRecorded) {
  EXPECT_EQ(Run(kAnswers), 1);
  std::string header = "\r\nGEOSHIFT [57\x8ds]:\x83G\x83\x89\x81[[63]";
  std::string text =  // ファイルが見つかりません
      "\r\n\x83t\x83@\x83\x43\x83\x8b\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9"
      "\x82\xf1";
  EXPECT_NE(Output().find(header + text + kPrompt), std::string::npos);
  std::string record = Record();
  for (const char* line :
       {"LINE=57\n", "CODE=63\n", "FUNC=32\n", "INFO=8\n", "APIERR=2\n", "MODL=GEOSHIFT\n"}) {
    EXPECT_NE(record.find(line), std::string::npos) << line << " in\n" << record;
  }
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/town_new.mif"));
}

TEST_F(RunEnd, ExistingOutputIsReportedAt58AndLeftAlone) {
  Write("town.mif", "Version 300\r\n\r\nData\r\n");
  Write("town_new.mif", "keep me");
  EXPECT_EQ(Run(kAnswers + "\\n"), 1);  // one more line: the key of the key wait
  std::string out = Output();
  EXPECT_NE(out.find("\r\nGEOSHIFT [58\x8ds]:\x83G\x83\x89\x81[[64]"), std::string::npos);
  // The key ends the wait: a line end follows the prompt.
  EXPECT_NE(out.find(kPrompt + "\r\n"), std::string::npos);
  EXPECT_NE(Record().find("CODE=64\n"), std::string::npos);
  EXPECT_EQ(ReadFile(folder_ + "/town_new.mif"), "keep me");
}

TEST_F(RunEnd, CompleteConversionEndsWith0AndNoPrompt) {
  Write("town.mif", "Version 300\r\n\r\nData\r\n");
  EXPECT_EQ(Run(kAnswers), 0);
  EXPECT_EQ(Output().find(kPrompt), std::string::npos);
  std::string converted = ReadFile(folder_ + "/town_new.mif");
  ASSERT_FALSE(converted.empty());
  EXPECT_EQ(converted.back(), '\x1a');
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/config/geoshift/error-record"));
}

TEST_F(RunEnd, InputEndingDuringTheQuestionsIsAClosedWindow) {
  EXPECT_EQ(Run("town\\n0\\n"), 2);
  EXPECT_EQ(Output().find(kPrompt), std::string::npos);
}

}  // namespace
}  // namespace geoshift
