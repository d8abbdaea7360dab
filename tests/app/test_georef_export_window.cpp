// The picture placed on the map from the file menu: the world file read back against a marker's
// pixel, the GeoTIFF's tags against the same marker, and the refusals that write nothing.
#include <geo_tiffp.h>
#include <geotiff.h>
#include <geovalues.h>
#include <tiffio.h>
#include <xtiffio.h>

#include <QDir>
#include <QPainter>
#include <QProcess>
#include <cmath>
#include <sstream>

#include "app_fixture.h"
#include "coords/transform.h"
#include "document/numbers.h"
#include "document/project_file.h"

namespace zelko::testing {
namespace {

constexpr int kDotX = 57, kDotY = 101;  // the red square's middle pixel, where the marker sits

// The centroid of the reddish pixels, in continuous positions (pixel centres at + 0.5);
// transparent pixels do not count.
QPointF RedCentroid(const QImage& image) {
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  double sx = 0, sy = 0, n = 0;
  for (int y = 0; y < rgba.height(); ++y)
    for (int x = 0; x < rgba.width(); ++x) {
      const QColor c = rgba.pixelColor(x, y);
      if (c.alpha() > 0 && c.red() > 160 && c.green() < 100 && c.blue() < 100)
        sx += x + 0.5, sy += y + 0.5, n += 1;
    }
  EXPECT_GT(n, 0);
  return n > 0 ? QPointF(sx / n, sy / n) : QPointF();
}

// The RGBA picture of a GeoTIFF, read as libtiff reads it.
QImage ReadTiff(const QString& path) {
  TIFF* tif = XTIFFOpen(path.toLocal8Bit().constData(), "r");
  EXPECT_NE(tif, nullptr);
  if (!tif) return {};
  std::uint32_t w = 0, h = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  QImage image(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGBA8888);
  for (std::uint32_t y = 0; y < h; ++y) TIFFReadScanline(tif, image.scanLine(int(y)), y, 0);
  XTIFFClose(tif);
  return image;
}

class GeoExportWindowTest : public WindowTest {
 protected:
  // A grey 240 x 160 photograph with a red square around (kDotX, kDotY), and a project on it
  // in metres with the given fit (X typed as northing); its one marker sits on the square
  // with the fit's coordinates typed. The project is opened, and given the system crs.
  void Open(int method, std::vector<double> cx, std::vector<double> cy, const char* crs,
            int unit = 4) {
    QImage img(240, 160, QImage::Format_RGB888);
    img.fill(QColor(90, 90, 90));
    QPainter(&img).fillRect(kDotX - 2, kDotY - 2, 5, 5, Qt::red);
    ASSERT_TRUE(img.save(TempPath("photo.bmp"), "BMP"));
    ProjectData d;
    d.ImagePath = "photo.bmp";
    d.Method = method;
    d.ScaleUnit = unit;
    d.Header = method > kLastMethod281 ? kProjectHeader29 : kProjectHeader;
    if (!cx.empty()) {
      northing = EvaluateTransform(method, cx, kDotX + 0.5, kDotY + 0.5);
      easting = EvaluateTransform(method, cy, kDotX + 0.5, kDotY + 0.5);
      d.Markers = {{(kDotX * 10 + 5), (kDotY * 10 + 5), FormatGeneral15(northing),
                    FormatGeneral15(easting)}};
    }
    d.Cx = std::move(cx);
    d.Cy = std::move(cy);
    Failure failure;
    ASSERT_TRUE(WriteProjectFile(TempPath("site.pqs").toStdString(), d, &failure)) << failure;
    Start({TempPath("site.pqs")});
    ASSERT_EQ(form->State().ProjectFile, TempPath("site.pqs"));
    form->Doc().SetCrs(crs);
    TakeMessages();
  }
  QStringList Files() const {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
  }
  // A new window in place of the old one, its document left unsaved.
  void Restart() {
    form->Doc().MarkSaved();
    form = std::make_unique<TForm1>(dialogs);
    TakeMessages();
  }
  void Export(int what, const QString& file, int filter = 0) {
    dialogs.choices.push_back(what);
    dialogs.saveFiles.push_back(file);
    dialogs.saveFilterIndexes.push_back(filter);
    ASSERT_TRUE(Action("ExportImage")->isEnabled());
    Action("ExportImage")->trigger();
  }

