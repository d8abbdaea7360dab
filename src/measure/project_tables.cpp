/*
 * Turns a stored project into the command line's result and point tables. LoadProjectData reads
 * either file form. ProjectTransformIsSet, ProjectDecimals and ProjectCrs are the checks that gate
 * the tables, and each reports its reason through an error string. ProjectResultTable measures a
 * copy of the groups, refuses unreliable numbers, and appends standard deviations and, with a
 * system, grid values. The point tables gain position standard deviations through PointSdColumns,
 * either built whole or handed row by row to a callback.
 */
#include "measure/project_tables.h"

#include <algorithm>
#include <cmath>

#include "coords/transform.h"
#include "document/any_project.h"
#include "document/numbers.h"
#include "measure/calculation.h"
#include "measure/formats.h"
#include "measure/uncertainty.h"

namespace zelko {

std::optional<ProjectData> LoadProjectData(const std::string& path, std::string* error) {
  AnyProjectResult read = ReadAnyProjectFile(path);
  if (!read.Ok) {
    // A failed read without error text still gets a message.
    if (error) *error = read.Error.Failed() ? read.Error.Text() : "the project cannot be read";
    return std::nullopt;
  }
  // The binary form is already a complete ProjectData.
  if (read.Form == ProjectForm::Binary) return std::move(read.Binary);
  // The keyed-text form leaves out what a new document would hold.
  ProjectData data;
  std::string why;
  if (!KeyedTextToProjectData(read.KeyedText, ProjectData{}, &data, &why)) {
    if (error) *error = why;
    return std::nullopt;
  }
  return data;
}

bool ProjectTransformIsSet(const ProjectData& data) {
  // Both coefficient arrays must hold exactly the method's count; for example, a count of 6 with 6
  // Cx and 5 Cy values is not set, and a count of zero or less never is.
  const int count = CoefficientCount(data.Method);
  return count > 0 && static_cast<int>(data.Cx.size()) == count &&
         static_cast<int>(data.Cy.size()) == count;
}

std::optional<int> ProjectDecimals(const ProjectData& data, std::string* error) {
  const auto d = TryParseInteger(data.NumDecimal);
  if (!d) {
    if (error) *error = "decimal places \"" + data.NumDecimal + "\" are not a whole number";
    return std::nullopt;
  }
  // Only unparsable text fails; a number is clamped, so 99 becomes kMaxDecimals and -5 becomes -1.
  return static_cast<int>(std::clamp<long long>(*d, -1, kMaxDecimals));
}

std::vector<std::string> ProjectCategories(const ProjectData& data) {
  // Without categories, or with an empty list, a single default name is used.
  if (!data.HasCategories || data.Categories.empty()) return {"Sort 1"};
  return data.Categories;
}

bool ProjectCrs(const ProjectData& data, std::optional<Crs>* crs, std::string* error) {
  // The system is reset first, so a failure or an empty code leaves none behind.
  crs->reset();
  // An empty code means no system and is not an error.
  if (data.Crs.empty()) return true;
  // The code is checked against the project's unit before its text is parsed.
  if (std::string why = ProjectCrsError(data.Crs, data.ScaleUnit); !why.empty()) {
    if (error) *error = std::move(why);
    return false;
  }
  CrsResult r = Crs::FromText(data.Crs);
  if (!r.crs) {
    if (error) *error = "the coordinate system " + data.Crs + " cannot be used here: " + r.error;
    return false;
  }
  *crs = std::move(r.crs);
  return true;
}

namespace {

std::string NotSetMessage(const ProjectData& data) {
  return "transformation not set (method " + std::to_string(data.Method) + " needs " +
         std::to_string(CoefficientCount(data.Method)) + " coefficients, the project holds " +
         std::to_string(data.Cx.size()) + ")";
}

}  // namespace

ProjectResults ProjectResultTable(const ProjectData& data) {
  ProjectResults out;
  if (!ProjectTransformIsSet(data)) {
    out.error = NotSetMessage(data);
    return out;
  }
  const auto decimals = ProjectDecimals(data, &out.error);
  if (!decimals) return out;
  std::optional<Crs> crs;
  if (!ProjectCrs(data, &crs, &out.error)) return out;
  // CalculateLines works on a copy of the groups, so the project's stored values are left as they
  // are.
  std::vector<TLine> lines = data.Lines;
  const FitRegion region = ProjectMarkerRegion(data.Method, data.Cx, data.Markers);
  const CalculateResult r = CalculateLines(lines, data.Method, data.Cx, data.Cy, data.ScaleUnit,
                                           false, {}, &region, crs ? &*crs : nullptr);
  // Having no groups is not a failure, and the table is still built.
  if (!r.ok() && r.status != CalculateStatus::NoGroups) {
    out.error = r.message;
    return out;
  }
  // A number that is wrong without a word is worse than none: the command fails.
  out.error = UnreliableError(lines, r);
  if (!out.error.empty()) return out;
  out.table =
      BuildResultTable(lines, ProjectCategories(data), data.ScaleUnit, *decimals, crs.has_value());
  const ResultUncertainty u = PropagateUncertainty(lines, data.Method, data.Cx, data.Cy,
                                                   data.ScaleUnit, ProjectUncertaintyModel(data));
  FillResultUncertainty(out.table, lines, u);
  // One standard deviation after the table's columns, to two significant digits; empty where
  // the fit leaves it unknown.
  out.table.cells[0].insert(out.table.cells[0].end(), {"length_sd", "area_sd"});
  for (std::size_t row = 1; row < out.table.cells.size(); ++row)
    out.table.cells[row].insert(out.table.cells[row].end(), {SdText(out.table.rows[row].lengthSd),
                                                             SdText(out.table.rows[row].areaSd)});
  // The grid columns come after the standard deviation columns.
  if (crs) {
    // The values on the map grid beside the ground ones, as the cells round them; empty for a
    // geographic system, which has no grid.
    FillResultGrid(out.table, r.lengthGrid, r.areaGrid);
    // The grid cells use the same pictures as the ground values, with the project's decimals.
    const ResultFormats formats = CalculationFormats(data.ScaleUnit, *decimals);
    const auto cell = [](double v, const std::string& picture) {
      // A non-finite value gives an empty cell instead of formatted text.
      return std::isfinite(v) ? FormatPicture(v, picture) : std::string();
    };
    out.table.cells[0].insert(out.table.cells[0].end(), {"length_grid", "area_grid"});
    for (std::size_t row = 1; row < out.table.cells.size(); ++row)
      out.table.cells[row].insert(out.table.cells[row].end(),
                                  {cell(out.table.rows[row].lengthGrid, formats.length),
                                   cell(out.table.rows[row].areaGrid, formats.area)});
  }
  out.warning = CalculationWarning(lines, r);
  out.ok = true;
  return out;
}

namespace {

// Appends the standard deviations of the row's position: of X and Y with a transformation
// (empty beyond the vanishing line or where the fit leaves them unknown), of the image x and y
// without one.
class PointSdColumns {
 public:
  PointSdColumns(const ProjectData& data, bool physical)
      : data_(data),
        physical_(physical && data.Method != tmNone),
        model_(ProjectUncertaintyModel(data)) {}
  void Append(std::vector<std::string>& cells, PointRowInfo info) const {
    // A negative group marks the header row, which receives the column names.
    if (info.group < 0) {
      cells.insert(cells.end(), {"x_sd", "y_sd"});
      return;
    }
    if (!physical_) {
      // Without physical columns, both x and y take the click deviation in every row.
      cells.insert(cells.end(), {SdText(model_.clickSd), SdText(model_.clickSd)});
      return;
    }
    const TMarker& p = data_.Lines[static_cast<std::size_t>(info.group)]
                           .Points[static_cast<std::size_t>(info.point)];
    PositionSd sd{std::nan(""), std::nan("")};
    // Cells 5 and 6 hold X and Y. An empty X cell means the point has no physical position, so the
    // deviation stays NaN and prints empty.
    if (cells.size() >= 7 && !cells[5].empty())
      sd = PositionUncertainty(model_, data_.Method, data_.Cx, data_.Cy, p.x, p.y);
    cells.insert(cells.end(), {SdText(sd.x), SdText(sd.y)});
  }

