/*
 * Builds map texts, seeded or from the sample, and checks that reading and drawing them in byte
 * ranges on several processes gives what one process gives. Each test passes a before and an after
 * map to one shared helper. The helper reads and draws both in this process first, then repeats
 * the work through RangedShapes for nine pairings of process count and range size. Shapes are
 * compared before pictures, so a reading fault shows apart from a drawing fault.
 */
#include "drawing/ranged_shapes.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/map_lines.h"
#include "drawing/move_picture.h"

namespace geoshift {
namespace {

// A map of every kind of object the picture reads, seeded: lists of many points spread far
// apart (so that lines fill and split path elements) and of a few close together, with line
// ends of each kind; with wrongCounts, some counts say more or fewer points than follow.
std::string GeneratedMap(unsigned seed, bool wrongCounts) {
  std::mt19937 random(seed);
  const auto below = [&random](unsigned n) { return static_cast<unsigned>(random() % n); };
  const char* ends[] = {"\r\n", "\n", "\r"};
  const char* end = ends[below(3)];
  std::ostringstream map;
  map << "Version 300" << end << "CoordSys Earth Projection 1, 0" << end << "Columns 1" << end
      << "  Name Char(40)" << end << "Data" << end << end;
  const auto point = [&] {
    // Half the points fall within 0.001 of (135, 35), the rest up to 50 away: the quotient below
    // is at least 0 and under 1, so x stays under 185 and y under 85.
    const double spread = below(2) == 0 ? 0.001 : 50.0;
    std::ostringstream xy;
    xy.precision(9);
    xy << 135 + spread * below(100000) / 100000.0 << ' ' << 35 + spread * below(100000) / 100000.0;
    return xy.str();
  };
  const auto count = [&](unsigned n) {
    // A wrong count lies between n - 2 and n + 2 and may by chance be n itself. The arithmetic is
    // unsigned, so n = 1 with a draw of 0 wraps and writes 4294967295. Without wrongCounts nothing
    // is drawn here, so one seed gives different maps for the two settings.
    return wrongCounts && below(6) == 0 ? n + below(5) - 2 : n;
  };
  const auto list = [&](unsigned n) {
    // About one point line in 40 takes a line end drawn afresh, so a single map can mix all three
    // kinds.
    for (unsigned i = 0; i < n; ++i) map << point() << (below(40) == 0 ? ends[below(3)] : end);
  };
  const unsigned objects = 15 + below(30);
  for (unsigned o = 0; o < objects; ++o) {
    // One object in 16 gets 4200 to 4499 points, long enough to span several ranges; the others
    // get 1 to 30.
    const unsigned points = below(16) == 0 ? 4200 + below(300) : 1 + below(30);
    switch (below(13)) {
      case 0: {
        const unsigned polygons = 1 + below(3);
        map << "Region " << count(polygons) << end;
        for (unsigned p = 0; p < polygons; ++p) {
          map << "  " << count(points) << end;
          list(points);
        }
        map << "    Brush (2,16777215,16777215)" << end << "    Center " << point() << end;
        break;
      }
      case 1:
        map << "Pline " << count(points) << end;
        list(points);
        map << "    Pen (1,2,0)" << end;
        break;
      case 2:
        map << "Pline Multiple " << count(2) << end << "  " << count(points) << end;
        list(points);
        map << "  " << count(3) << end;
        list(3);
        break;
      case 3:
        map << "Line " << point() << ' ' << point() << end;
        break;
      case 4:
        map << "Point " << point() << end << "    Symbol (35,0,12)" << end;
        break;
      case 5:
        map << "Arc " << point() << ' ' << point() << end << below(360) << ' ' << below(360) << end;
        break;
      case 6:
        map << "Ellipse " << point() << ' ' << point() << end;
        break;
      case 7:
        map << "Text" << end << "    \"a text\"" << end << "    " << point() << ' ' << point()
            << end;
        break;
      case 8:
        map << "Rect " << point() << ' ' << point() << end;
        break;
      case 9:
        map << "Roundrect " << point() << ' ' << point() << end << "0.1" << end;
        break;
      case 10:
        map << "Multipoint " << count(5) << end;
        list(5);
        break;
      case 11:
        map << "Collection 2" << end << "  Pline " << count(4) << end;
        list(4);
        map << "  Multipoint 2" << end;
        list(2);
        break;
      // Reached by a draw of 12 alone.
      default:
        map << "    Label Line Simple " << point() << end;
        break;
    }
  }
  return map.str();
}

class RangedShapesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so the string must be writable and holds the folder's
    // real name only after the call.
    std::string pattern = ::testing::TempDir() + "geoshift_ranged_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Write(const char* name, const std::string& bytes) const {
    const std::string path = (folder_ / name).string();
    // Binary mode keeps the mixed line ends as generated. The temporary stream closes at the end
    // of this statement, so the file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // The picture of before and after read by processes in ranges, against the one read and
  // drawn in this process alone, for each plan of processes and range sizes.
  static void ExpectTheSamePicture(const std::string& before, const std::string& after,
                                   bool moveAllObjects) {
    // A failed ASSERT leaves only this helper, so a caller's loop still goes on to its next seed.
    MapShapeReader one(moveAllObjects), two(moveAllObjects);
    ASSERT_EQ(ReadMapLines(before, one), 0);
    ASSERT_EQ(ReadMapLines(after, two), 0);
    MovePicture picture;
    picture.title = "map";
    picture.units = MapUnitsOf(two.Shapes().coordSys);
    picture.before = &one.Shapes();
    picture.after = &two.Shapes();
    picture.unmoved = two.Shapes().unmovedLines;
    const std::string expected = MovePictureSvg(picture);
    // The after map's size sets the range sizes for both maps.
    const uint64_t size = std::filesystem::file_size(after);
    for (const unsigned processes : {1u, 2u, 8u}) {
      // Tiny ranges, many of which begin within an object, for a small map.
      const uint64_t tiny = std::max<uint64_t>(11, size / 40);
      // For 1000 bytes these give two ranges a process, then 5 ranges of 201 bytes, then 40 of 25.
      // The + 1 keeps the second size from being 0, which would select the first plan again.
      for (const uint64_t rangeBytes : {uint64_t{0}, size / 5 + 1, tiny}) {
        SCOPED_TRACE(testing::Message() << processes << " processes, ranges of " << rangeBytes);
        RangedShapes ranged;
        // The final 0 is fromBytes, which every map's size reaches, so small maps are read in
        // ranges too; with one process they are still read line after line.
        ASSERT_EQ(ranged.Read({before, after}, moveAllObjects, {processes, rangeBytes, 0}), 0);
        for (size_t f = 0; f < 2; ++f) {
          const MapShapes gathered = ranged.Gathered(f);
          const MapShapes& alone = f == 0 ? one.Shapes() : two.Shapes();
          ASSERT_EQ(gathered.shapes.size(), alone.shapes.size());
          EXPECT_EQ(gathered.coordSys, alone.coordSys);
          EXPECT_EQ(gathered.unmovedLines.counts, alone.unmovedLines.counts);
          // Coordinates must match bit for bit, not within a tolerance.
          EXPECT_EQ(std::memcmp(gathered.points.data(), alone.points.data(),
                                alone.points.size() * sizeof(MapPoint)),
                    0);
        }
        MovePicture inRanges = picture;
        // PictureSvg sets both pointers to its own maps; clearing them keeps the shapes read alone
        // out of this picture.
        inRanges.before = inRanges.after = nullptr;
        const std::string got = ranged.PictureSvg(inRanges);
        // EXPECT_EQ would print both whole SVG texts on a mismatch.
        EXPECT_TRUE(got == expected);
      }
    }
  }

