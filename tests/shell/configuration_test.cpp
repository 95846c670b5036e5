/*
 * Tests version parsing and the application context built at start-up. parse_version splits a
 * semantic version into its three numbers, pre-release and build parts and prints back the same
 * text. It rejects malformed text with an error that quotes it. build_app_context carries the
 * fixed product configuration, one main window, the package description and a 512-pixel window
 * icon, and it owns whichever asset table it is given.
 */
#include <gtest/gtest.h>

#include "common/version.h"
#include "shell/app_context.h"
#include "web/package_description.h"

namespace tessary {
namespace {

TEST(Version, ParsesSemanticVersions) {
  struct Case {
    const char* text;
    std::uint64_t major, minor, patch;
    const char* pre;
    const char* build;
  };
  const Case cases[] = {
      {"0.1.0", 0, 1, 0, "", ""},
      {"10.20.30", 10, 20, 30, "", ""},
      {"1.0.0-beta.2", 1, 0, 0, "beta.2", ""},
      {"1.0.0+20240101.sha-1", 1, 0, 0, "", "20240101.sha-1"},
      {"1.2.3-rc.1+build.5", 1, 2, 3, "rc.1", "build.5"},
      {"1.0.0-x-y+b-c", 1, 0, 0, "x-y", "b-c"},
  };
  for (const Case& c : cases) {
    auto v = parse_version(c.text);
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(v->major, c.major);
    EXPECT_EQ(v->minor, c.minor);
    EXPECT_EQ(v->patch, c.patch);
    EXPECT_EQ(v->pre_release, c.pre);
    EXPECT_EQ(v->build, c.build);
    EXPECT_EQ(v->version_text(), c.text);
  }
  // Rejected forms include a leading zero in a number or a numeric pre-release, an empty
  // pre-release, build part or identifier, a prefix or leading space, non-ASCII text, and a
  // 20-digit major number, which is larger than the largest 64-bit value of about 1.8e19.
  for (const char* bad :
       {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.0.0-", "1.0.0+", "1.0.0-01", "1.0.0-a..b", "v1.0.0",
        "1.0.x", " 1.0.0", "1.0.0-é", "99999999999999999999.0.0"}) {
    auto v = parse_version(bad);
    ASSERT_FALSE(v) << bad;
    EXPECT_EQ(v.error(), std::string("invalid version: ") + bad);
  }
}

TEST(AppContext, CarriesTheApplicationsConfiguration) {
  // An empty asset table is enough here, since only configuration and package fields are checked.
  AppContext ctx = build_app_context(AssetTable());
  const AppConfiguration& config = ctx.configuration;
  EXPECT_EQ(config.product_name, "Tessary");
  EXPECT_EQ(config.version, "0.1.0");
  EXPECT_EQ(config.identifier, "com.tolvereen.tessary.desktop");
  EXPECT_FALSE(config.content_security_policy);
  EXPECT_EQ(config.asset_protocol_scope.allow, std::vector<std::string>{"$APPDATA/**"});
  EXPECT_TRUE(config.asset_protocol_scope.deny.empty());
  EXPECT_EQ(
      config.plugins.dump(),
      R"({"deep-link":{"desktop":{"schemes":["tessary"]},"mobile":[{"appLink":false,"scheme":["tessary"]}]}})");

  ASSERT_EQ(config.windows.size(), 1u);
  const WindowSettings* main = config.window("main");
  ASSERT_NE(main, nullptr);
  // Only the main window is declared in the configuration; the pet window has no entry here.
  EXPECT_EQ(config.window("pet"), nullptr);
  platform::WindowSpec spec = window_spec(*main);
  EXPECT_EQ(spec.label, "main");
  EXPECT_EQ(spec.page, "index.html");
  EXPECT_EQ(spec.title, "Tessary");
  EXPECT_EQ(spec.width, 1000);
  EXPECT_EQ(spec.height, 660);
  EXPECT_EQ(spec.min_width, 820);
  EXPECT_EQ(spec.min_height, 560);
  EXPECT_TRUE(spec.resizable && spec.decorations && spec.visible);
  EXPECT_FALSE(spec.transparent || spec.always_on_top || spec.skip_taskbar);
  EXPECT_FALSE(spec.x || spec.y);
  EXPECT_TRUE(main->create_at_start && main->maximizable && main->minimizable && main->closable);
  EXPECT_FALSE(main->max_width || main->theme || main->fullscreen || main->maximized);

  EXPECT_EQ(ctx.package.name, "Tessary");
  EXPECT_EQ(ctx.package.version.version_text(), kVersionText);
  EXPECT_EQ(ctx.package.version.minor, 1u);
  EXPECT_EQ(ctx.package.description, "Tessary for macOS and Windows");
  EXPECT_EQ(ctx.package.package_name, "tessary-desktop");
  EXPECT_EQ(ctx.package.authors, "");
  // Windows are created with the product icon.
  ASSERT_TRUE(ctx.default_window_icon);
  EXPECT_EQ(ctx.default_window_icon->width, 512);
  EXPECT_EQ(ctx.default_window_icon->height, 512);
}

TEST(AppContext, OwnsThePageTable) {
  // Pages are looked up by paths with a leading slash.
  AppContext ctx = build_app_context(AssetTable::embedded());
  EXPECT_TRUE(ctx.assets.find_asset("/index.html"));
  EXPECT_TRUE(ctx.assets.find_asset("/pet.html"));
}

}  // namespace
}  // namespace tessary
