// A project's photograph placed on the map, as the window's image export and zelko-cli image
// write it: the working image with its world file and .prj beside it (affine fits), or the
// loaded image rectified onto the map as a GeoTIFF (any fit).
#pragma once

#include <optional>
#include <string>

#include "document/failure.h"
#include "document/project_data.h"
#include "geo/crs.h"
#include "imaging/bitmap.h"
#include "imaging/rectify.h"
#include "imaging/working_image.h"

namespace zelko {

// Why nothing (or nothing new) was written: the project's fit refused, with the reason in
// Japanese, or a file that could not be written.
struct GeoExportError {
  std::string reason;
  Failure failure;
};

// The unit of a system's coordinates as PROJ names it: "degree" for a geographic system,
// "metre" for a projected one.
const char* CrsUnitName(const Crs& crs);

// The project's fit (method, coefficients, angle) on its loaded image of width x height.
RectifySource ProjectRectifySource(const ProjectData& data, int width, int height, const Crs& crs);

// Writes picture, the working image BuildWorkingImage made with settings from the project's
// loaded image of width x height, to path (.jpg or .bmp), and its world file and .prj beside
// it. The world file is worked out first, so a fit it cannot describe writes nothing. The
// picture goes first: when it cannot be written the world file and .prj stay as they were; when
// one of those cannot, the new picture and the world file written with it are taken away again,
// so that no picture is left with another's place.
bool WriteGeoreferencedPicture(const ProjectData& data, int width, int height,
                               const WorkingImageSettings& settings, const Bitmap& picture,
                               const Crs& crs, const std::string& path, GeoExportError* error);

// Rectifier::Plan for the project's fit on loaded, at resolution map units per pixel (the
// image's own ground resolution without one), within the machine's memory with loaded held.
// nullopt with the reason (Japanese).
std::optional<Rectifier> PlanRectified(const ProjectData& data, const Bitmap& loaded,
                                       const Crs& crs, std::optional<double> resolution,
                                       std::string* reason);

// Writes the planned GeoTIFF of loaded to path; an old file stays as it was unless the new one
// is complete. False with the failure.
bool WriteRectifiedGeoTiff(const Rectifier& plan, const Bitmap& loaded, const Crs& crs,
                           const std::string& path, Failure* failure);

}  // namespace zelko