  std::filesystem::path folder_;
};

TEST_F(RangedShapesTest, DrawsTheSamePictureOfGeneratedMapsOnAnyNumberOfProcesses) {
  for (unsigned seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE(seed);
    const std::string before = Write("before.mif", GeneratedMap(seed, false));
    const std::string after = Write("after.mif", GeneratedMap(seed + 100, false));
    ExpectTheSamePicture(before, after, seed % 2 == 0);
  }
}

TEST_F(RangedShapesTest, DrawsTheSamePictureOfMapsWithWrongCountsOrCutShort) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(seed);
    const std::string wrong = GeneratedMap(seed, true);
    const std::string before = Write("before.mif", wrong);
    const std::string cut = GeneratedMap(seed + 100, seed % 2 == 0);
    // Keeps 4/8, 5/8, 6/8 and 7/8 of the text for seeds 1 to 4, so the end can fall inside a line
    // or a point list. Seeds 2 and 4 have wrong counts as well.
    const std::string after = Write("after.mif", cut.substr(0, cut.size() * (seed + 3) / 8));
    ExpectTheSamePicture(before, after, seed >= 3);
  }
}

TEST_F(RangedShapesTest, DrawsTheSamePictureOfTheSample) {
  const std::string sample = GEOSHIFT_SOURCE_DIR "/examples/town.mif";
  ExpectTheSamePicture(sample, sample, false);
  ExpectTheSamePicture(sample, sample, true);
}

}  // namespace
}  // namespace geoshift
