// A georeferenced picture is written whole or not at all: the picture never stays without its
// world file and .prj, and a picture that cannot be written leaves the old ones alone.
#include "imaging/georeferenced_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "coords/transform.h"

namespace zelko {
namespace {

namespace fs = std::filesystem;

class GeoreferencedPicture : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(testing::TempDir()) /
           (std::string("geo_export_") +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    data_.Method = tmAffine;
    data_.ScaleUnit = 4;
    data_.Cx = {2000, 0, -0.5};  // northing
    data_.Cy = {500, 0.5, 0};    // easting
    CrsResult found = Crs::FromEpsg(6677);
    ASSERT_TRUE(found.crs) << found.error;
    crs_ = std::move(found.crs);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Write(const std::string& path, GeoExportError* error) {
    return WriteGeoreferencedPicture(data_, picture_.Width(), picture_.Height(), {}, picture_,
                                     *crs_, path, error);
  }

  fs::path dir_;
  ProjectData data_;
  std::optional<Crs> crs_;
  Bitmap picture_{40, 30, 24};
};

TEST_F(GeoreferencedPicture, AllThreeFilesOrNone) {
  GeoExportError error;
  ASSERT_TRUE(Write(Path("map.bmp"), &error)) << error.failure.Text();
  EXPECT_EQ(Read(Path("map.bpw")), "0.5\n0\n0\n-0.5\n500.25\n1999.75\n");
  EXPECT_EQ(Read(Path("map.prj")), crs_->Wkt1Esri());

  // The world file's place taken by a folder: the new picture goes again, with nothing beside.
  fs::create_directory(Path("blocked.bpw"));
  EXPECT_FALSE(Write(Path("blocked.bmp"), &error));
  EXPECT_TRUE(error.reason.empty());
  EXPECT_EQ(error.failure.Kind, FailureKind::NotRegularFile) << error.failure.Text();
  EXPECT_FALSE(fs::exists(Path("blocked.bmp")));
  EXPECT_FALSE(fs::exists(Path("blocked.prj")));
  // The .prj's: the world file written just before goes too.
  fs::create_directory(Path("noprj.prj"));
  EXPECT_FALSE(Write(Path("noprj.bmp"), &error));
  EXPECT_FALSE(fs::exists(Path("noprj.bmp")));
  EXPECT_FALSE(fs::exists(Path("noprj.bpw")));

  // The picture's own place taken: an earlier world file and .prj stay as they were.
  fs::create_directory(Path("pic.jpg"));
  std::ofstream(Path("pic.jgw")) << "old";
  std::ofstream(Path("pic.prj")) << "old";
  EXPECT_FALSE(Write(Path("pic.jpg"), &error));
  EXPECT_EQ(Read(Path("pic.jgw")), "old");
  EXPECT_EQ(Read(Path("pic.prj")), "old");
}

}  // namespace
}  // namespace zelko
