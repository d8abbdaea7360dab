// The coordinate system chosen on the coordinate page: typed or picked in its chooser, an edit
// that fixes the unit and can be undone, the marker table's axis names, the ground values of the
// calculation under their own captions, and the 2.9 file that keeps the system.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <algorithm>

#include "../measure/groups_support.h"
#include "app/area_page.h"
#include "app/coord_page.h"
#include "app_fixture.h"
#include "coords/transform.h"
#include "document/project_file.h"
#include "measure/project_tables.h"

namespace zelko::testing {
namespace {

using test::Group;

constexpr char kZoneIX[] = "JGD2011 平面直角座標系 IX (EPSG:6677)";

class CrsWindowTest : public WindowTest {
 protected:
  // Plane rectangular IX typed in metres on a 400 × 300 photograph: X (northing) = -30000 - 10 y,
  // Y (easting) = 20000 + 10 x; a triangle traced counter-clockwise as the photograph shows it.
  // Six markers with a few centimetres of error determine the same fit.
  ProjectData Project(const std::string& crs = "") {
    ProjectData d;
    d.ImagePath = "photo.bmp";
    d.Method = tmAffine;
    d.ScaleUnit = 4;
    d.Crs = crs;
    d.Cx = {-30000, 0, -10};
    d.Cy = {20000, 10, 0};
    const int at[6][2] = {{20, 20}, {380, 30}, {30, 280}, {370, 270}, {200, 150}, {100, 200}};
    for (int k = 0; k < 6; ++k)
      d.Markers.push_back({static_cast<std::uint16_t>(at[k][0] * 10),
                           static_cast<std::uint16_t>(at[k][1] * 10),
                           std::to_string(-30000 - 10 * at[k][1] + 0.02 * (k % 3 - 1)),
                           std::to_string(20000 + 10 * at[k][0] + 0.03 * (k % 2))});
    d.Lines = {Group(ltClosed, 0, {{100, 100}, {100, 200}, {200, 200}})};
    return d;
  }
  QString OpenProject(const ProjectData& d) {
    MakeImage("photo.bmp", 400, 300);
    const QString path = TempPath("site.pqs");
    Failure error;
    EXPECT_TRUE(WriteProjectFile(path.toStdString(), d, &error)) << error;
    Start({path});
    EXPECT_EQ(form->State().ProjectFile, path);
    return path;
  }

