// zelko-cli image: builds the working image of a photo exactly as the window does and writes it;
// from a project, also georeferenced (a world file and .prj beside the picture) or rectified
// onto the map as a GeoTIFF.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "command.h"
#include "coords/transform.h"
#include "document/file_io.h"
#include "document/image_path.h"
#include "document/numbers.h"
#include "document/project_file.h"
#include "geo/crs.h"
#include "imaging/georeferenced_export.h"
#include "imaging/image_file.h"
#include "imaging/working_image.h"
#include "measure/formats.h"
#include "measure/project_tables.h"

namespace zelko::cli {
namespace {

// Usage printed after every argument error. The three forms are a plain working image, a project
// picture with its world file, and a rectified GeoTIFF.
constexpr char kUsage[] =
    "image IN [--contrast STRENGTH] [--rgb R,G,B] [--angle DEG] [--factor F] -o OUT.bmp|OUT.jpg\n"
    "       image PROJECT.pqs [those options] --georeference [--crs EPSG:CODE] -o OUT.bmp|OUT.jpg\n"
    "       image PROJECT.pqs --rectify RESOLUTION|auto [--crs EPSG:CODE] -o OUT.tif\n"
    "       (--crs: the project's own coordinate system when left out)";

// Returns exit status 2, which RunImage passes straight back, so a misuse of the command can be
// told apart from the status 1 of work that failed.
int BadArguments(const std::string& why) {
  std::fprintf(stderr, "zelko-cli image: %s\nusage: zelko-cli %s\n", why.c_str(), kUsage);
  return 2;
}

// Accepts only integers from lo to hi, both ends included. For example, "100" with 0..100 gives
// 100, while "101" or text that TryParseInteger rejects gives nullopt. The range is checked before
// the narrowing cast, so a wide value cannot wrap into range.
std::optional<int> IntegerIn(const std::string& text, int lo, int hi) {
  const auto v = TryParseInteger(text);
  if (!v || *v < lo || *v > hi) return std::nullopt;
  return static_cast<int>(*v);
}

void Say(const std::string& text) { std::fprintf(stderr, "zelko-cli image: %s\n", text.c_str()); }

// The stored adjustment of a project, as the window applies it on opening.
WorkingImageSettings ProjectSettings(const ProjectData& d) {
  WorkingImageSettings s;
  s.contrast = d.ContrastOn;
  // The project stores contrast as a percentage, so 50 becomes a strength of 0.5, the same scale
  // that --contrast produces.
  s.strength = d.Contrast / 100.0;
  s.adjustRgb = d.AdjustRGB;
  // Turns the stored 0..255 slider positions into signed offsets around 128: 128 gives 0, 0 gives
  // -128 and 255 gives 127. The value is clamped first, so the int8 cast never wraps.
  const auto offset = [](int v) { return static_cast<std::int8_t>(std::clamp(v, 0, 255) - 128); };
  s.offsetR = offset(d.Red);
  s.offsetG = offset(d.Green);
  s.offsetB = offset(d.Blue);
  s.rotationAngle = d.Angle;
  return s;
}

// A georeferenced picture: the world file and the .prj beside the working image.
int WriteGeoreferenced(const ProjectData& data, const Bitmap& original, const WorkingImage& working,
                       const WorkingImageSettings& s, const Crs& crs, const std::string& out) {
  GeoExportError error;
  // The original's width and height are passed along with the working image and the settings that
  // built it.
  if (WriteGeoreferencedPicture(data, original.Width(), original.Height(), s, working.image, crs,
                                out, &error))
    return 0;
  // The detailed reason is shown when there is one; the failure's own text is used only when the
  // reason is empty.
  Say(error.reason.empty() ? error.failure.Text() : error.reason);
  return 1;
}

int WriteRectified(const ProjectData& data, const Bitmap& original, const Crs& crs,
                   std::optional<double> resolution, const std::string& out) {
  std::string why;
  // When PlanRectified cannot lay out the grid, it returns no plan and fills why, and nothing is
  // written.
  const auto plan = PlanRectified(data, original, crs, resolution, &why);
  if (!plan) {
    Say(why);
    return 1;
  }
  if (Failure failure; !WriteRectifiedGeoTiff(*plan, original, crs, out, &failure)) {
    Say(failure.Text());
    return 1;
  }
  // The grid is reported only after the GeoTIFF is written. %.17g prints each double with enough
  // digits to read back the same value.
  const RectifiedGrid& g = plan->Grid();
  std::printf("%s: %d x %d pixels, %.17g %s a pixel, upper-left corner (%.17g, %.17g)\n",
              out.c_str(), g.width, g.height, g.resolution, CrsUnitName(crs), g.west, g.north);
  return 0;
}

// Options are all parsed first and their combinations checked; only then are the project and the
// image loaded. The result is 0 on success, 1 when the work fails and 2 for bad arguments.
int RunImage(const std::vector<std::string>& args) {
  std::string in, out, crsText, rectifyText;
  WorkingImageSettings s;
  // These flags record which options were typed, so that a project's stored adjustment fills only
  // the others and --rectify can refuse them.
  bool angleGiven = false, contrastGiven = false, rgbGiven = false, factorGiven = false;
  bool georeference = false, rectify = false, crsGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--georeference") {
      georeference = true;
    } else if (a == "--crs" || a == "--rectify") {
      if (!hasValue) return BadArguments(a + " needs a value");
      (a == "--crs" ? crsText : rectifyText) = args[++i];
      (a == "--crs" ? crsGiven : rectify) = true;
    } else if (a == "--contrast" || a == "--rgb" || a == "--angle" || a == "--factor" ||
               a == "-o") {
      if (!hasValue) return BadArguments(a + " needs a value");
      const std::string& v = args[++i];
      if (a == "--contrast") {
        const auto strength = IntegerIn(v, 0, 100);
        if (!strength) return BadArguments("--contrast takes a strength from 0 to 100: " + v);
        s.contrast = true;
        s.strength = *strength / 100.0;
        contrastGiven = true;
      } else if (a == "--rgb") {
        std::vector<std::string> parts;
        size_t start = 0;
        // Splits at every comma and keeps empty pieces: "10,,20" gives three parts with an empty
        // middle, which IntegerIn then rejects. The push after the loop adds the piece after the
        // last comma.
        for (size_t comma; (comma = v.find(',', start)) != std::string::npos; start = comma + 1)
          parts.push_back(v.substr(start, comma - start));
        parts.push_back(v.substr(start));
        std::optional<int> pos[3];
        // Only exactly three parts are parsed. Any other count leaves all three empty, so the
        // check below fails.
        if (parts.size() == 3)
          for (int k = 0; k < 3; ++k) pos[k] = IntegerIn(parts[k], 0, 255);
        if (!pos[0] || !pos[1] || !pos[2])
          return BadArguments("--rgb takes three positions from 0 to 255 (128 neutral): " + v);
        s.adjustRgb = true;
        // Position 128 is neutral; 200, for example, becomes an offset of +72.
        s.offsetR = static_cast<std::int8_t>(*pos[0] - 128);
        s.offsetG = static_cast<std::int8_t>(*pos[1] - 128);
        s.offsetB = static_cast<std::int8_t>(*pos[2] - 128);
        rgbGiven = true;
      } else if (a == "--angle") {
        const auto deg = TryParseNumber(v);
        if (!deg) return BadArguments("--angle takes a number of degrees: " + v);
        s.rotationAngle = static_cast<float>(*deg);
        angleGiven = true;
      } else if (a == "--factor") {
        const auto f = TryParseNumber(v);
        // !(*f > 0) also rejects NaN, because every comparison with NaN is false.
        if (!f || !(*f > 0)) return BadArguments("--factor takes a number above 0: " + v);
        s.factor = *f;
        factorGiven = true;
      } else {
        out = v;
      }
    } else if (!a.empty() && a[0] == '-') {
      return BadArguments("unknown option " + a);
    } else if (in.empty()) {
      in = a;
    } else {
      return BadArguments("more than one input file");
    }
  }
  if (in.empty()) return BadArguments("no input file");
  if (out.empty()) return BadArguments("no output file (-o)");
  // The extension is compared in upper case, so ".bmp" and ".BMP" are treated the same.
  const std::string ext = UpperExtension(out);
  std::optional<double> resolution;
  if (rectify) {
    if (georeference) return BadArguments("--georeference and --rectify exclude each other");
    if (contrastGiven || rgbGiven || angleGiven || factorGiven)
      return BadArguments(
          "--rectify resamples the loaded image itself; --contrast, --rgb, --angle and --factor "
          "do not apply");
    if (ext != ".TIF" && ext != ".TIFF") return BadArguments("--rectify writes .tif (GeoTIFF)");
    // With "auto", resolution stays empty and PlanRectified chooses it.
    if (rectifyText != "auto") {
      resolution = TryParseNumber(rectifyText);
      // isfinite is needed because infinity passes the "> 0" test.
      if (!resolution || !(*resolution > 0) || !std::isfinite(*resolution))
        return BadArguments("--rectify takes map units per pixel above 0, or auto: " + rectifyText);
    }
  } else if (ext != ".BMP" && ext != ".JPG") {
    return BadArguments("the output must end in .bmp or .jpg");
  }
  const bool geo = georeference || rectify;
  if (crsGiven && !geo) return BadArguments("--crs goes with --georeference or --rectify");
  std::optional<int> epsg;
  if (crsGiven) {
    epsg = EpsgCodeFromText(crsText);
    if (!epsg) return BadArguments("--crs takes EPSG:CODE, e.g. EPSG:6677: " + crsText);
  }
  // An image keeps its own path; only a regular file is looked into (a pipe would wait).
  const bool project = UpperExtension(in) == ".PQS" ||
                       (!IsImageExtension(in) && FileExists(in) && IsBinaryProjectFile(in));
  if (geo && !project)
    return BadArguments("--georeference and --rectify take a project (.pqs), whose fit they use");

