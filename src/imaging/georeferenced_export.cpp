/*
 * Turns a project's fit into files on disk: either a working picture with its world file and .prj,
 * or a rectified GeoTIFF rendered band by band from a Rectifier's plan. ProjectRectifySource packs
 * the fit and image size into the RectifySource that PlanRectified hands to Rectifier::Plan, and
 * WriteRectifiedGeoTiff then needs that plan together with the same loaded bitmap.
 * WriteGeoreferencedPicture works out the world file before it writes anything, and removes the
 * files it wrote when a later one fails.
 */
#include "imaging/georeferenced_export.h"

#include <cstdint>
#include <filesystem>

#include "document/file_io.h"
#include "imaging/georeference.h"
#include "imaging/geotiff_writer.h"
#include "imaging/image_file.h"
#include "imaging/image_formats.h"
#include "measure/formats.h"

namespace zelko {

namespace {

// Takes away a file this export put in place; a file that is not there is no matter.
void Remove(const std::string& path) {
  // The error_code overload does not throw, so a failed removal during cleanup cannot replace the
  // failure that caused it.
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace

const char* CrsUnitName(const Crs& crs) { return crs.Geographic() ? "degree" : "metre"; }

RectifySource ProjectRectifySource(const ProjectData& data, int width, int height, const Crs& crs) {
  RectifySource source;
  source.method = data.Method;
  source.cx = data.Cx;
  source.cy = data.Cy;
  source.width = width;
  source.height = height;
  // The loaded-to-fit mapping depends on the rotation angle as well as the size;
  // WriteGeoreferencedPicture builds the same mapping.
  source.loadedToFit = LoadedToFitFrame(width, height, data.Angle);
  // Passes the system's axis order, so the plan knows whether the table's X column is northing.
  source.northingFirst = crs.NorthingFirst();
  return source;
}

bool WriteGeoreferencedPicture(const ProjectData& data, int width, int height,
                               const WorkingImageSettings& settings, const Bitmap& picture,
                               const Crs& crs, const std::string& path, GeoExportError* error) {
  GeoExportError local;
  // Uses the caller's error when one is given and a local one otherwise, so the steps below can
  // fill e without null checks.
  GeoExportError& e = error ? *error : local;
  // Picture pixels go through the working-to-loaded step and then the loaded-to-fit step; the
  // world file must describe this whole chain, not the loaded image alone.
  const PixelAffine pictureToFit = Compose(LoadedToFitFrame(width, height, data.Angle),
                                           WorkingToLoaded(width, height, settings));
  const auto world =
      MakeWorldFile(data.Method, data.Cx, data.Cy, pictureToFit, crs.NorthingFirst(), &e.reason);
  if (!world) return false;
  // The WKT is produced before any file is written.
  const std::string prj = crs.Wkt1Esri();
  if (!WriteImageFileAtomically(path, EncodeImageForPath(picture, path), &e.failure)) return false;
  const std::string worldPath = WorldFilePath(path);
  if (!WriteFileAtomically(worldPath, WorldFileText(*world), &e.failure)) {
    // The new picture must not stay beside an old world file that describes a different placement.
    Remove(path);
    return false;
  }
  if (!WriteFileAtomically(PrjFilePath(path), prj, &e.failure)) {
    Remove(path);
    Remove(worldPath);
    return false;
  }
  return true;
}

std::optional<Rectifier> PlanRectified(const ProjectData& data, const Bitmap& loaded,
                                       const Crs& crs, std::optional<double> resolution,
                                       std::string* reason) {
  return Rectifier::Plan(ProjectRectifySource(data, loaded.Width(), loaded.Height(), crs),
                         resolution, MachineDecodeLimits(),
                         static_cast<std::uint64_t>(loaded.ByteSize()), reason);
}

bool WriteRectifiedGeoTiff(const Rectifier& plan, const Bitmap& loaded, const Crs& crs,
                           const std::string& path, Failure* failure) {
  const RectifiedGrid& g = plan.Grid();
  const GeoTiffPlacement place{g.width,      g.height,   g.west,           g.north,
                               g.resolution, crs.Epsg(), crs.Geographic(), crs.Name()};
  // The writer asks for count rows from y0 into its RGBA buffer; a false from Render, with its
  // reason in why, is handed back to the writer.
  return WriteGeoTiff(
      path, place,
      [&](int y0, int count, std::uint8_t* rgba, std::string* why) {
        return plan.Render(loaded, y0, count, rgba, why);
      },
      failure);
}

}  // namespace zelko
