/*
 * Measures each group's length and signed area from its image points and reports which groups
 * could not be measured properly. CalculateLines checks the input and runs hooks.prepare, then
 * MeasureGroups spreads the groups over threads. Each group goes through MeasureGroup, which
 * places the points against the fit region, converts them to physical coordinates and screens
 * them. It then measures them through the coordinate system, on the ellipsoid or in the plane. The
 * per-group outcomes are written back into the lines and flag lists, which CalculationWarning and
 * UnreliableError turn into messages.
 */
#include "measure/calculation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "coords/transform.h"
#include "geo/crs.h"
#include "measure/crs_measure.h"
#include "measure/tables.h"

namespace zelko {

// A method whose coefficient count is not positive is never set. Extra coefficients beyond the
// count are accepted.
bool TransformIsSet(int method, const std::vector<double>& cx, const std::vector<double>& cy) {
  const int count = CoefficientCount(method);
  return count > 0 && static_cast<int>(cx.size()) >= count && static_cast<int>(cy.size()) >= count;
}

std::size_t UsedPointCount(const TLine& line) {
  if (line.NumPoints <= 0) return 0;
  // For example, NumPoints 5 with only 3 stored Points gives 3, so later indexing of Points never
  // runs past its end.
  return std::min(static_cast<std::size_t>(line.NumPoints), line.Points.size());
}

std::vector<XY> PhysicalPoints(const TLine& line, int method, const std::vector<double>& cx,
                               const std::vector<double>& cy) {
  const std::size_t n = UsedPointCount(line);
  std::vector<XY> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const TMarker& p = line.Points[i];
    // Both axes are evaluated at the same image point, x through cx and y through cy.
    out[i] = {EvaluateTransform(method, cx, p.x, p.y), EvaluateTransform(method, cy, p.x, p.y)};
  }
  return out;
}

namespace {

// One group's outcome, written by a worker thread and copied into CalculateResult afterwards. The
// grid values start as NaN, which means "no grid value".
struct GroupMeasure {
  double length = 0;
  double area = 0;
  bool crossing = false;
  bool offEllipsoid = false;
  bool beyondVanishingLine = false;
  bool outsideMarkers = false;
  bool unreliable = false;
  bool outsideCrs = false;
  double lengthGrid = std::nan("");
  double areaGrid = std::nan("");
};

// Physical coordinates so large against the group's own extent that their differences keep
// fewer than about four of a double's digits (a huge coefficient swallows the others' terms).
constexpr double kLostPrecision = 1e12;

// True for any non-finite coordinate or extent. For example, x values 1e15 and 1e15+100 give
// extent 100 and magnitude 1e15 > 100×1e12, so the group is flagged. Identical finite points
// (extent 0) are never flagged.
bool LosesPrecision(const std::vector<XY>& p) {
  if (p.empty()) return false;
  double minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y, magnitude = 0;
  for (const XY& q : p) {
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) return true;
    minX = std::min(minX, q.x);
    maxX = std::max(maxX, q.x);
    minY = std::min(minY, q.y);
    maxY = std::max(maxY, q.y);
    magnitude = std::max({magnitude, std::fabs(q.x), std::fabs(q.y)});
  }
  const double extent = std::max(maxX - minX, maxY - minY);
  return !std::isfinite(extent) || (extent > 0 && magnitude > extent * kLostPrecision);
}

