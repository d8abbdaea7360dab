/*
 * Turns the groups (TLine) into rows of cell texts for the point, group and result tables, and
 * maps between a point-table row and the group and point it shows. The point table is produced one
 * row at a time by ForEachPointTableRow; BuildPointTable collects those rows, and PointTableCell
 * formats a single cell for a view that shows only part of the table. PointTableIndex keeps where
 * each group's rows start, so a row number can be resolved without building any texts. The result
 * table orders groups by category and adds totals. FillResultGrid later walks that table and
 * depends on the row layout BuildResultTable produced.
 */
#include "measure/tables.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "coords/transform.h"
#include "document/numbers.h"
#include "measure/calculation.h"
#include "measure/formats.h"

namespace zelko {

std::string GroupLabel(std::uint8_t lineType, int index) {
  static const char* const kLetters[] = {"L", "C", "P"};
  // A line type past the last letter gives "?" instead of reading past the array.
  const char* letter = lineType <= ltPoints ? kLetters[lineType] : "?";
  return letter + std::to_string(index + 1);
}

std::string GroupLabel(const std::vector<TLine>& lines, int index) {
  // An out-of-range index gives an empty label rather than throwing.
  if (index < 0 || static_cast<std::size_t>(index) >= lines.size()) return {};
  return GroupLabel(lines[static_cast<std::size_t>(index)].LineType, index);
}

namespace {

// A positive whole number in ASCII digits, or nullopt.
std::optional<int> ParsePositive(std::string_view text) {
  // The digit check also rejects signs and spaces, which from_chars would otherwise stop at or
  // accept.
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  int value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A digit run too large for int fails with result_out_of_range, and "0" fails the value check,
  // so both give nullopt.
  if (ec != std::errc() || ptr != text.data() + text.size() || value < 1) return std::nullopt;
  return value;
}

// Length of the UTF-8 sequence starting at text[0], so the "first character" of a cell the
// user typed into is a whole character.
std::size_t FirstCharLength(const std::string& text) {
  if (text.empty()) return 0;
  const auto lead = static_cast<unsigned char>(text[0]);
  // Bytes 0x80 to 0xBF are continuation bytes and cannot start a sequence, so they count as one
  // byte. The min keeps a truncated sequence inside the string.
  std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return std::min(len, text.size());
}

}  // namespace

std::optional<int> ParseGroupLabel(const std::string& label) {
  // The first character is skipped whatever it is, so "C2", "L2" and "?2" all give 1. Trailing
  // text such as kOutsideMarkersSign makes the rest non-numeric and gives nullopt, as do an empty
  // label and "C0".
  const auto number = ParsePositive(std::string_view(label).substr(FirstCharLength(label)));
  if (!number) return std::nullopt;
  return *number - 1;
}

std::string CategoryName(const std::vector<std::string>& categoryNames, int sort) {
  if (sort < 0 || static_cast<std::size_t>(sort) >= categoryNames.size()) return {};
  return categoryNames[static_cast<std::size_t>(sort)];
}

std::vector<std::string> CategoryChooserItems(const std::vector<std::string>& categoryNames) {
  std::vector<std::string> items;
  items.reserve(categoryNames.size());
  for (std::size_t r = 0; r < categoryNames.size(); ++r)
    items.push_back(std::to_string(r + 1) + ":" + categoryNames[r]);
  return items;
}

// The two physical columns exist only when a transformation method is chosen.
int PointTableColumns(int method) { return method == tmNone ? 5 : 7; }

std::vector<std::string> PointTableHeader(int method, int unit) {
  std::vector<std::string> header{"分類", "Group", "Point", "x(pixels)", "y(pixels)"};
  if (PointTableColumns(method) == 7) {
    header.push_back(PhysicalCaptionX(unit));
    header.push_back(PhysicalCaptionY(unit));
  }
  return header;
}

std::string PointTableCell(const TLine& line, int group, std::size_t point, int column, int method,
                           const std::vector<double>& cx, const std::vector<double>& cy, int unit,
                           int decimals, int side) {
  const TMarker& p = line.Points.at(point);
  switch (column) {
    case 0:
      return std::to_string(line.Sort + 1);
    case 1:
      return GroupLabel(line.LineType, group);
    case 2:
      return p.nm.empty() ? std::to_string(point + 1) : p.nm.str();
    case 3:
      // Image coordinates always show one decimal, whatever the project's decimals.
      return FormatFixed(p.x, 1);
    case 4:
      return FormatFixed(p.y, 1);
    case 5:
    case 6:
      if (PointTableColumns(method) != 7) return {};
      // Only a projective fit with a known side is checked: a denominator of zero or NaN, or one
      // of the opposite sign, fails the strict test and leaves X and Y empty. With side 0 every
      // point is evaluated.
      if (method == tmProjective && side != 0 && !(side * ProjectiveDenominator(cx, p.x, p.y) > 0))
        return {};
      return FormatPicture(EvaluateTransform(method, column == 5 ? cx : cy, p.x, p.y),
                           PositionFormat(unit, decimals));
    default:
      return {};
  }
}

std::vector<std::string> PointTableRow(const TLine& line, int group, std::size_t point, int method,
                                       const std::vector<double>& cx, const std::vector<double>& cy,
                                       int unit, int decimals, int side) {
  const int columns = PointTableColumns(method);
  std::vector<std::string> row;
  // Every row has exactly PointTableColumns(method) cells, so the header and body rows line up.
  row.reserve(static_cast<std::size_t>(columns));
  for (int c = 0; c < columns; ++c)
    row.push_back(PointTableCell(line, group, point, c, method, cx, cy, unit, decimals, side));
  return row;
}

PointTableIndex::PointTableIndex(const std::vector<TLine>& lines) {
  // For groups with 3, 0 and 2 used points, starts_ becomes {0, 3, 3, 5}. The final entry is the
  // row count that Rows() returns.
  starts_.reserve(lines.size() + 1);
  std::size_t row = 0;
  for (const TLine& line : lines) {
    starts_.push_back(row);
    row += UsedPointCount(line);
  }
  starts_.push_back(row);
}

std::optional<PointRowInfo> PointTableIndex::At(std::size_t row) const {
  // Row 0 is the header, so valid rows are 1 to Rows().
  if (row < 1 || row > Rows()) return std::nullopt;
  const std::size_t r = row - 1;
  // The last group starting at or before r; groups without points start where the next does.
  const auto it = std::upper_bound(starts_.begin(), starts_.end() - 1, r) - 1;
  const std::size_t g = static_cast<std::size_t>(it - starts_.begin());
  return PointRowInfo{static_cast<int>(g), static_cast<int>(r - *it)};
}

std::vector<std::size_t> PointTableIndex::WidestRows(const std::vector<TLine>& lines, int method,
                                                     const std::vector<double>& cx,
                                                     const std::vector<double>& cy) const {
  std::vector<std::size_t> rows;
  // An index built from another group list would give rows for the wrong points, so a size
  // mismatch returns nothing.
  if (Rows() == 0 || lines.size() + 1 != starts_.size()) return rows;
  std::size_t sortRow = 0, labelRow = 0, minX = 0, maxX = 0, minY = 0, maxY = 0;
  int maxSort = -1;
  std::size_t longest = 0;
  double loX = 0, hiX = 0, loY = 0, hiY = 0;
  bool first = true;
  const bool physical = PointTableColumns(method) == 7;
  std::size_t minPX = 0, maxPX = 0, minPY = 0, maxPY = 0;
  double loPX = 0, hiPX = 0, loPY = 0, hiPY = 0;
  for (std::size_t g = 0; g < lines.size(); ++g) {
    const TLine& line = lines[g];
    const std::size_t n = UsedPointCount(line);
    if (n == 0) continue;
    // The strict comparison keeps the first group that has the largest Sort, and its first row
    // stands for that category column.
    if (line.Sort > maxSort) {
      maxSort = line.Sort;
      sortRow = starts_[g] + 1;
    }
    for (std::size_t j = 0; j < n; ++j) {
      const TMarker& p = line.Points[j];
      const std::size_t row = starts_[g] + j + 1;
      // This length is measured in bytes, so it approximates the displayed width of the label.
      const std::size_t length = p.nm.empty() ? std::to_string(j + 1).size() : p.nm.str().size();
      if (length > longest) longest = length, labelRow = row;
      // first seeds every minimum and maximum from the first point, so the zero initial values
      // never win.
      if (first || p.x < loX) loX = p.x, minX = row;
      if (first || p.x > hiX) hiX = p.x, maxX = row;
      if (first || p.y < loY) loY = p.y, minY = row;
      if (first || p.y > hiY) hiY = p.y, maxY = row;
      if (physical) {
        // The transformation is evaluated directly here, without the projective side check that
        // PointTableCell applies.
        const double X = EvaluateTransform(method, cx, p.x, p.y);
        const double Y = EvaluateTransform(method, cy, p.x, p.y);
        if (first || X < loPX) loPX = X, minPX = row;
        if (first || X > hiPX) hiPX = X, maxPX = row;
        if (first || Y < loPY) loPY = Y, minPY = row;
        if (first || Y > hiPY) hiPY = Y, maxPY = row;
      }
      first = false;
    }
  }
  // The last row has the largest group number.
  rows = {sortRow, Rows(), labelRow, minX, maxX, minY, maxY};
  if (physical) rows.insert(rows.end(), {minPX, maxPX, minPY, maxPY});
  std::sort(rows.begin(), rows.end());
  // One row can hold several extremes, so duplicates are removed. The result is sorted, unique,
  // 1-based row numbers.
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

PointTable BuildPointTable(const std::vector<TLine>& lines, int method,
                           const std::vector<double>& cx, const std::vector<double>& cy, int unit,
                           int decimals, int side) {
  // Starts at 1 to count the header row.
  std::size_t total = 1;
  for (const TLine& line : lines) total += UsedPointCount(line);
  PointTable table;
  table.cells.reserve(total);
  table.rows.reserve(total);
  ForEachPointTableRow(
      lines, method, cx, cy, unit, decimals,
      [&](const std::vector<std::string>& cells, PointRowInfo info) {
        table.cells.push_back(cells);
        table.rows.push_back(info);
      },
      side);
  return table;
}

void ForEachPointTableRow(const std::vector<TLine>& lines, int method,
                          const std::vector<double>& cx, const std::vector<double>& cy, int unit,
                          int decimals, const PointRowFn& row, int side) {
  // The header row is passed a default PointRowInfo, so its group and point are -1.
  row(PointTableHeader(method, unit), {});
  for (std::size_t g = 0; g < lines.size(); ++g) {
    const std::size_t n = UsedPointCount(lines[g]);
    for (std::size_t j = 0; j < n; ++j)
      row(PointTableRow(lines[g], static_cast<int>(g), j, method, cx, cy, unit, decimals, side),
          {static_cast<int>(g), static_cast<int>(j)});
  }
}

std::optional<int> PointTableRowOf(const std::vector<TLine>& lines, int group, int point) {
  if (group < 0 || static_cast<std::size_t>(group) >= lines.size() || point < 0 ||
      static_cast<std::size_t>(point) >= UsedPointCount(lines[static_cast<std::size_t>(group)]))
    return std::nullopt;
  // With used counts 3, 0 and 2, group 2 point 0 gives 1 + 3 + 0 = 4. The long long sum cannot
  // overflow where an int sum could.
  long long row = 1 + point;
  for (int g = 0; g < group; ++g) row += static_cast<long long>(UsedPointCount(lines[g]));
  if (row > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(row);
}

std::optional<PointRef> ParsePointRow(const std::string& groupCell, const std::string& pointCell) {
  const auto group = ParseGroupLabel(groupCell);
  // A point cell holding a typed name rather than a number gives nullopt, even though the table
  // shows such names.
  const auto point = ParsePositive(pointCell);
  if (!group || !point) return std::nullopt;
  return PointRef{*group, *point - 1};
}

void FillEmptyPointLabels(std::vector<TLine>& lines) {
  // Every stored point is covered, not only the used count that the point table shows.
  for (TLine& line : lines)
    for (std::size_t j = 0; j < line.Points.size(); ++j)
      if (line.Points[j].nm.empty())
        line.Points[j].nm = PointLabel::Number(static_cast<std::uint32_t>(j + 1));
}

TableCells BuildGroupTable(const std::vector<TLine>& lines,
                           const std::vector<std::string>& categoryNames) {
  TableCells cells{{"No.", "Group", "分類"}};
  cells.reserve(lines.size() + 1);
  for (std::size_t i = 0; i < lines.size(); ++i)
    cells.push_back({std::to_string(i + 1), GroupLabel(lines[i].LineType, static_cast<int>(i)),
                     CategoryName(categoryNames, lines[i].Sort)});
  return cells;
}

ResultTable BuildResultTable(const std::vector<TLine>& lines,
                             const std::vector<std::string>& categoryNames, int unit, int decimals,
                             bool ground) {
  const std::string u = ResultUnitText(unit);
  const ResultFormats formats = CalculationFormats(unit, decimals);
  ResultTable table;
  table.cells.push_back({"分類", "Group", (ground ? "地上距離(" : "長さ(") + u + ")",
                         (ground ? "地上面積(" : "面積(") + u + "^2)", "点数"});
  // rows[0] is the header's default ResultRowInfo, so rows stays parallel to cells.
  table.rows.push_back({});

  // The groups of each category in group order, categories in the order of their first group.
  std::vector<int> blockOfSort;
  std::vector<std::vector<int>> blocks;
  for (std::size_t g = 0; g < lines.size(); ++g) {
    // blockOfSort maps a category to its block, with -1 for a category not seen yet. Sorts 1, 0, 1
    // give blocks [[0, 2], [1]]: category 1's groups 0 and 2 and their total come first, then
    // group 1 alone.
    const std::size_t s = lines[g].Sort;
    if (s >= blockOfSort.size()) blockOfSort.resize(s + 1, -1);
    if (blockOfSort[s] < 0) {
      blockOfSort[s] = static_cast<int>(blocks.size());
      blocks.emplace_back();
    }
    blocks[static_cast<std::size_t>(blockOfSort[s])].push_back(static_cast<int>(g));
  }

  // One header, one row per group, and at most one total per category is the upper bound.
  table.cells.reserve(1 + lines.size() + blocks.size());
  table.rows.reserve(table.cells.capacity());
  for (const std::vector<int>& block : blocks) {
    const int sort = lines[static_cast<std::size_t>(block.front())].Sort;
    const std::string name = CategoryName(categoryNames, sort);
    double length = 0, area = 0;
    long long points = 0;
    for (int g : block) {
      const TLine& line = lines[static_cast<std::size_t>(g)];
      table.cells.push_back(
          {g == block.front() ? name : std::string(),
           GroupLabel(line.LineType, g) + (line.OutsideMarkers ? kOutsideMarkersSign : ""),
           FormatPicture(line.Length, formats.length), FormatPicture(line.Area, formats.area),
           std::to_string(line.NumPoints)});
      table.rows.push_back({ResultRowKind::Group, g, sort, line.Length, line.Area});
      length += line.Length;
      area += line.Area;
      points += line.NumPoints;
    }
    // A category with one group gets no total, because the total would repeat that group's row.
    if (block.size() >= 2) {
      table.cells.push_back({name, "合計", FormatPicture(length, formats.length),
                             FormatPicture(area, formats.area), std::to_string(points)});
      table.rows.push_back({ResultRowKind::Total, -1, sort, length, area});
    }
  }
  return table;
}

void FillResultGrid(ResultTable& table, const std::vector<double>& lengthGrid,
                    const std::vector<double>& areaGrid) {
  // Groups outside the given vectors get NaN, which then also makes their category total NaN.
  const auto at = [](const std::vector<double>& v, int g) {
    return g >= 0 && static_cast<std::size_t>(g) < v.size() ? v[static_cast<std::size_t>(g)]
                                                            : std::nan("");
  };
  double length = 0, area = 0;
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    ResultRowInfo& row = table.rows[r];
    if (row.kind == ResultRowKind::Group) {
      // A category's groups come together, ahead of its total.
      const ResultRowInfo& before = table.rows[r - 1];
      if (before.kind != ResultRowKind::Group || before.sort != row.sort) length = area = 0;
      row.lengthGrid = at(lengthGrid, row.group);
      row.areaGrid = at(areaGrid, row.group);
      length += row.lengthGrid;
      area += row.areaGrid;
    } else if (row.kind == ResultRowKind::Total) {
      row.lengthGrid = length;
      row.areaGrid = area;
    }
  }
}

}  // namespace zelko