 private:
  // This is held by reference, so the ProjectData must outlive the object.
  const ProjectData& data_;
  bool physical_;
  // The uncertainty model is read once, at construction.
  UncertaintyModel model_;
};

}  // namespace

ProjectPoints ProjectPointTable(const ProjectData& data) {
  ProjectPoints out;
  const auto decimals = ProjectDecimals(data, &out.error);
  if (!decimals) return out;
  out.physical = ProjectTransformIsSet(data);
  // Method 0 has no physical columns anyway; an unset transformation shows what method 0 shows.
  const int method = out.physical ? data.Method : tmNone;
  out.table = BuildPointTable(data.Lines, method, data.Cx, data.Cy, data.ScaleUnit, *decimals,
                              ProjectMarkerRegion(method, data.Cx, data.Markers).side);
  const PointSdColumns sd(data, out.physical);
  // rows[r] describes cells[r], so each row's info reaches Append beside its cells.
  for (std::size_t r = 0; r < out.table.cells.size(); ++r)
    sd.Append(out.table.cells[r], out.table.rows[r]);
  out.ok = true;
  return out;
}

ProjectPoints ForEachProjectPointRow(const ProjectData& data, const PointRowFn& row) {
  ProjectPoints out;
  const auto decimals = ProjectDecimals(data, &out.error);
  if (!decimals) return out;
  out.physical = ProjectTransformIsSet(data);
  const int method = out.physical ? data.Method : tmNone;
  const PointSdColumns sd(data, out.physical);
  // withSd is reused across rows so its storage is kept; the callback may use it only during its
  // call.
  std::vector<std::string> withSd;
  ForEachPointTableRow(
      data.Lines, method, data.Cx, data.Cy, data.ScaleUnit, *decimals,
      [&](const std::vector<std::string>& cells, PointRowInfo info) {
        // The cells arrive as const, so they are copied before the deviation columns are appended.
        withSd = cells;
        sd.Append(withSd, info);
        row(withSd, info);
      },
      ProjectMarkerRegion(method, data.Cx, data.Markers).side);
  // There is no failure after the decimals check; every row has already gone to the callback.
  out.ok = true;
  return out;
}

}  // namespace zelko
