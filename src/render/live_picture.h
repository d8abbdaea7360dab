// The view's pictures from the working image's definition: only the pixels that are shown.
#pragma once

#include <QImage>

#include "imaging/working_image.h"
#include "render/view_render.h"

namespace zelko {

// The view picture of the window w (ViewPicture of the whole working image, the same pixels):
// its part of the working image, black outside it, computed straight from the loaded image.
// bare is reused when it has the size and no one else shares it.
void LiveViewPicture(LiveWorkingImage& live, const ViewWindow& w, QImage& bare);

// The overview copy as an image of its own (the definition reuses its buffer).
QImage LiveOverview(LiveWorkingImage& live);

// Two pictures taken in turn, for a view that shows one while the next is made: a step writes
// into the picture of the step before last, which the view has let go by then, instead of
// allocating one.
class PicturePair {
 public:
  // The picture to write into now: unshared and reused when it has the size and format.
  QImage& Next(QSize size, QImage::Format format);
  // The same, holding a copy of from (whose size and format it takes).
  QImage& NextCopyOf(const QImage& from);
  void Clear();

 private:
  QImage pictures_[2];
  int current_ = 0;
};

}  // namespace zelko
