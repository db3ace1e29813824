#include "cli/output_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace geoshift {
namespace {

MapArgument MapOf(const std::string& base) {
  MapArgument map;
  map.base = base;
  map.suffix = ".mif";
  return map;
}

struct OutputCase {
  std::string mapBase;  // code page 932
  std::string output;   // as given, in a locale that is not UTF-8 (code page 932 too)
  bool folder;
  std::string base;
  std::string suffix;
  std::string refusal;
};

// Where -o puts a map's new map: a file as named, its .mif in any case kept and the map's
// added when it has none; in a folder the map's own last part, a CP932 character whose second
// byte is a backslash taken whole.
TEST(OutputOf, NamesTheFileOrTheMapsNameInTheFolder) {
  const std::string hyo = "\x95\x5c";  // 表, its second byte '\'
  const std::vector<OutputCase> cases = {
      {"town", "out.mif", false, "out", ".mif", ""},
      {"town", "OUT.MIF", false, "OUT", ".MIF", ""},
      {"town", "out", false, "out", "", ""},
      {"town", "a/b/out.Mif", false, "a/b/out", ".Mif", ""},
      {"town", ".mif", false, "", ".mif", "an output name that names no file"},
      {"town", "sub/", false, "sub/", "", "an output name that names no file"},
      {"town", "sub", true, "sub/town", "", ""},
      {"town", "sub/", true, "sub/town", "", ""},
      {"maps/town", "sub", true, "sub/town", "", ""},
      {"maps\\town", "sub", true, "sub/town", "", ""},
      {"maps/" + hyo, "sub", true, "sub/" + hyo, "", ""},
      {"town", "d" + hyo, true, "d" + hyo + "/town", "", ""},
  };
  for (const OutputCase& c : cases) {
    SCOPED_TRACE("[" + c.mapBase + "] -o [" + c.output + "]");
    const ChosenOutput chosen = OutputOf(MapOf(c.mapBase), c.output, c.folder, false);
    EXPECT_EQ(chosen.refusal, c.refusal);
    if (!c.refusal.empty()) continue;
    EXPECT_EQ(chosen.base, c.base);
    EXPECT_EQ(chosen.suffix, c.suffix);
  }
}

TEST(OutputOf, RefusesANameCodePage932CannotSpell) {
  const ChosenOutput chosen = OutputOf(MapOf("town"), "\xf0\x9f\x98\x80.mif", false, true);
  EXPECT_EQ(chosen.refusal, "an output name code page 932 cannot spell");
}

}  // namespace
}  // namespace geoshift
