/*
 * Runs the multipoint and collection handlers over small maps and checks the lines written, the
 * number of lines read and, for a bad map, the error with its statement and location. The rows of
 * one table go through a single parameterized test, all with the same shift. A separate test looks
 * at the object counts, which stay in the shared conversion state after a run and so have to be
 * cleared around it.
 */
#include "objects/multipoint_collection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/handler_run.h"

namespace geoshift {
namespace {

// Repeats the value that the handler's source keeps in its unnamed namespace, out of reach from
// here; the two must be changed together.
constexpr LocationCode kNotAPart = MakeLocation(0xE9, 1);

struct PartsCase {
  const char* name;
  void (*handler)(ConversionState&);
  std::vector<std::string> lines;
  std::vector<std::string> written;  // when nothing is raised
  // Counts the keyword line too, and shows where a handler stops: MultipointShifted gives four
  // lines and expects 3, because the Symbol line is left unread. A read that fails at the map's
  // end adds nothing, so three lines with a count of 3 points also give 3.
  uint64_t linesRead;
  uint16_t error = 0;  // else the error, its statement and (for error 13) its location
  uint16_t statement = 0;
  LocationCode location = 0;
};

// GoogleTest finds this through the type's namespace and prints the name of a failing row instead
// of its bytes.
void PrintTo(const PartsCase& c, std::ostream* os) { *os << c.name; }

// Adds 100 to x and 200 to y, so the point 1 2 is expected as 101 202.
const Transformation kShift{0, 0, 100, 200};

// Copied lines keep their indentation and letter case, but a Line part loses its indentation
// because its handler writes the keyword anew. In CollectionEndingBeforeItsParts the Pen line is
// still copied while the second part is sought, and the next read fails at 384. In
// CollectionWithFewerPartsThanItsCount the Center line is passed in the same way, then Point, an
// object's word but no part, raises error 13 at 388.
const PartsCase kCases[] = {
    {"MultipointShifted",
     convertMultipoint,
     {"Multipoint 2", "1 2", "  3   4", "    Symbol (35,0,12)"},
     {"Multipoint 2", " 101.0000000 202.0000000", " 103.0000000 204.0000000"},
     3},
    {"MultipointOfNoPointReadsNoLine",
     convertMultipoint,
     {"multipoint 0", "1 2"},
     {"multipoint 0"},
     1},
    {"MultipointCountThatIsNoNumber",
     convertMultipoint,
     {"Multipoint x"},
     {},
     1,
     kTypeMismatch,
     361,
     kNotANumber},
    {"MultipointPointThatIsNoNumber",
     convertMultipoint,
     {"Multipoint 1", "1 abc"},
     {},
     2,
     kTypeMismatch,
     367,
     kNotANumber},
    {"MultipointEndingBeforeItsPoints",
     convertMultipoint,
     {"Multipoint 3", "1 2", "3 4"},
     {},
     3,
     kReadPastEnd,
     364},
    // Each part as its kind, indented by blanks or a tab, in any letter case; the style and
    // Center lines between them; the last part's style line is the data loop's.
    {"CollectionOfEveryPartKind",
     convertCollection,
     {"Collection 3", "  Region 1", "    2", "  1 2", "  3 4", "    Pen (1,2,0)",
      "    Brush (2,16777215,16777215)", "    Center 2 3", "\tPLINE 2", "  1 2", "  3 4",
      "    Pen (1,2,0)", "  Multipoint 1", "  5 6", "    Symbol (35,0,12)"},
     {"Collection 3", "  Region 1", "    2", " 101.0000000 202.0000000", " 103.0000000 204.0000000",
      "    Pen (1,2,0)", "    Brush (2,16777215,16777215)", "    Center  102.0000000 203.0000000",
      "\tPLINE 2", " 101.0000000 202.0000000", " 103.0000000 204.0000000", "    Pen (1,2,0)",
      "  Multipoint 1", " 105.0000000 206.0000000"},
     14},
    {"CollectionInAnotherOrder",
     convertCollection,
     {"COLLECTION 2", "  MULTIPOINT 1", "  5 6", "    Symbol (35,0,12)", "  Pline Multiple 1",
      "    2", "  1 2", "  3 4"},
     {"COLLECTION 2", "  MULTIPOINT 1", " 105.0000000 206.0000000", "    Symbol (35,0,12)",
      "  Pline Multiple 1", "    2", " 101.0000000 202.0000000", " 103.0000000 204.0000000"},
     8},
    // GDAL's own test data writes a polyline part of two points as a Line.
    {"CollectionAsGdalsTestDataHasIt",
     convertCollection,
     {"COLLECTION 3", "  Region 1", "    4", "    0 1", "    1 1", "    1 0", "    0 1",
      "  Line 0 1 2 3", "  MultiPoint 2", "    0 1", "    2 3"},
     {"COLLECTION 3", "  Region 1", "    4", " 100.0000000 201.0000000", " 101.0000000 201.0000000",
      " 101.0000000 200.0000000", " 100.0000000 201.0000000",
      "Line  100.0000000 201.0000000 102.0000000 203.0000000", "  MultiPoint 2",
      " 100.0000000 201.0000000", " 102.0000000 203.0000000"},
     11},
    {"CollectionWithAPlineCountBelow",
     convertCollection,
     {"Collection 1", "  Pline", "    1", "  1 2"},
     {"Collection 1", "  Pline", "    1", " 101.0000000 202.0000000"},
     4},
    // The part beyond the count is the data loop's, an object of its own.
    {"CollectionWithMorePartsThanItsCount",
     convertCollection,
     {"Collection 1", "  Region 1", "    1", "  1 2", "  Pline 1", "  1 2"},
     {"Collection 1", "  Region 1", "    1", " 101.0000000 202.0000000"},
     4},
    {"CollectionOfNoPart", convertCollection, {"Collection 0", "  Region 1"}, {"Collection 0"}, 1},
    {"CollectionWithFewerPartsThanItsCount",
     convertCollection,
     {"Collection 2", "  Region 1", "    1", "  1 2", "    Center 1 2", "Point 1 2"},
     {},
     6,
     kTypeMismatch,
     388,
     kNotAPart},
    {"CollectionInACollection",
     convertCollection,
     {"Collection 1", "Collection 1"},
     {},
     2,
     kTypeMismatch,
     388,
     kNotAPart},
    {"CollectionEndingBeforeItsParts",
     convertCollection,
     {"Collection 2", "  Pline 1", "  1 2", "    Pen (1,2,0)"},
     {},
     4,
     kReadPastEnd,
     384},
    {"CollectionCountThatIsNoNumber",
     convertCollection,
     {"Collection two"},
     {},
     1,
     kTypeMismatch,
     381,
     kNotANumber},
};

// The fixture is shared with the plain test below, so the parameter comes in through a second base
// class.
class Parts : public HandlerTest, public ::testing::WithParamInterface<PartsCase> {};

TEST_P(Parts, AreMovedEachAsItsKind) {
  const PartsCase& c = GetParam();
  ExpectRun(Run(c.handler, c.lines, kShift),
            {WrittenLines(c.written), c.linesRead, c.error, c.statement, c.location});
}

INSTANTIATE_TEST_SUITE_P(Cases, Parts, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PartsCase>& param) {
                           return std::string(param.param.name);
                         });

// A collection's parts are counted as objects of their kinds.
TEST_F(HandlerTest, ACollectionsPartsAreCountedByTheirKinds) {
  // Converting a part only adds to these counts, so they must start at zero for the exact values
  // below to hold.
  TheConversionState().objectCounts = {};
  // The counts of 0 leave no point lines to supply, and Line carries its numbers itself, so five
  // lines are enough for one part of each counted kind.
  Run(convertCollection, {"Collection 4", "Region 0", "Pline 0", "Line 1 2 3 4", "Multipoint 0"});
  // A reference to the live state, not a copy: the checks have to come before the reset at the
  // end.
  const ObjectCounts& counts = TheConversionState().objectCounts;
  EXPECT_EQ(counts[kRegionCount], 1u);
  EXPECT_EQ(counts[kPlineCount], 1u);
  EXPECT_EQ(counts[kLineCount], 1u);
  EXPECT_EQ(counts[kMultipointCount], 1u);
  // Keeps these four counts from reaching a later test in the same process. The checks above are
  // EXPECT, not ASSERT, so this runs even when one of them fails.
  TheConversionState().objectCounts = {};
}

}  // namespace
}  // namespace geoshift
