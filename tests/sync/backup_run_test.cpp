/*
 * Runs whole backups through run_backup against a fixture library and checks the reply text, the
 * files in the backup folder and what stays in the temporary folder. Before each test the
 * BackupRun fixture points TMPDIR at a folder of its own, and afterwards it restores it. That lets
 * leftovers() count any staging archive a run forgot to remove. Local runs are checked for their
 * failures, and WebDAV runs go through a scripted server where a piece of the path picks each
 * answer.
 */
#include "sync/backup_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "backup_fixture.h"
#include "support/temp_dir.h"
#include "support/webdav_servers.h"
#include "sync/backup_request.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// Lists only the direct entries' file names, in whatever order the directory iterator yields; a
// missing folder gives an empty list instead of letting the iterator throw.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// A library, and the system's temporary folder pointed at a folder of the test's own, so that a
// left-over archive shows.
class BackupRun : public ::testing::Test {
 protected:
  // TMPDIR is switched first, so every later temporary file of the test lands in temp_; a fatal
  // ASSERT here stops the test before its body runs.
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    // Kept only when set, so TearDown can tell a variable to unset again from one to restore.
    if (tmp) kept_tmpdir_ = tmp;
    ::setenv("TMPDIR", temp_.path().c_str(), 1);
    make_fixture_library(library());
    fs::create_directories(backups());
    auto made = HttpClient::create();
    ASSERT_TRUE(made) << made.error();
    client_ = *made;
  }
  void TearDown() override {
    if (kept_tmpdir_) {
      ::setenv("TMPDIR", kept_tmpdir_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  // Folders of backups or restores left in the temporary folder.
  std::size_t leftovers() const {
    std::size_t n = 0;
    // Each matching name adds one, as the bool converts to 0 or 1.
    for (const auto& name : names_in(temp_.path())) n += name.starts_with("tessary-backup-");
    return n;
  }
  fs::path library() const { return dir_ / "Library"; }
  fs::path backups() const { return dir_ / "backups"; }
  // The local folder is backups() even for WebDAV runs, and the username is fixed; the password is
  // passed in backup().
  Settings settings(std::string destination, std::string address = "") const {
    Settings s;
    s.backupDestination = std::move(destination);
    s.backupLocalDir = backups().string();
    s.webdavAddress = std::move(address);
    s.webdavUsername = "ann";
    return s;
  }
  Result<std::string> backup(const Settings& s) {
    return run_backup(s, library(), "secret", *client_);
  }

  TempDir dir_{"backup-run"};
  // Kept apart from dir_, so the leftover count never sees the library or the backup folder.
  TempDir temp_{"backup-run-tmp"};
  std::optional<std::string> kept_tmpdir_;
  std::shared_ptr<HttpClient> client_;
};

// Every destination here other than the exact "webdav" and "icloud" takes the local path, so each
// run leaves exactly one zip; the exact "icloud" then fails with kICloudMissing.
TEST_F(BackupRun, OnlyExactWebdavAndIcloudLeaveTheLocalFolder) {
  for (const char* destination : {"local", "Local", "", "WebDAV", "ICLOUD"}) {
    SCOPED_TRACE(destination);
    // Emptied on each pass so the single-file check sees only this run's archive.
    fs::remove_all(backups());
    fs::create_directories(backups());
    auto reply = backup(settings(destination));
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(*reply, "备份完成，共 7 个文件。");
    const auto names = names_in(backups());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names[0].starts_with("tessary-desktop-backup-") && names[0].ends_with(".zip"));
  }
  auto icloud = backup(settings("icloud"));
  ASSERT_FALSE(icloud);
  EXPECT_EQ(icloud.error(), kICloudMissing);
}

// None of three failures may leave a file: no folder chosen, a folder that does not exist (and is
// not created), and a library file that cannot be opened.
TEST_F(BackupRun, LocalFailuresLeaveNoFile) {
  Settings unset = settings("local");
  unset.backupLocalDir.clear();
  auto reply = backup(unset);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "请先选择备份文件夹");

  Settings missing = settings("local");
  missing.backupLocalDir = (dir_ / "nowhere").string();
  reply = backup(missing);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "无法创建备份文件：No such file or directory");
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));

  // A library file that cannot be read fails the archive, which then leaves no part file.
  make_socket_file(library() / "media" / "a" / "socket");
  reply = backup(settings("local"));
  ASSERT_FALSE(reply);
  // The error is the system's own text for opening a socket file.
  EXPECT_EQ(reply.error(), "No such device or address");
  EXPECT_TRUE(names_in(backups()).empty());
}

// Statuses of MKCOL and PUT, through a scripted server.
TEST_F(BackupRun, OnlyTheUploadAnswerDecides) {
  // MKCOL refusals (403, 405) still end in success, so only the PUT status decides; 401 and 403 on
  // PUT become the credentials message, and a 301 is reported, not followed.
  ScriptServer server(backup_fixture_script("backup_webdav.py"));
  struct Case {
    const char* piece;
    std::optional<std::string> error;  // none: success
  };
  for (const Case& c :
       {Case{"put-201", std::nullopt}, Case{"put-204", std::nullopt},
        Case{"mkcol-403", std::nullopt}, Case{"mkcol-405", std::nullopt},
        Case{"put-401", "WebDAV 用户名或密码不正确"}, Case{"put-403", "WebDAV 用户名或密码不正确"},
        Case{"put-507", "上传失败：HTTP 507"}, Case{"moved", "上传失败：HTTP 301"}}) {
    SCOPED_TRACE(c.piece);
    // The backup folder name is appended under this address, as the MKCOL line checked below
    // shows.
    auto reply = backup(settings("webdav", server.url("/") + c.piece + "/"));
    if (c.error) {
      ASSERT_FALSE(reply);
      EXPECT_EQ(reply.error(), *c.error);
    } else {
      ASSERT_TRUE(reply) << reply.error();
      EXPECT_EQ(*reply, "备份完成，共上传 7 个文件。");
    }
    // No staging archive may remain, whether the upload worked or failed.
    EXPECT_EQ(leftovers(), 0u);
  }
  const std::string log = server.requests();
  EXPECT_EQ(log.find("/caught"), std::string::npos) << log;             // no redirect followed
  const std::string auth = "Basic " + std::string("YW9lGmZvP0WlyE==");  // ann:secret
  // The folder is created with the Basic credentials header even where the server then refuses it.
  EXPECT_NE(log.find("MKCOL /mkcol-403/TessaryDesktopBackup " + auth), std::string::npos) << log;
  EXPECT_NE(log.find("PUT /mkcol-403/TessaryDesktopBackup/tessary-desktop-backup-"),
            std::string::npos)
      << log;
}

// Both a plain http address and a string that is no URL are refused with an address error, and
// neither may leave an archive behind.
TEST_F(BackupRun, RefusedAddressLeavesNoTemporaryArchive) {
  for (const char* address : {"http://example.com/dav", "not a url"}) {
    SCOPED_TRACE(address);
    auto reply = backup(settings("webdav", address));
    ASSERT_FALSE(reply);
    EXPECT_TRUE(reply.error().starts_with("WebDAV 地址")) << reply.error();
    EXPECT_EQ(leftovers(), 0u);
  }
}

}  // namespace
}  // namespace tessary
