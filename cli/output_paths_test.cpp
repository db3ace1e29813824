#include "cli/output_paths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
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

struct SharedOutputCase {
  std::vector<std::string> bases;  // code page 932, each a map of the command line
  std::vector<size_t> refused;     // the maps that fail alone before they are run
  std::optional<std::pair<size_t, size_t>> shared;
};

// Two maps whose new maps in one folder would be one file: the same last part of the name,
// whatever folder each is in and however its extension is spelt (the base never holds the
// extension); names that differ, also in letter case alone or in a double-byte character
// whose second byte is a backslash, share nothing, and a refused map writes nothing.
TEST(FirstSharedOutput, FindsTheFirstTwoMapsOfOneNameInTheFolder) {
  const std::string hyo = "\x95\x5c";  // 表, its second byte '\'
  const std::string so = "\x83\x5c";   // ソ, its second byte '\'
  const std::vector<SharedOutputCase> cases = {
      {{"town"}, {}, std::nullopt},
      {{"a/TOWN", "b/TOWN"}, {}, std::pair<size_t, size_t>(0, 1)},
      {{"TOWN", "TOWN"}, {}, std::pair<size_t, size_t>(0, 1)},
      {{"town", "./town", "x"}, {}, std::pair<size_t, size_t>(0, 1)},
      {{"a\\town", "b/town"}, {}, std::pair<size_t, size_t>(0, 1)},
      {{"x", "a/town", "y", "b/x", "town"}, {}, std::pair<size_t, size_t>(0, 3)},
      {{"town", "TOWN", "Town"}, {}, std::nullopt},
      {{"a/town", "b/towns", "town2"}, {}, std::nullopt},
      {{hyo, so}, {}, std::nullopt},
      {{"a/" + hyo, "b/" + hyo}, {}, std::pair<size_t, size_t>(0, 1)},
      {{"d" + hyo + "town", "town"}, {}, std::nullopt},
      {{"a/town", "b/town"}, {0}, std::nullopt},
      {{"a/town", "b/town", "c/town"}, {0}, std::pair<size_t, size_t>(1, 2)},
  };
  for (const SharedOutputCase& c : cases) {
    std::string shown;
    std::vector<MapArgument> maps;
    for (const std::string& base : c.bases) {
      shown += " [" + base + "]";
      maps.push_back(MapOf(base));
    }
    for (const size_t refused : c.refused) maps[refused].refusal = "refused";
    SCOPED_TRACE(shown);
    EXPECT_EQ(FirstSharedOutput(maps), c.shared);
  }
}

}  // namespace
}  // namespace geoshift