  double northing = 0, easting = 0;  // the marker's typed X and Y
};

// Northing X = 2000 - 0.5·y + 0.1·x, easting Y = 500 + 0.5·x + 0.1·y: half a metre a pixel,
// turned a little.
const std::vector<double> kNorthing{2000, 0.1, -0.5};
const std::vector<double> kEasting{500, 0.5, 0.1};

TEST_F(GeoExportWindowTest, TheWorldFilePutsTheMarkersPixelWhereItWasTyped) {
  Open(tmAffine, kNorthing, kEasting, "EPSG:6677");
  QStringList names;
  for (QAction* a : form->File1->actions()) names << a->objectName();
  EXPECT_EQ(names.indexOf("ExportImage"), names.indexOf("PictureSave") + 1);
  EXPECT_EQ(Action("ExportImage")->text(), "画像のエクスポート(&G)...");

  Export(0, TempPath("map.jpg"));
  EXPECT_EQ(TakeMessages(), QStringList());
  EXPECT_EQ(dialogs.choiceItems.back(),
            (QStringList{"地理参照付きの画像（ワールドファイルと .prj）", "正射変換した GeoTIFF"}));
  EXPECT_EQ(dialogs.filePresets.back(), TempPath("site_地理参照.jpg"));
  // Easting first, as a GIS reads it; within a pixel of the picture as the window made it.
  const auto expectMarkerPlaced = [&](const QString& picture, const QString& worldFile) {
    SCOPED_TRACE(picture.toStdString());
    std::istringstream w(ReadAll(worldFile).toStdString());
    double A, D, B, E, C, F;
    if (!(w >> A >> D >> B >> E >> C >> F)) {
      ADD_FAILURE() << "no world file";
      return 0;
    }
    const QImage image(picture);
    const QPointF dot = RedCentroid(image);
    const double col = dot.x() - 0.5, row = dot.y() - 0.5;
    const double pixel = std::hypot(A, D);
    EXPECT_NEAR(A * col + B * row + C, easting, pixel);
    EXPECT_NEAR(D * col + E * row + F, northing, pixel);
    return image.width();
  };
  const int width = expectMarkerPlaced(TempPath("map.jpg"), TempPath("map.jgw"));
  EXPECT_TRUE(ReadAll(TempPath("map.prj")).startsWith("PROJCS[\"JGD_2011_Japan_Zone_9\""));

  // Enlarged, the picture is larger and its world file says so; the BMP filter names the
  // picture .bmp and its world file .bpw.
  Tool("ToolButtonEnlarge")->click();
  Export(0, TempPath("plain"), 1);
  EXPECT_GT(expectMarkerPlaced(TempPath("plain.bmp"), TempPath("plain.bpw")), width);

  // A .prj of that name is replaced only after the user agrees.
  WriteAll(TempPath("map.prj"), "old");
  dialogs.answers.push_back(MsgResult::No);
  Export(0, TempPath("map.jpg"));
  EXPECT_EQ(TakeMessages(),
            QStringList{"同名のファイルが存在します。\n上書き保存してよろしいですか。"});
  EXPECT_EQ(ReadAll(TempPath("map.prj")), "old");
  dialogs.answers.push_back(MsgResult::Yes);
  Export(0, TempPath("map.jpg"));
  EXPECT_TRUE(ReadAll(TempPath("map.prj")).startsWith("PROJCS["));
}

TEST_F(GeoExportWindowTest, TheGeoTiffOfAnyFitIsTheCommandLinesAndHoldsTheMarker) {
  // A plane photographed at a slant, the rows further down smaller on the map:
  // X = 2000 - 0.5·y / (1 + y/1000), Y = 500 + 0.5·x / (1 + y/1000).
  const std::vector<double> cx{2000, 0, 1.5, 0, 0.001};
  const std::vector<double> cy{500, 0.5, 0.5, 0, 0.001};
  Open(tmProjective, cx, cy, "EPSG:6677");
  Export(1, TempPath("ortho"));  // the offered resolution kept
  ASSERT_EQ(TakeMessages(), QStringList{"正射変換した画像の 1 ピクセルの大きさ（m）："});
  EXPECT_EQ(dialogs.filePresets.back(), TempPath("site_正射変換.tif"));
  const QByteArray written = ReadAll(TempPath("ortho.tif"));
  ASSERT_FALSE(written.isEmpty());
  QProcess cli;
  cli.start(ZELKO_CLI, {"image", TempPath("site.pqs"), "--rectify", "auto", "--crs", "EPSG:6677",
                        "-o", TempPath("cli.tif")});
  ASSERT_TRUE(cli.waitForFinished(30000));
  ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
  EXPECT_EQ(written, ReadAll(TempPath("cli.tif")));

  TIFF* tif = XTIFFOpen(TempPath("ortho.tif").toLocal8Bit().constData(), "r");
  ASSERT_NE(tif, nullptr);
  std::uint16_t n = 0;
  double *scale = nullptr, *tie = nullptr;
  ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_GEOPIXELSCALE, &n, &scale));
  ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_GEOTIEPOINTS, &n, &tie));
  const double resolution = scale[0], west = tie[3], north = tie[4];
  GTIF* gt = GTIFNew(tif);
  unsigned short code = 0;
  EXPECT_EQ(GTIFKeyGetSHORT(gt, ProjectedCSTypeGeoKey, &code, 0, 1), 1);
  EXPECT_EQ(code, 6677);
  GTIFFree(gt);
  XTIFFClose(tif);
  // The image's own ground resolution was offered as the default.
  EXPECT_NEAR(dialogs.inputDefaults.back().toDouble(), resolution, resolution * 1e-5);
  const QPointF dot = RedCentroid(ReadTiff(TempPath("ortho.tif")));
  EXPECT_NEAR(west + dot.x() * resolution, easting, resolution);
  EXPECT_NEAR(north - dot.y() * resolution, northing, resolution);

  dialogs.inputs = {"0.25"};
  Export(1, TempPath("fine.tif"));
  EXPECT_NEAR(ReadTiff(TempPath("fine.tif")).width(),
              ReadTiff(TempPath("ortho.tif")).width() * resolution / 0.25, 2);
  for (const char* typed : {"0", "-1", "abc"}) {
    dialogs.inputs = {typed};
    Export(1, TempPath("bad.tif"));
    EXPECT_EQ(dialogs.LastMessage(),
              QString("1 ピクセルの大きさ「%1」は 0 より大きい数ではありません。").arg(typed));
  }
  EXPECT_FALSE(QFile::exists(TempPath("bad.tif")));
  dialogs.saveFiles.clear();  // the answers no chooser took
  dialogs.saveFilterIndexes.clear();
}

