// Lengths and areas of a group whose positions are typed in a coordinate system: on the ground
// (the system's ellipsoid) and on its map grid.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "geo/crs.h"
#include "geo/xy.h"

namespace zelko {

// Lengths and areas of one group in a system.
struct CrsMeasure {
  // Along the geodesics on the system's ellipsoid: metres and signed square metres.
  double length = 0;
  double area = 0;
  // In the system's plane (the map grid), metres and signed square metres; none for a
  // geographic system, which has no plane.
  std::optional<double> lengthGrid;
  std::optional<double> areaGrid;
};

// Ground and grid length of the group through the table positions p, with the closing segment
// when closed, and for a closed group its signed area (0 otherwise), counter-clockwise positive
// as seen on the map. Empty, with a message, when a position cannot be converted.
std::optional<CrsMeasure> MeasureInCrs(const Crs& crs, std::span<const XY> p, bool closed,
                                       std::string* message = nullptr);

}  // namespace zelko
