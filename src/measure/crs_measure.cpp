/*
 * Converts the table positions to longitude/latitude through the system, then measures them with
 * GeographicLib on the system's own ellipsoid. A closed group becomes a geodesic polygon that
 * yields perimeter and signed area, and an open one is the sum of its geodesic segments. For a
 * non-geographic system each position is also mapped onto the grid and measured there in the
 * plane.
 */
#include "measure/crs_measure.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/PolygonArea.hpp>
#include <algorithm>
#include <exception>
#include <vector>

#include "measure/geometry.h"

namespace zelko {

std::optional<CrsMeasure> MeasureInCrs(const Crs& crs, std::span<const XY> p, bool closed,
                                       std::string* message) {
  std::vector<XY> lonLat;
  // A position that cannot be converted ends the measurement here, and ToLonLat's message is
  // passed on.
  if (!crs.ToLonLat(p, lonLat, message)) return std::nullopt;
  CrsMeasure m;
  try {
    const GeographicLib::Geodesic earth(crs.SemiMajorAxis(), crs.Flattening());
    if (closed) {
      // As the degree unit measures: counter-clockwise positive, and a clockwise curve keeps
      // its minus sign rather than becoming the rest of the earth.
      if (lonLat.size() >= 2) {
        GeographicLib::PolygonArea polygon(earth);
        // GeographicLib takes latitude first, so y goes before x.
        for (const XY& q : lonLat) polygon.AddPoint(q.y, q.x);
        polygon.Compute(false, true, m.length, m.area);
      }
    } else {
      // The segments are summed in long double and narrowed to double only once at the end.
      long double sum = 0;
      for (std::size_t j = 1; j < lonLat.size(); ++j) {
        double s12 = 0;
        earth.Inverse(lonLat[j - 1].y, lonLat[j - 1].x, lonLat[j].y, lonLat[j].x, s12);
        sum += s12;
      }
      m.length = static_cast<double>(sum);
    }
  } catch (const std::exception& e) {
    // Errors from GeographicLib, such as from the ellipsoid parameters, are caught and returned as
    // empty, with the system's label and the exception text in the message.
    if (message) *message = crs.Label() + " の楕円体で測れません: " + e.what();
    return std::nullopt;
  }
  if (!crs.Geographic()) {
    std::vector<XY> map(p.size());
    std::transform(p.begin(), p.end(), map.begin(), [&](const XY& q) { return crs.MapOf(q); });
    // The grid values come from MapOf of the untransformed table positions p, not from lonLat.
    m.lengthGrid = LineLength(map, closed, false);
    m.areaGrid = closed ? PolygonArea(map) : 0;
  }
  return m;
}

}  // namespace zelko