GroupMeasure MeasureGroup(const TLine& line, int method, const std::vector<double>& cx,
                          const std::vector<double>& cy, bool degree, const FitRegion* region,
                          const Crs* crs) {
  GroupMeasure m;
  // A group measured as 0 (points, beyond the vanishing line, off the system) is 0 on the grid
  // too; a geographic system has no grid at all.
  if (crs && !crs->Geographic()) m.lengthGrid = m.areaGrid = 0;
  // Every used point is checked without stopping early, so a point beyond the vanishing line is
  // still found after an outside one. outsideMarkers is reported even when the group is later left
  // unmeasured.
  if (region) {
    for (std::size_t i = 0, n = UsedPointCount(line); i < n; ++i) {
      const PointPlace place = PlaceOf(*region, cx, line.Points[i].x, line.Points[i].y);
      if (place != PointPlace::Inside) m.outsideMarkers = true;
      if (place == PointPlace::BeyondVanishingLine) m.beyondVanishingLine = true;
    }
  }
  // Never measured through infinity: such a group has no length or area.
  if (line.LineType == ltPoints || m.beyondVanishingLine) return m;
  const std::vector<XY> physical = PhysicalPoints(line, method, cx, cy);
  const bool closed = line.LineType == ltClosed;
  // Only in the degree unit. The group is left with length and area 0.
  if (degree && HasPointOffTheEllipsoid(physical)) {
    m.offEllipsoid = true;
    return m;
  }
  if (LosesPrecision(physical)) {
    m.unreliable = true;
    return m;
  }
  // Crossing is found before the system is tried, which is why a conversion failure below has to
  // clear it again.
  if (closed) m.crossing = HasCrossingEdges(physical, degree);
  if (crs) {
    const std::optional<CrsMeasure> ground = MeasureInCrs(*crs, physical, closed);
    if (!ground) {
      m.crossing = false;
      m.outsideCrs = true;
      return m;
    }
    m.length = ground->length;
    m.area = ground->area;
    m.lengthGrid = ground->lengthGrid.value_or(std::nan(""));
    m.areaGrid = ground->areaGrid.value_or(std::nan(""));
  } else if (degree && closed) {
    const LengthAndArea la = EllipsoidPolygon(physical);
    m.length = la.length;
    m.area = la.area;
  } else {
    m.length = LineLength(physical, closed, degree);
    m.area = closed ? PolygonArea(physical) : 0;
  }
  // Any non-finite result is zeroed and flagged. For a projected system, the grid values are reset
  // to 0 so they follow the rule set at the top for unmeasured groups.
  if (!std::isfinite(m.length) || !std::isfinite(m.area)) {
    m.length = m.area = 0;
    if (crs && !crs->Geographic()) m.lengthGrid = m.areaGrid = 0;
    m.crossing = false;
    m.unreliable = true;
  }
  return m;
}

// Below this many points a second thread costs more than it saves.
constexpr std::size_t kPointsPerThread = 20000;

std::vector<GroupMeasure> MeasureGroups(const std::vector<TLine>& lines, int method,
                                        const std::vector<double>& cx,
                                        const std::vector<double>& cy, bool degree,
                                        const FitRegion* region, const Crs* crs) {
  std::vector<GroupMeasure> out(lines.size());
  std::size_t points = 0;
  for (const TLine& line : lines) points += UsedPointCount(line);
  // hardware_concurrency may report 0, so at least one core is assumed.
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  // For example, 50,000 points give 1 + 2 = 3 threads, capped by the cores and by 8. Under 20,000
  // points the calling thread works alone.
  const std::size_t threads = std::min({cores, std::size_t{8}, 1 + points / kPointsPerThread});
  // Groups are handed out one by one, so a thread that drew small groups takes more.
  std::atomic<std::size_t> next{0};
  std::mutex failureLock;
  std::exception_ptr failure;
  const auto work = [&](bool helper) {
    try {
      // A system converts on one thread at a time: each helper has its own copy.
      std::optional<Crs> own;
      // The calling thread (helper false) uses the caller's system itself; only helpers make a
      // copy.
      if (crs && helper) own.emplace(*crs);
      const Crs* system = own ? &*own : crs;
      // fetch_add hands each index to exactly one thread, so the writes to out[g] never overlap.
      for (std::size_t g; (g = next.fetch_add(1)) < lines.size();)
        out[g] = MeasureGroup(lines[g], method, cx, cy, degree, region, system);
    } catch (...) {
      // Pushing the counter past the end stops the other threads after the group they are on.
      next = lines.size();
      const std::lock_guard lock(failureLock);
      // Only the first exception is kept; later ones are dropped.
      if (!failure) failure = std::current_exception();
    }
  };
  {
    // jthread joins on destruction, so failure and out are read only after every helper has
    // finished.
    std::vector<std::jthread> helpers;
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work, true);
    work(false);
  }
  // An error in any thread reaches the caller as it would without threads.
  if (failure) std::rethrow_exception(failure);
  return out;
}

// Labels of at most 20 groups, followed by a count of the rest. For example, 25 groups give 20
// labels plus 5.
std::string LabelList(const std::vector<TLine>& lines, const std::vector<std::size_t>& groups) {
  // A long list is cut short: the first labels tell the user where to look.
  constexpr std::size_t kShown = 20;
  std::string text;
  for (std::size_t i = 0; i < groups.size() && i < kShown; ++i) {
    if (i) text += ", ";
    text += GroupLabel(lines, static_cast<int>(groups[i]));
  }
  if (groups.size() > kShown) text += " ほか" + std::to_string(groups.size() - kShown) + "件";
  return text;
}

}  // namespace

