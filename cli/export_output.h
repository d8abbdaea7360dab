// The full-precision forms of zelko-cli results and points: the bytes the window's export writes.
#pragma once

#include <optional>
#include <string>

#include "measure/export.h"

namespace zelko::cli {

// The coordinate system of a --crs option: "EPSG:6677" from "EPSG:6677" or "6677", "" from
// "none" (measured without a system); nullopt for any other text.
std::optional<std::string> CrsOption(const std::string& text);

// A project as read, with the system of a --crs option instead of its own when one was given;
// nullopt with the reason in *error.
std::optional<ProjectData> ReadWithCrs(const std::string& file,
                                       const std::optional<std::string>& crs, std::string* error);
// The same, the reason on stderr as "zelko-cli COMMAND: FILE: why".
std::optional<ProjectData> LoadWithCrs(const char* command, const std::string& file,
                                       const std::optional<std::string>& crs);

// Prints the export of one project to stdout; problems go to stderr as "zelko-cli COMMAND: FILE:
// why". Returns the exit status.
int PrintExport(const char* command, const std::string& file, ExportContent content,
                ExportFormat format, const std::optional<std::string>& crs = std::nullopt);

}  // namespace zelko::cli
