// The view's pictures taken in turn: memory is reused only when no one else holds the picture,
// so a picture the view still shows never changes under it.
#include <gtest/gtest.h>

#include <QImage>

#include "render/live_picture.h"

namespace zelko {
namespace {

TEST(PicturePair, APictureHeldElsewhereIsNeverWrittenAndAFreeOneIsReused) {
  PicturePair pair;
  QImage& first = pair.Next(QSize(40, 30), QImage::Format_RGB32);
  first.fill(Qt::red);
  const QImage shown = first;  // the view holds it
  const uchar* firstBits = first.constBits();
  pair.Next(QSize(40, 30), QImage::Format_RGB32).fill(Qt::green);
  // Its turn again while the view still holds it: a new picture, the shown one left alone.
  QImage& third = pair.Next(QSize(40, 30), QImage::Format_RGB32);
  third.fill(Qt::blue);
  EXPECT_NE(third.constBits(), firstBits);
  EXPECT_EQ(shown.pixel(0, 0), QColor(Qt::red).rgb());
  // Let go, it is written in place.
  const uchar* thirdBits = third.constBits();
  pair.Next(QSize(40, 30), QImage::Format_RGB32);
  EXPECT_EQ(pair.Next(QSize(40, 30), QImage::Format_RGB32).constBits(), thirdBits);
  // Another size or format is a new picture of that size and format.
  QImage& resized = pair.Next(QSize(41, 30), QImage::Format_RGB32);
  EXPECT_EQ(resized.size(), QSize(41, 30));
  EXPECT_EQ(pair.Next(QSize(41, 30), QImage::Format_ARGB32).format(), QImage::Format_ARGB32);
}

TEST(PicturePair, ACopyHasTheSourcesPixelsWhateverThePictureHeldBefore) {
  PicturePair pair;
  QImage source(33, 17, QImage::Format_RGB32);
  for (int y = 0; y < source.height(); ++y)
    for (int x = 0; x < source.width(); ++x) source.setPixel(x, y, qRgb(x * 7, y * 13, x ^ y));
  for (int i = 0; i < 4; ++i) {
    QImage& copy = pair.NextCopyOf(source);
    EXPECT_TRUE(copy == source) << i;
    copy.fill(Qt::white);  // an overlay drawn on the copy
    EXPECT_EQ(source.pixel(5, 5), qRgb(35, 65, 0)) << i;
  }
  EXPECT_TRUE(pair.NextCopyOf(QImage()).isNull());
}

}  // namespace
}  // namespace zelko
