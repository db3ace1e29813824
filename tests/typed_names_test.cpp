// The file name the operator types is used as the name of the map, byte for byte: never
// given to a shell, so characters a shell would act on only name a file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/map_run.h"

namespace geoshift::testing {
namespace {

struct TypedName {
  const char* name;
  const char* wouldMake;  // the file a shell would have made of it
};

constexpr TypedName kNames[] = {
    {"a;touch made1", "made1"},   {"$(touch made2)", "made2"},      {"`touch made3`", "made3"},
    {"a|touch made4", "made4"},   {"a&&touch made5", "made5"},      {"a >made6", "made6"},
    {"'x';touch made7", "made7"}, {"a\" ;touch made8;\"", "made8"},
};

TEST(TypedNames, ShellCharactersOnlyNameTheFile) {
  for (const TypedName& typed : kNames) {
    SCOPED_TRACE(typed.name);
    MapFolder folder;
    const std::string name = typed.name;
    const std::string map = CrLf({"Version 300", "Data", "", "Point 1 2"});
    folder.Write(name + ".mif", map);
    EXPECT_EQ(folder.Run(IdentityAnswers(name)).exitStatus, kComplete);
    EXPECT_EQ(folder.Read(name + "_new.mif"),
              CrLf({"Version 300", "Data", "", "Point    1.0000000   2.0000000"}) + "\x1a");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / typed.wouldMake));
    EXPECT_EQ(folder.Read(name + ".mif"), map);
  }
}

}  // namespace
}  // namespace geoshift::testing
