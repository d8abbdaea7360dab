// The picture placed on the map from the file menu: the working image with its world file and
// .prj, or the photograph rectified onto the map as a GeoTIFF. The window side of
// imaging/georeferenced_export.
#include <QApplication>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <optional>

#include "app/failure_text.h"
#include "app/form.h"
#include "app/window_images.h"
#include "coords/transform.h"
#include "document/numbers.h"
#include "geo/crs.h"
#include "imaging/georeference.h"
#include "imaging/georeferenced_export.h"
#include "imaging/rectify.h"
#include "imaging/working_image.h"
#include "measure/calculation.h"
#include "measure/formats.h"
#include "measure/project_tables.h"

namespace zelko {

namespace {

// Paths keep their native bytes, also those that are no UTF-8.
std::string S(const QString& s) { return NativePath(s); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

constexpr const char* kTitle = "画像のエクスポート";
constexpr const char* kOverwrite = "同名のファイルが存在します。\n上書き保存してよろしいですか。";

// The wait cursor while a long write runs.
struct BusyCursor {
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

void TForm1::ExportImageClick() {
  if (ImageFile().isEmpty() || images_->OriginalImage.Empty()) return;
  ProjectData d;
  CollectProject(ImageFile(), d, false);
  // The fit's image coordinates are those of the image turned by the angle in force.
  d.Angle = view_.RotationAngle;
  if (d.Method == tmNone) {
    Msg(MsgKind::Error,
        "変換方法が「無変換」なので、画像を地図の上に置けません。\n"
        "座標設定で変換方法を選び、座標変換式を設定して下さい。");
    return;
  }
  if (!isCoord() || !ProjectTransformIsSet(d)) {
    Msg(MsgKind::Error, kMsgNoTransform);
    return;
  }
  if (d.Crs.empty()) {
    Msg(MsgKind::Error,
        "座標系が設定されていないので、画像を地図の上に置けません。\n"
        "座標設定で、物理座標の座標系を選んで下さい。");
    return;
  }
  CrsResult found = Crs::FromText(d.Crs);
  if (!found.crs) {
    Msg(MsgKind::Error, "座標系 " + Q(d.Crs) + " を使えません。\n" + Q(found.error));
    return;
  }
  const Crs& crs = *found.crs;

  // The world file describes affine fits only; the GeoTIFF is offered first for the others.
  const bool affine = d.Method == tmLinear || d.Method == tmAffine;
  const int what = dialogs_.ChooseItem(
      kTitle, "書き出す形式：",
      {"地理参照付きの画像（ワールドファイルと .prj）", "正射変換した GeoTIFF"}, affine ? 0 : 1);
  if (what == 0) ExportGeoreferencedPicture(d, crs);
  if (what == 1) ExportRectifiedGeoTiff(d, crs);
}

QString TForm1::GeoExportPreset(const QString& suffix) {
  const QFileInfo source(state_.ProjectFile.isEmpty() ? ImageFile() : state_.ProjectFile);
  return WritableFolderFor(source.absoluteFilePath()) + "/" + source.completeBaseName() + suffix;
}

void TForm1::ExportGeoreferencedPicture(const ProjectData& d, const Crs& crs) {
  std::string why;
  if (!MakeWorldFile(d.Method, d.Cx, d.Cy, PixelAffine{}, crs.NorthingFirst(), &why)) {
    Msg(MsgKind::Error, Q(why));
    return;
  }
  int filter = 0;
  const QString chosen = dialogs_.SaveFile(kTitle, "Jpeg file (*.jpg);;Bitmap file (*.bmp)",
                                           GeoExportPreset("_地理参照.jpg"), &filter);
  if (chosen.isEmpty()) return;
  const QString path = WithExtension(chosen, filter == 1 ? ".bmp" : ".jpg");
  const std::string target = S(path);
  // The world file and .prj beside it are replaced with the picture.
  if ((QFileInfo::exists(path) || QFileInfo::exists(PathFromNative(WorldFilePath(target))) ||
       QFileInfo::exists(PathFromNative(PrjFilePath(target)))) &&
      Msg(MsgKind::Warning, kOverwrite, MsgButtons::YesNo) != MsgResult::Yes)
    return;

  // The whole working image with the adjustments in force, made here and let go after.
  struct Release {
    WorkingImage& built;
    ~Release() { built = WorkingImage(); }
  } release{images_->built};
  const WorkingImageSettings settings = CurrentWorkingSettings();
  const Bitmap& loaded = images_->OriginalImage;
  bool built = false, written = false;
  GeoExportError error;
  {
    const BusyCursor busy;
    built = zelko::BuildWorkingImage(loaded, settings, images_->built).ok;
    written = built && WriteGeoreferencedPicture(d, loaded.Width(), loaded.Height(), settings,
                                                 images_->built.image, crs, target, &error);
  }
  if (!built) {
    Msg(MsgKind::Error, kBuildFailedMessage);
  } else if (!written && !error.reason.empty()) {
    Msg(MsgKind::Error, Q(error.reason));
  } else if (!written) {
    const QString failed = error.failure.Path.empty() ? path : PathFromNative(error.failure.Path);
    Msg(MsgKind::Error,
        WithReason("ファイル " + failed + " の書き込みに失敗しました。", error.failure));
  }
}

void TForm1::ExportRectifiedGeoTiff(const ProjectData& d, const Crs& crs) {
  const Bitmap& loaded = images_->OriginalImage;
  // The image's own ground resolution is offered; kept as shown, it is used to the last digit.
  const auto ground =
      GroundResolution(ProjectRectifySource(d, loaded.Width(), loaded.Height(), crs));
  const QString offered = ground ? QString::number(*ground, 'g', 6) : QString();
  const QString unit = crs.Geographic() ? "度" : "m";
  const QString typed =
      dialogs_.InputBox(kTitle, "正射変換した画像の 1 ピクセルの大きさ（" + unit + "）：", offered)
          .trimmed();
  std::optional<double> resolution;
  if (typed != offered || !ground) {
    resolution = TryParseNumber(S(typed));
    if (!resolution || !(*resolution > 0) || !std::isfinite(*resolution)) {
      Msg(MsgKind::Error, "1 ピクセルの大きさ「" + typed + "」は 0 より大きい数ではありません。");
      return;
    }
  }
  std::string why;
  const auto plan = PlanRectified(d, loaded, crs, resolution, &why);
  if (!plan) {
    Msg(MsgKind::Error, Q(why));
    return;
  }
  const QString chosen =
      dialogs_.SaveFile(kTitle, "GeoTIFF (*.tif *.tiff)", GeoExportPreset("_正射変換.tif"));
  if (chosen.isEmpty()) return;
  const QString suffix = QFileInfo(chosen).suffix().toLower();
  const QString path = suffix == "tif" || suffix == "tiff" ? chosen : WithExtension(chosen, ".tif");
  if (QFileInfo::exists(path) &&
      Msg(MsgKind::Warning, kOverwrite, MsgButtons::YesNo) != MsgResult::Yes)
    return;
  Failure failure;
  bool written = false;
  {
    const BusyCursor busy;
    written = WriteRectifiedGeoTiff(*plan, loaded, crs, S(path), &failure);
  }
  if (written) return;
  const QString message = "ファイル " + path + " の書き込みに失敗しました。";
  // Rows the rectifier refused (a pixel the fit has no inverse at) come with its own reason.
  if (failure.Kind == FailureKind::Unwritable && !failure.Detail.empty())
    Msg(MsgKind::Error, message + "\n" + Q(failure.Detail));
  else
    Msg(MsgKind::Error, WithReason(message, failure));
}

}  // namespace zelko
