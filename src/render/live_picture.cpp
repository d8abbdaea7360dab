/*
 * Fills Qt pictures from a LiveWorkingImage: a window-sized view, an overview of the whole image,
 * and a pair of alternating buffers that are reused while neither is shared. Pictures the widget
 * still holds are never written into; a fresh image replaces them.
 */
#include "render/live_picture.h"

#include <algorithm>
#include <cstring>

namespace zelko {

void LiveViewPicture(LiveWorkingImage& live, const ViewWindow& w, QImage& bare) {
  const QSize size(std::max(w.SWidth, 0), std::max(w.SHeight, 0));
  // Every pixel is written anew: a picture the widget still shows is replaced, not copied.
  if (bare.size() != size || bare.format() != QImage::Format_RGB32 || !bare.isDetached())
    bare = QImage(size, QImage::Format_RGB32);
  // A negative window size, clamped to zero above, leaves a null picture and nothing to draw.
  if (bare.isNull()) return;
  const PixelRect r = WindowPixels(w);
  const QRect part = QRect(r.x0, r.y0, size.width(), size.height())
                         .intersected(QRect(0, 0, live.Width(), live.Height()));
  // Where the window reaches past the image, the uncovered pixels stay black.
  if (part.size() != size) bare.fill(Qt::black);
  if (part.isEmpty()) return;
  // Example: with r.x0 = -10 over a 50-wide image, part starts at image column 0 and is written
  // from picture column 10.
  auto* first = reinterpret_cast<std::uint32_t*>(bare.scanLine(part.y() - r.y0));
  live.WindowArgb(part.x(), part.y(), part.width(), part.height(), first + (part.x() - r.x0),
                  bare.bytesPerLine() / 4);
}

QImage LiveOverview(LiveWorkingImage& live) {
  QImage out(live.OverviewWidth(), live.OverviewHeight(), QImage::Format_RGB32);
  if (out.isNull()) return out;
  live.OverviewArgb(reinterpret_cast<std::uint32_t*>(out.bits()), out.bytesPerLine() / 4);
  return out;
}

QImage& PicturePair::Next(QSize size, QImage::Format format) {
  // Alternating means the picture handed out last time stays untouched while this one is filled.
  current_ ^= 1;
  QImage& p = pictures_[current_];
  // Shared: the view (or a caller's copy) still holds it, and writing would copy it anyway.
  if (p.size() != size || p.format() != format || !p.isDetached()) p = QImage(size, format);
  return p;
}

QImage& PicturePair::NextCopyOf(const QImage& from) {
  QImage& p = Next(from.size(), from.format());
  if (p.isNull() || from.isNull()) return p = from.copy();
  // Only pixel rows are copied, so the colour table and resolution are set separately below.
  for (int y = 0; y < from.height(); ++y)
    std::memcpy(p.scanLine(y), from.constScanLine(y),
                static_cast<std::size_t>(std::min(p.bytesPerLine(), from.bytesPerLine())));
  p.setColorTable(from.colorTable());
  p.setDotsPerMeterX(from.dotsPerMeterX());
  p.setDotsPerMeterY(from.dotsPerMeterY());
  return p;
}

void PicturePair::Clear() {
  pictures_[0] = QImage();
  pictures_[1] = QImage();
}

}  // namespace zelko