  try {
    std::optional<ProjectData> data;
    std::string imagePath = in;
    if (project) {
      std::string error;
      data = LoadProjectData(in, &error);
      if (!data) {
        Say(in + ": " + error);
        return 1;
      }
      // The stored image path is resolved against the folder that holds the project.
      const auto found = ResolveStoredImagePath(FolderOf(in), data->ImagePath);
      if (!found) {
        Say(in + ": the project's image " + data->ImagePath + " was not found");
        return 1;
      }
      imagePath = *found;
      // The project's own adjustment, as the window opens it; the options given replace it.
      const WorkingImageSettings stored = ProjectSettings(*data);
      // The comma operator assigns both fields in one statement under the same condition.
      if (!contrastGiven) s.contrast = stored.contrast, s.strength = stored.strength;
      if (!rgbGiven)
        s.adjustRgb = stored.adjustRgb, s.offsetR = stored.offsetR, s.offsetG = stored.offsetG,
        s.offsetB = stored.offsetB;
      if (!angleGiven) s.rotationAngle = stored.rotationAngle;
      // From here on the angle counts as settled for a project, so the image file's own
      // orientation is never applied to a project's image; the stored angle or --angle wins.
      angleGiven = true;
    }
    std::optional<Crs> crs;
    if (geo) {
      // data is set here, because geo was refused above unless the input is a project.
      if (data->Method == tmNone) {
        Say(in + ": the project's method is none (無変換): it has no map position");
        return 1;
      }
      if (!ProjectTransformIsSet(*data)) {
        Say(in + ": the project's transformation is not set");
        return 1;
      }
      // Without --crs, the system the project names.
      if (!epsg && !data->Crs.empty()) epsg = EpsgCodeFromText(data->Crs);
      if (!epsg)
        return BadArguments(std::string(georeference ? "--georeference" : "--rectify") +
                            " needs --crs EPSG:CODE: the project names no coordinate system");
      CrsResult found = Crs::FromEpsg(*epsg);
      if (!found.crs) {
        Say(found.error);
        return 1;
      }
      crs = std::move(found.crs);
      // The typed coordinates must be in the system's own unit, or the map is off by a factor.
      // Coordinates typed in another unit would put the map off by a factor.
      if (data->ScaleUnit != CrsScaleUnit(*crs)) {
        Say(in + ": the project's unit " + ScaleUnitText(data->ScaleUnit) + " is not the unit of " +
            crs->Name() + " (" + CrsUnitName(*crs) + ")");
        return 1;
      }
    }
    const DecodedImage decoded = LoadImage(imagePath, MachineDecodeLimits());
    const Bitmap& original = decoded.bitmap;
    if (!decoded.warning.empty())
      std::fprintf(stderr, "zelko-cli image: %s: %s\n", imagePath.c_str(), decoded.warning.c_str());
    // Rectifying resamples the original bitmap and builds no working image, which is why the
    // adjustment options were refused for it.
    if (rectify) return WriteRectified(*data, original, *crs, resolution, out);
    // Upright as the window shows a photo opened on its own, unless the angle is given.
    if (!angleGiven) {
      // For a plain image, the file's orientation becomes a rotation. A mirrored orientation
      // cannot be expressed as a rotation, so only a message is printed for it.
      s.rotationAngle = static_cast<float>(OrientationTurn(decoded.orientation));
      if (OrientationMirrors(decoded.orientation))
        std::fprintf(stderr, "zelko-cli image: %s\n", kMirroredOrientationMessage);
    }
    WorkingImage working;
    const BuildResult r = BuildWorkingImage(original, s, working);
    // The adjustment message is printed whether or not the build succeeded.
    if (!r.adjustMessage.empty())
      std::fprintf(stderr, "zelko-cli image: %s\n", r.adjustMessage.c_str());
    if (!r.ok) {
      std::fprintf(stderr, "zelko-cli image: %s %s\n", kBuildFailedMessage, r.error.c_str());
      return 1;
    }
    if (georeference) return WriteGeoreferenced(*data, original, working, s, *crs, out);
    // The encoding is chosen from the output path, and the file is written atomically.
    if (Failure failure;
        !WriteImageFileAtomically(out, EncodeImageForPath(working.image, out), &failure)) {
      std::fprintf(stderr, "zelko-cli image: %s\n", failure.Text().c_str());
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zelko-cli image: %s\n", e.what());
    return 1;
  }
  return 0;
}

// This static object registers the command under "image" during start-up.
CommandRegistrar reg("image", &RunImage, kUsage);

}  // namespace
}  // namespace zelko::cli