  QComboBox* Chooser() { return Find<QComboBox>("ComboCrs"); }
  void TypeCrs(const QString& text) {
    QLineEdit* edit = Chooser()->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  }
  // Opens the chooser's list and walks to the item with the arrow keys, as a user does.
  void PickCrs(const QString& label) {
    QComboBox* combo = Chooser();
    const int index = combo->findText(label);
    ASSERT_GE(index, 0) << label.toStdString();
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
    QAbstractItemView* view = combo->view();
    ASSERT_TRUE(view->isVisible());
    for (int row = std::max(0, view->currentIndex().row()); row != index;
         row += row < index ? 1 : -1)
      QTest::keyClick(view, row < index ? Qt::Key_Down : Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Return);
  }
  void Calculate() {
    if (!form->State().isAreaMode) Tool("ToolButtonAreaMode")->click();
    ASSERT_TRUE(Action("CalculateMenu")->isEnabled());
    Action("CalculateMenu")->trigger();
  }
  StringGrid* Results() { return form->pageArea->StringGrid3; }
};

TEST_F(CrsWindowTest, ASystemTypedFixesTheUnitAndTheCalculationGivesGroundValues) {
  const ProjectData d = Project();
  const QString path = OpenProject(d);
  QComboBox* unit = form->pageCoord->ComboBoxScaleUnit;
  EXPECT_EQ(Chooser()->currentText(), "なし");
  EXPECT_EQ(Chooser()->count(), 33);
  EXPECT_TRUE(unit->isEnabled());
  StringGrid* markers = form->pageCoord->StringGrid1;
  EXPECT_EQ(markers->Cells(3, 0), "X(m)");

  TypeCrs("6677");
  EXPECT_TRUE(TakeMessages().isEmpty());
  EXPECT_EQ(form->Doc().Data().Crs, "EPSG:6677");
  EXPECT_EQ(Chooser()->currentText(), kZoneIX);
  EXPECT_EQ(form->Doc().UndoName(), "座標系");
  EXPECT_EQ(unit->currentText(), "m");
  EXPECT_FALSE(unit->isEnabled());
  EXPECT_EQ(markers->Cells(3, 0), "X[北](m)");
  EXPECT_EQ(markers->Cells(4, 0), "Y[東](m)");

  // A text that names no system changes nothing and says why.
  TypeCrs("JGD2011");
  EXPECT_EQ(TakeMessages(),
            QStringList({"座標系「JGD2011」を読み取れません。EPSG:6677 や 6677 のように EPSG "
                         "コードで指定して下さい。"}));
  EXPECT_EQ(form->Doc().Data().Crs, "EPSG:6677");
  EXPECT_EQ(Chooser()->currentText(), kZoneIX);
  // Degrees: the typed markers are metres, so the unit follows only when the user agrees.
  dialogs.answers = {MsgResult::No};
  TypeCrs("EPSG:4326");
  EXPECT_EQ(TakeMessages(),
            QStringList({"座標系 WGS 84 経緯度 (EPSG:4326) の単位は「度」です。単位を「m」から変えます。\n"
                         "入力済みの物理座標と座標変換式は変換されません。よろしいですか。"}));
  EXPECT_EQ(form->Doc().Data().Crs, "EPSG:6677");
  EXPECT_EQ(Chooser()->currentText(), kZoneIX);
  dialogs.answers = {MsgResult::Yes};
  TypeCrs("EPSG:4326");
  EXPECT_EQ(TakeMessages().size(), 1);
  EXPECT_EQ(form->Doc().Data().ScaleUnit, 6);
  Action("Undo1")->trigger();
  EXPECT_EQ(form->Doc().Data().Crs, "EPSG:6677");
  EXPECT_EQ(unit->currentText(), "m");

  // Saved, the project is a 2.9 file naming its system.
  Action("ResaveProject")->trigger();
  TakeMessages();
  const ProjectReadResult saved = ReadProjectFile(path.toStdString());
  ASSERT_EQ(saved.Status, ProjectReadStatus::Ok) << saved.Error;
  EXPECT_EQ(saved.Data.Header, "Zelko Version 2.9 ");
  EXPECT_EQ(saved.Data.Crs, "EPSG:6677");

  // Measured, the triangle has its ground values under their own captions.
  Calculate();
  ProjectData withCrs = d;
  withCrs.Crs = "EPSG:6677";
  const ProjectResults expected = ProjectResultTable(withCrs);
  ASSERT_TRUE(expected.ok) << expected.error;
  EXPECT_EQ(Results()->Cells(2, 0), "地上距離(m)");
  EXPECT_EQ(Results()->Cells(3, 0), "地上面積(m^2)");
  for (int col : {2, 3}) {
    EXPECT_EQ(Results()->Cells(col, 1).toStdString(), expected.table.cells[1][col]);
  }
  // Positive, as traced on the photograph, and larger than the grid's 500000 m².
  const double area = Results()->Cells(3, 1).toDouble();
  EXPECT_GT(area, 500090);
  EXPECT_LT(area, 500100);

  // Undone, the system goes with the unit unlocked, and the table is the plane one again.
  Action("Undo1")->trigger();
  EXPECT_EQ(form->Doc().Data().Crs, "");
  EXPECT_EQ(Chooser()->currentText(), "なし");
  EXPECT_TRUE(unit->isEnabled());
  // Without a system the calculation is the plane one in the table's order: X first mirrors the
  // map, and the area comes out negative.
  Calculate();
  EXPECT_EQ(Results()->Cells(2, 0), "長さ(m)");
  EXPECT_EQ(Results()->Cells(3, 0), "面積(m^2)");
  EXPECT_EQ(Results()->Cells(3, 1), "-500000.00");
}

TEST_F(CrsWindowTest, AProjectNamingItsSystemShowsItAndTheListOffersNone) {
  OpenProject(Project("EPSG:6677"));
  EXPECT_EQ(Chooser()->currentText(), kZoneIX);
  EXPECT_FALSE(form->pageCoord->ComboBoxScaleUnit->isEnabled());
  EXPECT_EQ(form->pageCoord->StringGrid1->Cells(3, 0), "X[北](m)");

  // The exports carry the ground and grid values, and GeoJSON is offered for metres in a system:
  // the same bytes as zelko-cli prints.
  const auto exported = [&](int what, const QString& name) {
    dialogs.choices.push_back(what);
    dialogs.saveFilterIndexes.push_back(0);
    dialogs.saveFiles.push_back(TempPath(name));
    Action("ExportResults")->trigger();
    EXPECT_TRUE(TakeMessages().isEmpty());
    return ReadAll(TempPath(name));
  };
  const auto cli = [&](const QStringList& args) {
    QProcess p;
    p.start(ZELKO_CLI, args);
    EXPECT_TRUE(p.waitForFinished(30000));
    return p.readAllStandardOutput();
  };
  const QByteArray csv = exported(0, "r.csv");
  EXPECT_TRUE(
      csv.contains("地上距離(m),地上面積(m^2),点数,length_sd,area_sd,length_grid,area_grid"))
      << csv.toStdString();
  EXPECT_EQ(csv, cli({"results", "--full-precision", "--format", "csv", TempPath("site.pqs")}));
  const QByteArray geo = exported(2, "s.geojson");
  EXPECT_TRUE(geo.contains("\"coordinates\": [[[140.0")) << geo.toStdString();
  EXPECT_EQ(geo, cli({"results", "--format", "geojson", TempPath("site.pqs")}));

  // The markers' fit turns X north against the image by the system's definition: no word of
  // a mirror. Without the system the same fit is reported as one.
  const auto mirrorMessages = [&] {
    dialogs.answers.push_back(MsgResult::No);  // no grid
    QTest::mouseClick(form->pageCoord->ButtonSetMesh, Qt::LeftButton);
    int count = 0;
    for (const QString& m : TakeMessages()) count += m.contains("裏返します");
    return count;
  };
  EXPECT_EQ(mirrorMessages(), 0);

  PickCrs("WGS 84 / UTM 54N (EPSG:32654)");
  EXPECT_EQ(form->Doc().Data().Crs, "EPSG:32654");
  EXPECT_EQ(form->pageCoord->StringGrid1->Cells(3, 0), "X[東](m)");
  PickCrs("なし");
  EXPECT_EQ(form->Doc().Data().Crs, "");
  EXPECT_EQ(form->pageCoord->StringGrid1->Cells(3, 0), "X(m)");
  EXPECT_TRUE(form->pageCoord->ComboBoxScaleUnit->isEnabled());
  EXPECT_EQ(mirrorMessages(), 1);

  // Pixels have no system: the method "無変換" empties and locks the chooser.
  PickCrs(kZoneIX);
  ASSERT_EQ(form->Doc().Data().Crs, "EPSG:6677");
  QComboBox* method = form->pageCoord->ComboBoxGridMethod;
  method->setFocus();
  QTest::keyClick(method, Qt::Key_Home);
  ASSERT_EQ(form->Doc().Data().Method, tmNone);
  EXPECT_EQ(form->Doc().Data().Crs, "");
  EXPECT_EQ(Chooser()->currentText(), "なし");
  EXPECT_FALSE(Chooser()->isEnabled());
}

// A file naming a system this machine's PROJ does not know is refused as such, and the open
// document stays; the file is not touched.
TEST_F(CrsWindowTest, AProjectWithAnUnknownSystemIsRefusedWithItsReason) {
  const QString path = OpenProject(Project("EPSG:6677"));
  QByteArray bytes = ReadAll(path);
  const qsizetype at = bytes.lastIndexOf("EPSG:6677");
  ASSERT_GT(at, 0);
  bytes.replace(at, 9, "EPSG:9999");
  const QString unknown = TempPath("unknown.pqs");
  WriteAll(unknown, bytes);
  form->OpenProjectFile(unknown);
  const QStringList messages = TakeMessages();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(
      messages[0].startsWith("プロジェクトファイルの読み込みに失敗しました。\n"
                             "プロジェクトの座標系を使えません。"))
      << messages[0].toStdString();
  EXPECT_TRUE(messages[0].contains("EPSG:9999")) << messages[0].toStdString();
  EXPECT_EQ(form->State().ProjectFile, path);
  EXPECT_EQ(form->Doc().Data().Crs, "EPSG:6677");
  EXPECT_EQ(ReadAll(unknown), bytes);
}

}  // namespace
}  // namespace zelko::testing
