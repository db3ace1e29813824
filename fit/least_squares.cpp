#include "fit/least_squares.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "conversion/transform.h"

namespace geoshift {

namespace {

// Positions closer together than this share of their size are the same to a double: the
// spread left by rounding the centroid of identical points is far below it, and a survey's
// points are never that close. See docs/behaviour.md, "A fit needs points that determine it".
constexpr long double kRoundingShare = 0x1p-44L;  // about 5.7e-14, 256 units of the last place
// The evenly spaced angles of the search, over the half turn, and as many again in each of
// the two ways that crowd them where a scale's squares change fast.
constexpr int kEvenSamples = 720;
constexpr int kCrowdedSamples = 360;
// More than halving an interval of a half turn to the last bit of 80 bits needs.
constexpr int kMostHalvings = 200;
// The units of the last place by which the slope's few roundings may take it from the
// true one.
constexpr long double kSlopeRoundingUnits = 16;

constexpr long double kPi = std::numbers::pi_v<long double>;

// The control points less their centroids, in working precision: u, v the old positions,
// p, q the targets.
struct CentredPoints {
  long double centreX = 0, centreY = 0, targetCentreX = 0, targetCentreY = 0;
  std::vector<long double> u, v, p, q;
};

CentredPoints Centred(std::span<const ControlPoint> points) {
  CentredPoints c;
  for (const ControlPoint& point : points) {
    c.centreX += point.x;
    c.centreY += point.y;
    c.targetCentreX += point.targetX;
    c.targetCentreY += point.targetY;
  }
  const auto n = static_cast<long double>(points.size());
  // The reference points are doubles, the answers typed: the points are centred on those.
  c.centreX = static_cast<double>(c.centreX / n);
  c.centreY = static_cast<double>(c.centreY / n);
  c.targetCentreX = static_cast<double>(c.targetCentreX / n);
  c.targetCentreY = static_cast<double>(c.targetCentreY / n);
  for (const ControlPoint& point : points) {
    c.u.push_back(point.x - c.centreX);
    c.v.push_back(point.y - c.centreY);
    c.p.push_back(point.targetX - c.targetCentreX);
    c.q.push_back(point.targetY - c.targetCentreY);
  }
  return c;
}

// The spread of points about their centroid: along the direction they spread most in and
// across it (root mean squares), and that direction's angle.
struct Spread {
  long double along = 0, across = 0, direction = 0;
};

Spread SpreadOf(const std::vector<long double>& u, const std::vector<long double>& v) {
  long double uu = 0, vv = 0, uv = 0;
  for (size_t i = 0; i < u.size(); ++i) {
    uu += u[i] * u[i];
    vv += v[i] * v[i];
    uv += u[i] * v[i];
  }
  Spread spread;
  spread.direction = atan2l(2 * uv, uu - vv) / 2;
  const long double c = cosl(spread.direction), s = sinl(spread.direction);
  // Each point's distance along and across, squared one by one: no difference of large sums
  // hides the spread across a nearly straight line.
  for (size_t i = 0; i < u.size(); ++i) {
    const long double along = u[i] * c + v[i] * s, across = v[i] * c - u[i] * s;
    spread.along += along * along;
    spread.across += across * across;
  }
  const auto n = static_cast<long double>(u.size());
  spread.along = sqrtl(spread.along / n);
  spread.across = sqrtl(spread.across / n);
  return spread;
}

long double LargestMagnitude(std::span<const ControlPoint> points, bool targets) {
  long double largest = 0;
  for (const ControlPoint& point : points) {
    largest = std::max({largest, fabsl(targets ? point.targetX : point.x),
                        fabsl(targets ? point.targetY : point.y)});
  }
  return largest;
}

// Whether points spread no farther than rounding reaches: the same place.
bool SamePlace(const Spread& spread, long double magnitude) {
  return spread.along <= kRoundingShare * magnitude;
}

// The sums the full form's squares are made of.
struct Sums {
  long double uu = 0, vv = 0, uv = 0, pu = 0, pv = 0, qu = 0, qv = 0;
};

Sums SumsOf(const CentredPoints& c) {
  Sums s;
  for (size_t i = 0; i < c.u.size(); ++i) {
    s.uu += c.u[i] * c.u[i];
    s.vv += c.v[i] * c.v[i];
    s.uv += c.u[i] * c.v[i];
    s.pu += c.p[i] * c.u[i];
    s.pv += c.p[i] * c.v[i];
    s.qu += c.q[i] * c.u[i];
    s.qv += c.q[i] * c.v[i];
  }
  return s;
}

// For a fixed angle t the turned old positions are r = u cos t - v sin t and w = u sin t +
// v cos t, and each scale is its coordinate's one-number fit: scaleX = sum(p r) / sum(r^2),
// scaleY = sum(q w) / sum(w^2). What the two fits take off the squares of the targets is
// explained = sum(p r)^2 / sum(r^2) + sum(q w)^2 / sum(w^2): the best angle makes it largest.
struct AtAngle {
  long double xNumerator, xDenominator, yNumerator, yDenominator;
  long double explained, slope;  // and its derivative by the angle
  long double slopeRounding;     // how far rounding may have taken the slope from the true one
};

AtAngle Evaluate(const Sums& s, long double t) {
  const long double c = cosl(t), n = sinl(t);
  AtAngle a;
  a.xNumerator = c * s.pu - n * s.pv;
  a.xDenominator = c * c * s.uu - 2 * c * n * s.uv + n * n * s.vv;
  a.yNumerator = n * s.qu + c * s.qv;
  a.yDenominator = n * n * s.uu + 2 * c * n * s.uv + c * c * s.vv;
  const long double xNumeratorSlope = -n * s.pu - c * s.pv;
  const long double yNumeratorSlope = c * s.qu - n * s.qv;
  const long double xDenominatorSlope = 2 * (c * n * (s.vv - s.uu) - (c * c - n * n) * s.uv);
  const long double yDenominatorSlope = -xDenominatorSlope;
  const auto term = [](long double numerator, long double denominator) {
    return numerator * numerator / denominator;
  };
  const auto termSlope = [](long double numerator, long double numeratorSlope,
                            long double denominator, long double denominatorSlope) {
    return (2 * numerator * numeratorSlope * denominator -
            numerator * numerator * denominatorSlope) /
           (denominator * denominator);
  };
  // The two products of a term's slope, each good to a few units of its last place.
  const auto termSize = [](long double numerator, long double numeratorSlope,
                           long double denominator, long double denominatorSlope) {
    return (fabsl(2 * numerator * numeratorSlope * denominator) +
            fabsl(numerator * numerator * denominatorSlope)) /
           (denominator * denominator);
  };
  a.explained = term(a.xNumerator, a.xDenominator) + term(a.yNumerator, a.yDenominator);
  a.slope = termSlope(a.xNumerator, xNumeratorSlope, a.xDenominator, xDenominatorSlope) +
            termSlope(a.yNumerator, yNumeratorSlope, a.yDenominator, yDenominatorSlope);
  a.slopeRounding = kSlopeRoundingUnits * LDBL_EPSILON *
                    (termSize(a.xNumerator, xNumeratorSlope, a.xDenominator, xDenominatorSlope) +
                     termSize(a.yNumerator, yNumeratorSlope, a.yDenominator, yDenominatorSlope));
  return a;
}

long double OnTheHalfTurn(long double t) {
  t = fmodl(t, kPi);
  return t < 0 ? t + kPi : t;
}

// The angles the search looks at: evenly over the half turn, and crowded where a scale's
// denominator is smallest against its numerator's reach, which is where the turned x of
// the old positions points across their spread (and, a quarter turn on, the turned y):
// directions evenly spaced after the spread is made round, taken back.
std::vector<long double> SearchAngles(const Spread& spread) {
  std::vector<long double> angles;
  for (int k = 0; k < kEvenSamples; ++k) angles.push_back(kPi * k / kEvenSamples);
  const long double roundness = spread.across / spread.along;
  for (int k = 0; k < kCrowdedSamples; ++k) {
    const long double even = kPi * (k + 0.5L) / kCrowdedSamples;
    // In the spread's own axes the direction (cos, sin) shrunk across: crowded across.
    const long double crowded = atan2l(sinl(even), cosl(even) * roundness);
    // The turned x of (u, v) is the projection on (cos t, -sin t): direction -t.
    const long double t = -(spread.direction + crowded);
    angles.push_back(OnTheHalfTurn(t));
    angles.push_back(OnTheHalfTurn(t + kPi / 2));
  }
  std::sort(angles.begin(), angles.end());
  angles.erase(std::unique(angles.begin(), angles.end()), angles.end());
  return angles;
}

// The angle in [low, high] where the slope falls from above 0 to 0 or below, halved to the
// last bit.
long double HalvedToTheTop(const Sums& s, long double low, long double high) {
  for (int i = 0; i < kMostHalvings; ++i) {
    const long double middle = low + (high - low) / 2;
    if (middle <= low || middle >= high) break;
    if (Evaluate(s, middle).slope > 0) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return Evaluate(s, low).explained >= Evaluate(s, high).explained ? low : high;
}

// The full form's best angle: the largest of the tops of the explained squares that the
// search angles bracket. Near a top the squares change by less than their last bit over
// many units of the angle's, so a search angle that is not a top may tie with one: a top
// found by halving is taken over any search angle, which is taken only when no angle
// brackets a top (the squares the same at every angle).
long double BestAngle(const Sums& s, const Spread& spread) {
  const std::vector<long double> angles = SearchAngles(spread);
  std::vector<AtAngle> at;
  for (long double t : angles) at.push_back(Evaluate(s, t));
  std::optional<long double> best;
  long double bestExplained = 0;
  for (size_t k = 0; k < angles.size(); ++k) {
    const size_t next = (k + 1) % angles.size();
    // The last bracket runs over the end of the half turn: the squares repeat every half turn.
    const long double high = next == 0 ? angles[0] + kPi : angles[next];
    if (!(at[k].slope > 0 && at[next].slope <= 0)) continue;
    const long double top = HalvedToTheTop(s, angles[k], high);
    const long double explained = Evaluate(s, top).explained;
    if (!best || explained > bestExplained) {
      best = top;
      bestExplained = explained;
    }
  }
  // A top at no turn at all, which the halving finds only to the rounding of the slope
  // (a few units of the 80-bit last place away from 0, an angle of 1E-17 degrees): taken
  // when the slope there is 0 within its rounding and the squares are no less.
  // See docs/behaviour.md, "A fit needs points that determine it".
  const AtAngle still = Evaluate(s, 0);
  if (fabsl(still.slope) <= still.slopeRounding && (!best || still.explained >= bestExplained)) {
    return 0;
  }
  if (best) return *best;
  size_t largest = 0;
  for (size_t k = 1; k < angles.size(); ++k) {
    if (at[k].explained > at[largest].explained) largest = k;
  }
  return angles[largest];
}

// The degrees to type for an angle in radians, within (-180, 180].
double TypedDegrees(long double radians) {
  radians = fmodl(radians, 2 * kPi);
  if (radians > kPi) radians -= 2 * kPi;
  if (radians <= -kPi) radians += 2 * kPi;
  return static_cast<double>(DegreesOfRadians(radians));
}

}  // namespace

size_t LeastControlPoints(FitModel model) { return model == FitModel::kSimilarity ? 2 : 3; }

// See docs/behaviour.md, "A fit needs points that determine it".
LeastSquaresFit FitSevenNumbers(std::span<const ControlPoint> points, FitModel model) {
  LeastSquaresFit fit;
  if (points.size() < LeastControlPoints(model)) {
    fit.failure = FitFailure::kTooFewPoints;
    return fit;
  }
  const CentredPoints c = Centred(points);
  const Spread old = SpreadOf(c.u, c.v);
  if (SamePlace(old, LargestMagnitude(points, false))) {
    fit.failure = FitFailure::kOldPointsTheSame;
    return fit;
  }
  if (SamePlace(SpreadOf(c.p, c.q), LargestMagnitude(points, true))) {
    fit.failure = FitFailure::kNewPointsTheSame;
    return fit;
  }
  SevenNumbers& numbers = fit.numbers;
  numbers.oldX = static_cast<double>(c.centreX);
  numbers.oldY = static_cast<double>(c.centreY);
  numbers.newX = static_cast<double>(c.targetCentreX);
  numbers.newY = static_cast<double>(c.targetCentreY);
  long double angle = 0, scaleX = 0, scaleY = 0;
  if (model == FitModel::kSimilarity) {
    long double squares = 0, cosine = 0, sine = 0;  // both times the scale
    for (size_t i = 0; i < c.u.size(); ++i) {
      squares += c.u[i] * c.u[i] + c.v[i] * c.v[i];
      cosine += c.u[i] * c.p[i] + c.v[i] * c.q[i];
      sine += c.u[i] * c.q[i] - c.v[i] * c.p[i];
    }
    angle = atan2l(sine, cosine);
    scaleX = scaleY = hypotl(cosine, sine) / squares;
  } else {
    // The spread across the old positions' line is at rounding's reach of their size, or of
    // their spread along it: nothing can tell the scale across it.
    if (old.across <= kRoundingShare * std::max(LargestMagnitude(points, false), old.along)) {
      fit.failure = FitFailure::kOnOneLine;
      return fit;
    }
    const Sums sums = SumsOf(c);
    angle = BestAngle(sums, old);
    const AtAngle at = Evaluate(sums, angle);
    scaleX = at.xNumerator / at.xDenominator;
    scaleY = at.yNumerator / at.yDenominator;
    // Half a turn more turns both scales' signs.
    if (scaleX < 0 && scaleY < 0) {
      angle += kPi;
      scaleX = -scaleX;
      scaleY = -scaleY;
    }
  }
  numbers.angleDeg = TypedDegrees(angle);
  numbers.scaleX = static_cast<double>(scaleX);
  numbers.scaleY = static_cast<double>(scaleY);
  if (!(numbers.scaleX > 0 && numbers.scaleY > 0)) fit.failure = FitFailure::kNoPositiveScales;
  return fit;
}

}  // namespace geoshift