// The checks run in a fixed order: no groups, unfinished input, missing transform. Each refusal
// returns before any line is touched or any hook runs.
CalculateResult CalculateLines(std::vector<TLine>& lines, int method, const std::vector<double>& cx,
                               const std::vector<double>& cy, int unit, bool isLineInput,
                               const CalculateHooks& hooks, const FitRegion* region,
                               const Crs* crs) {
  const auto refuse = [](CalculateStatus status, const char* message) {
    CalculateResult r;
    r.status = status;
    r.message = message;
    return r;
  };
  if (lines.empty()) return refuse(CalculateStatus::NoGroups, "");
  if (isLineInput) return refuse(CalculateStatus::InputRunning, kMsgInputUnfinished);
  if (!TransformIsSet(method, cx, cy))
    return refuse(CalculateStatus::TransformNotSet, kMsgNoTransform);
  // prepare runs only once all the checks have passed.
  if (hooks.prepare) hooks.prepare();
  const std::vector<GroupMeasure> measures =
      MeasureGroups(lines, method, cx, cy, unit == kDegreeUnit, region, crs);
  CalculateResult result;
  // The grid vectors get one entry per group, in group order, and only when a system is given.
  if (crs) {
    result.lengthGrid.reserve(lines.size());
    result.areaGrid.reserve(lines.size());
  }
  // The results are written back on the calling thread after all measuring has finished, so
  // afterGroup sees groups in order. A group's Length and Area are already set when its hook runs.
  for (std::size_t g = 0; g < lines.size(); ++g) {
    const GroupMeasure& m = measures[g];
    lines[g].Length = m.length;
    lines[g].Area = m.area;
    lines[g].OutsideMarkers = m.outsideMarkers;
    if (m.crossing) result.crossing.push_back(g);
    if (m.offEllipsoid) result.offEllipsoid.push_back(g);
    if (m.beyondVanishingLine) result.beyondVanishingLine.push_back(g);
    if (m.outsideMarkers) result.outsideMarkers.push_back(g);
    if (m.unreliable) result.unreliable.push_back(g);
    if (m.outsideCrs) result.outsideCrs.push_back(g);
    if (crs) {
      result.lengthGrid.push_back(m.lengthGrid);
      result.areaGrid.push_back(m.areaGrid);
    }
    if (hooks.afterGroup) hooks.afterGroup(g);
  }
  return result;
}

std::string UnreliableError(const std::vector<TLine>& lines, const CalculateResult& result) {
  // Groups outside the system take precedence: while there are any, the unreliable groups are not
  // named. Every label is listed, with no cap at 20.
  if (!result.outsideCrs.empty()) {
    std::string labels;
    for (std::size_t g : result.outsideCrs)
      labels += (labels.empty() ? "" : ", ") + GroupLabel(lines, static_cast<int>(g));
    return "points of " + labels +
           " lie outside the coordinate system: they have no longitude and latitude";
  }
  if (result.unreliable.empty()) return {};
  std::string labels;
  for (std::size_t g : result.unreliable)
    labels += (labels.empty() ? "" : ", ") + GroupLabel(lines, static_cast<int>(g));
  return "the length and area of " + labels +
         " are not finite or lose their precision: the coordinates are too large";
}

FitRegion ProjectMarkerRegion(int method, const std::vector<double>& cx,
                              const std::vector<MarkerRecord>& markers) {
  // Uses the same marker rows the fits are built from, so the region matches the fitted transform.
  return MarkerRegion(method, cx, MarkerRowsOf(markers));
}

// Sections appear in a fixed order, separated by blank lines. outsideMarkers is never mentioned
// here.
std::string CalculationWarning(const std::vector<TLine>& lines, const CalculateResult& result) {
  std::string text;
  if (!result.beyondVanishingLine.empty())
    text += "射影変換の消失線の向こう側に点があるため、長さと面積を0としました：" +
            LabelList(lines, result.beyondVanishingLine) +
            "\n消失線の向こう側は写真の中の地平線より上（空）にあたり、座標がありません。";
  if (!result.crossing.empty()) {
    // A separator is added only between sections, so a single warning has no leading blank lines.
    if (!text.empty()) text += "\n\n";
    text += "辺が交差している閉曲線があります：" + LabelList(lines, result.crossing) +
            "\n面積は交差で分かれた部分を向きの符号付きで足した値です。";
  }
  if (!result.offEllipsoid.empty()) {
    if (!text.empty()) text += "\n\n";
    text += "緯度が-90度から90度の範囲を外れた点があるため、長さと面積を0としました：" +
            LabelList(lines, result.offEllipsoid);
  }
  if (!result.outsideCrs.empty()) {
    if (!text.empty()) text += "\n\n";
    text += "座標系の範囲外で経緯度に変換できない点があるため、長さと面積を0としました：" +
            LabelList(lines, result.outsideCrs) + "\n座標系と変換式の係数を確かめて下さい。";
  }
  if (!result.unreliable.empty()) {
    if (!text.empty()) text += "\n\n";
    text += "座標の値が大きすぎて正しく計算できないため、長さと面積を0としました：" +
            LabelList(lines, result.unreliable) + "\n変換式の係数と点の座標を確かめて下さい。";
  }
  return text;
}

}  // namespace zelko
