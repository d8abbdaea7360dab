// The point of physical coordinates, shared by the measures and the coordinate systems.
#pragma once

namespace zelko {

// A point in physical coordinates: X to the right and Y upwards, or longitude (east) and
// latitude (north) in degrees in the degree unit.
struct XY {
  double x = 0;
  double y = 0;
};

}  // namespace zelko
