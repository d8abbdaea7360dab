#include "export_output.h"

#include <cstdio>

#include "geo/crs.h"
#include "measure/project_tables.h"

namespace zelko::cli {

std::optional<std::string> CrsOption(const std::string& text) {
  if (text == "none") return std::string();
  const std::optional<int> code = EpsgCodeFromText(text);
  if (!code) return std::nullopt;
  return "EPSG:" + std::to_string(*code);
}

std::optional<ProjectData> ReadWithCrs(const std::string& file,
                                       const std::optional<std::string>& crs, std::string* error) {
  auto data = LoadProjectData(file, error);
  if (data && crs) {
    data->Crs = *crs;
    // The option's system must fit the unit the coordinates were typed in, as a stored one does.
    *error = ProjectCrsError(data->Crs, data->ScaleUnit);
    if (!error->empty()) data.reset();
  }
  return data;
}

std::optional<ProjectData> LoadWithCrs(const char* command, const std::string& file,
                                       const std::optional<std::string>& crs) {
  std::string error;
  auto data = ReadWithCrs(file, crs, &error);
  if (!data) std::fprintf(stderr, "zelko-cli %s: %s: %s\n", command, file.c_str(), error.c_str());
  return data;
}

int PrintExport(const char* command, const std::string& file, ExportContent content,
                ExportFormat format, const std::optional<std::string>& crs) {
  const auto report = [&](const std::string& why) {
    std::fprintf(stderr, "zelko-cli %s: %s: %s\n", command, file.c_str(), why.c_str());
  };
  const auto data = LoadWithCrs(command, file, crs);
  if (!data) return 1;
  if (content == ExportContent::Points && !ProjectTransformIsSet(*data) &&
      format != ExportFormat::GeoJson)
    report("transformation not set; image coordinates only");
  // Streamed: the whole text of a large project takes many times its memory.
  const ExportText out = ExportProjectTo(*data, content, format, [](std::string_view piece) {
    std::fwrite(piece.data(), 1, piece.size(), stdout);
  });
  if (!out.ok()) {
    report(out.error);
    return 1;
  }
  if (!out.warning.empty()) report(out.warning);
  return 0;  // the output is checked once the command is done
}

}  // namespace zelko::cli