TEST_F(GeoExportWindowTest, WhatCannotBePlacedOnTheMapWritesNothing) {
  struct Case {
    const char* name;
    int method;
    std::vector<double> cx, cy;
    const char* crs;
    int unit;
    const char* message;
  };
  const Case cases[] = {
      {"no system", tmAffine, kNorthing, kEasting, "", 4, "座標系が設定されていない"},
      {"no fit", tmAffine, {}, {}, "EPSG:6677", 4, "座標変換がまだ完了していません"},
      {"none", tmNone, {}, {}, "EPSG:6677", 4, "無変換"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.method, c.cx, c.cy, c.crs, c.unit);
    const QStringList before = Files();
    Export(0, TempPath("map.jpg"));
    const QStringList messages = TakeMessages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(c.message)) << messages[0].toStdString();
    EXPECT_TRUE(dialogs.choiceItems.empty());  // refused before anything is asked
    EXPECT_EQ(Files(), before);
    dialogs.choices.clear();
    dialogs.saveFiles.clear();
    dialogs.saveFilterIndexes.clear();
    Restart();
  }

  // No world file for a bilinear fit: the GeoTIFF is offered first, the world file refused.
  Open(tmBilinear, {2000, 0, -0.5, 1e-4}, {500, 0.5, 0, 1e-4}, "EPSG:6677");
  const QStringList before = Files();
  Export(0, TempPath("map.jpg"));
  EXPECT_TRUE(dialogs.LastMessage().contains("GeoTIFF")) << dialogs.LastMessage().toStdString();
  EXPECT_TRUE(dialogs.fileFilters.isEmpty());
  EXPECT_EQ(Files(), before);
  dialogs.saveFiles.clear();
  dialogs.saveFilterIndexes.clear();
  Restart();

  // A picture that cannot be written leaves no world file and .prj of its name.
  Open(tmAffine, kNorthing, kEasting, "EPSG:6677");
  ASSERT_TRUE(QDir(dir.path()).mkdir("taken.jpg"));
  dialogs.answers.push_back(MsgResult::Yes);  // "taken.jpg" exists: overwrite it
  Export(0, TempPath("taken.jpg"));
  EXPECT_TRUE(dialogs.LastMessage().startsWith("ファイル " + TempPath("taken.jpg") +
                                               " の書き込みに失敗しました。"))
      << dialogs.LastMessage().toStdString();
  EXPECT_FALSE(QFile::exists(TempPath("taken.jgw")));
  EXPECT_FALSE(QFile::exists(TempPath("taken.prj")));
}

}  // namespace
}  // namespace zelko::testing
