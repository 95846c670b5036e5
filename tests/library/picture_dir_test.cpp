/*
 * Checks that default_image_dir returns any non-empty setting exactly as stored, spaces and
 * relative paths included. Only an empty setting gives a Tessary folder inside the pictures
 * folder.
 */
#include "library/picture_dir.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_app.h"

namespace tessary {
namespace {

TEST(DefaultImageDir, SettingAsStoredElseTessaryInPictures) {
  platform::FakeApp app;
  app.pictures = "/home/u/Pictures";
  struct Case {
    std::string setting;
    std::filesystem::path folder;
  };
  const Case cases[] = {
      {"", "/home/u/Pictures/Tessary"}, {"   ", "   "},  // spaces only: a folder name as stored
      {" /srv/pics/ ", " /srv/pics/ "}, {"/srv/图片", "/srv/图片"},
      {"relative/dir", "relative/dir"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(default_image_dir(app, c.setting), c.folder) << "setting: '" << c.setting << "'";
  }
}

}  // namespace
}  // namespace tessary
