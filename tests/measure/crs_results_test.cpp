// Lengths and areas of a project that names its coordinate system, through the export that the
// window and zelko-cli write: ground values against GeographicLib on vertices converted by its own
// transverse Mercator, grid values against the plane, and the order of the system's axes.
#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/PolygonArea.hpp>
#include <GeographicLib/TransverseMercator.hpp>
#include <GeographicLib/UTMUPS.hpp>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "coords/transform.h"
#include "document/project_file.h"
#include "groups_support.h"
#include "measure/export.h"

namespace zelko {
namespace {

using test::Group;

constexpr double kGrs80A = 6378137, kGrs80F = 1 / 298.257222101;
constexpr double kWgs84F = 1 / 298.257223563;

struct LonLat {
  double lon, lat;
};

// The triangle every project here measures, in image pixels: down the left edge, then right,
// counter-clockwise as the photograph shows it.
constexpr std::array<std::array<double, 2>, 3> kPixels{{{0, 0}, {0, 100}, {100, 100}}};

ProjectData Triangle(int unit, const std::string& crs, std::vector<double> cx,
                     std::vector<double> cy) {
  ProjectData d;
  d.Method = tmAffine;
  d.ScaleUnit = unit;
  d.Crs = crs;
  d.Cx = std::move(cx);
  d.Cy = std::move(cy);
  d.Lines = {Group(ltClosed, 0, {{0, 0}, {0, 100}, {100, 100}}),
             Group(ltCurve, 0, {{0, 0}, {100, 100}})};
  return d;
}

// Plane rectangular IX (EPSG:6677): X is northing, Y easting; 10 m a pixel, north up.
ProjectData PlaneRectangular() {
  return Triangle(4, "EPSG:6677", {-30000, 0, -10}, {20000, 10, 0});
}

// Longitude/latitude of plane rectangular IX positions (X northing, Y easting): origin 36°N
// 139°50'E, scale 0.9999, on GRS80.
LonLat FromZoneIX(double x, double y) {
  const GeographicLib::TransverseMercator tm(kGrs80A, kGrs80F, 0.9999);
  const double lon0 = 139 + 50.0 / 60;
  double e0, n0;
  tm.Forward(lon0, 36, lon0, e0, n0);
  LonLat p;
  tm.Reverse(lon0, y, x + n0, p.lat, p.lon);
  return p;
}

struct Ground {
  double perimeter, area;
};

Ground GeodesicPolygon(const std::vector<LonLat>& p, double f) {
  const GeographicLib::Geodesic earth(kGrs80A, f);
  GeographicLib::PolygonArea polygon(earth);
  for (const LonLat& q : p) polygon.AddPoint(q.lat, q.lon);
  Ground g;
  polygon.Compute(false, true, g.perimeter, g.area);
  return g;
}

double GeodesicLength(const LonLat& a, const LonLat& b, double f) {
  double s = 0;
  GeographicLib::Geodesic(kGrs80A, f).Inverse(a.lat, a.lon, b.lat, b.lon, s);
  return s;
}

// The CSV rows of the result table as the export writes them, split into cells.
std::vector<std::vector<std::string>> ResultRows(const ProjectData& d) {
  const ExportText out = ExportProject(d, ExportContent::Results, ExportFormat::Csv);
  EXPECT_TRUE(out.ok()) << out.error;
  std::vector<std::vector<std::string>> rows;
  std::string text = out.text.substr(3);  // the byte order mark
  for (std::size_t start = 0, end; start < text.size(); start = end + 2) {
    end = text.find("\r\n", start);
    const std::string line = text.substr(start, end - start);
    std::vector<std::string> cells;
    std::size_t a = 0;
    for (std::size_t b; (b = line.find(',', a)) != std::string::npos; a = b + 1)
      cells.push_back(line.substr(a, b - a));
    cells.push_back(line.substr(a));
    rows.push_back(cells);
  }
  return rows;
}

double Cell(const std::vector<std::vector<std::string>>& rows, std::size_t row, std::size_t col) {
  return std::strtod(rows.at(row).at(col).c_str(), nullptr);
}

TEST(CrsResults, APlaneRectangularProjectIsMeasuredOnTheGroundAndKeepsItsGridValues) {
  const ProjectData d = PlaneRectangular();
  const auto rows = ResultRows(d);
  ASSERT_EQ(rows.size(), 4u);  // header, two groups, their total
  EXPECT_EQ(rows[0],
            (std::vector<std::string>{"分類", "Group", "地上距離(m)", "地上面積(m^2)", "点数",
                                      "length_sd", "area_sd", "length_grid", "area_grid"}));
  std::vector<LonLat> vertices;
  for (const auto& p : kPixels)
    vertices.push_back(FromZoneIX(-30000 - 10 * p[1], 20000 + 10 * p[0]));
  const Ground ground = GeodesicPolygon(vertices, kGrs80F);
  EXPECT_NEAR(Cell(rows, 1, 2), ground.perimeter, 1e-6);
  EXPECT_NEAR(Cell(rows, 1, 3), ground.area, 1e-3);
  EXPECT_GT(Cell(rows, 1, 3), 0);  // counter-clockwise on the map, as on the photograph
  // The grid: a right triangle with legs of 1 km, east to the right and north up.
  EXPECT_NEAR(Cell(rows, 1, 7), 2000 + std::sqrt(2e6), 1e-9);
  EXPECT_NEAR(Cell(rows, 1, 8), 500000, 1e-6);
  // 20 km east of the central meridian the scale is within 1e-4 of 0.9999: the ground is larger.
  EXPECT_NEAR(Cell(rows, 1, 3) / Cell(rows, 1, 8), 1 / (0.9999 * 0.9999), 2e-5);
  EXPECT_NEAR(Cell(rows, 2, 2), GeodesicLength(vertices[0], vertices[2], kGrs80F), 1e-6);
  EXPECT_EQ(Cell(rows, 2, 3), 0);
  EXPECT_EQ(Cell(rows, 2, 8), 0);
  // The total adds its groups' values, ground and grid alike.
  EXPECT_NEAR(Cell(rows, 3, 2), Cell(rows, 1, 2) + Cell(rows, 2, 2), 1e-9);
  EXPECT_NEAR(Cell(rows, 3, 7), Cell(rows, 1, 7) + Cell(rows, 2, 7), 1e-9);

  // A set of points measures 0 on the ground and on the grid alike, and leaves its total whole.
  ProjectData withPoints = d;
  withPoints.Lines.push_back(Group(ltPoints, 0, {{5, 5}, {6, 6}}));
  const auto pointRows = ResultRows(withPoints);
  ASSERT_EQ(pointRows.size(), 5u);
  EXPECT_EQ(pointRows[3][7], "0");
  EXPECT_EQ(pointRows[3][8], "0");
  EXPECT_NEAR(Cell(pointRows, 4, 7), Cell(rows, 3, 7), 1e-9);
  EXPECT_NEAR(Cell(pointRows, 4, 8), 500000, 1e-6);

  // Without the system the same numbers are plane ones in the table's order, X first: the
  // northing-first axes mirror the triangle, and its area comes out negative.
  ProjectData plain = d;
  plain.Crs.clear();
  const auto planeRows = ResultRows(plain);
  EXPECT_EQ(planeRows[0].size(), 7u);
  EXPECT_EQ(planeRows[0][3], "面積(m^2)");
  EXPECT_NEAR(Cell(planeRows, 1, 3), -500000, 1e-6);
}

// The same ground triangle typed in an easting-first system (longitude and latitude in JGD2011)
// has the same positive area: the axes' order of a system never turns a sign.
TEST(CrsResults, ANorthingFirstProjectGivesTheAreaOfTheSameGroundInAnEastingFirstSystem) {
  std::vector<LonLat> v;
  for (const auto& p : kPixels) v.push_back(FromZoneIX(-30000 - 10 * p[1], 20000 + 10 * p[0]));
  // The affine map through the three vertices exactly.
  const ProjectData geographic =
      Triangle(6, "EPSG:6668", {v[0].lon, (v[2].lon - v[1].lon) / 100, (v[1].lon - v[0].lon) / 100},
               {v[0].lat, (v[2].lat - v[1].lat) / 100, (v[1].lat - v[0].lat) / 100});
  const auto northingFirst = ResultRows(PlaneRectangular());
  const auto eastingFirst = ResultRows(geographic);
  EXPECT_GT(Cell(eastingFirst, 1, 3), 0);
  EXPECT_NEAR(Cell(northingFirst, 1, 3), Cell(eastingFirst, 1, 3), 1e-3);
  EXPECT_NEAR(Cell(northingFirst, 1, 2), Cell(eastingFirst, 1, 2), 1e-6);
  // A geographic system has no grid: the columns are there, empty.
  EXPECT_EQ(eastingFirst[0][8], "area_grid");
  EXPECT_EQ(eastingFirst[1][7], "");
  EXPECT_EQ(eastingFirst[1][8], "");
}

// UTM on WGS 84 (easting first) against GeographicLib's own UTM on its ellipsoid. 100 km west
// of the central meridian the scale is 0.99972, so ground and grid differ by 280 m².
TEST(CrsResults, AUtmProjectIsMeasuredOnItsOwnEllipsoid) {
  const ProjectData d = Triangle(4, "EPSG:32654", {400000, 10, 0}, {3900000, 0, -10});
  const auto rows = ResultRows(d);
  std::vector<LonLat> v;
  for (const auto& p : kPixels) {
    LonLat q;
    GeographicLib::UTMUPS::Reverse(54, true, 400000 + 10 * p[0], 3900000 - 10 * p[1], q.lat, q.lon);
    v.push_back(q);
  }
  const Ground ground = GeodesicPolygon(v, kWgs84F);
  EXPECT_NEAR(Cell(rows, 1, 3), ground.area, 1e-3);
  EXPECT_NEAR(Cell(rows, 1, 2), ground.perimeter, 1e-6);
  EXPECT_NEAR(Cell(rows, 1, 8), 500000, 1e-6);
  EXPECT_GT(Cell(rows, 1, 3) - Cell(rows, 1, 8), 250);
  EXPECT_LT(Cell(rows, 1, 3) - Cell(rows, 1, 8), 310);
}

// The system's positions become longitude/latitude in GeoJSON, through the same geometries as
// the degree unit: the ring counter-clockwise, every vertex where GeographicLib puts it.
TEST(CrsResults, GeoJsonOfAProjectedSystemHoldsLongitudeAndLatitude) {
  const ProjectData d = PlaneRectangular();
  ASSERT_TRUE(ExportOffered(ExportContent::Shapes, ExportFormat::GeoJson, 4, true));
  EXPECT_FALSE(ExportOffered(ExportContent::Shapes, ExportFormat::GeoJson, 4, false));
  const ExportText geo = ExportProject(d, ExportContent::Shapes, ExportFormat::GeoJson);
  ASSERT_TRUE(geo.ok()) << geo.error;
  const std::string& t = geo.text;
  const std::size_t ring = t.find("\"Polygon\", \"coordinates\": [[[");
  ASSERT_NE(ring, std::string::npos) << t;
  std::vector<LonLat> read;
  for (std::size_t at = t.find('[', ring + 28); read.size() < 4; at = t.find('[', at + 1)) {
    char* end = nullptr;
    LonLat p;
    p.lon = std::strtod(t.c_str() + at + 1, &end);
    p.lat = std::strtod(end + 1, nullptr);
    read.push_back(p);
  }
  std::vector<LonLat> v;
  for (const auto& p : kPixels) v.push_back(FromZoneIX(-30000 - 10 * p[1], 20000 + 10 * p[0]));
  // Counter-clockwise on the map as clicked, so in the order clicked, closed.
  for (const auto& [got, want] : {std::pair{read[0], v[0]}, std::pair{read[1], v[1]},
                                  std::pair{read[2], v[2]}, std::pair{read[3], v[0]}}) {
    EXPECT_NEAR(got.lon, want.lon, 1e-10);
    EXPECT_NEAR(got.lat, want.lat, 1e-10);
  }
  EXPECT_NE(t.find("\"length_grid\": 3414.213562373095, \"area_grid\": 5e+05"), std::string::npos)
      << t;

  const ExportText points = ExportProject(d, ExportContent::Points, ExportFormat::GeoJson);
  ASSERT_TRUE(points.ok()) << points.error;
  const std::size_t first = points.text.find("\"coordinates\": [") + 16;
  EXPECT_NEAR(std::strtod(points.text.c_str() + first, nullptr), v[0].lon, 1e-10);

  // A position the system cannot convert is refused, before a byte is written.
  ProjectData far = d;
  far.Lines.push_back(Group(ltPoints, 0, {{1e7, 0}}));
  for (ExportContent content : {ExportContent::Shapes, ExportContent::Points}) {
    const ExportText refused = ExportProject(far, content, ExportFormat::GeoJson);
    EXPECT_EQ(refused.status, ExportStatus::OutsideCrs);
    EXPECT_EQ(refused.text, "");
    EXPECT_NE(refused.error.find("no longitude and latitude in EPSG:6677"), std::string::npos)
        << refused.error;
  }
  // A measured group beyond the system fails every form of the results.
  far.Lines.push_back(Group(ltCurve, 0, {{0, 0}, {1e7, 0}}));
  const ExportText csv = ExportProject(far, ExportContent::Results, ExportFormat::Csv);
  EXPECT_EQ(csv.status, ExportStatus::OutsideCrs);
  EXPECT_NE(csv.error.find("L4"), std::string::npos) << csv.error;
}

}  // namespace
}  // namespace zelko
