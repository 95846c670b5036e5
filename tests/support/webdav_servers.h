#pragma once
// Real WebDAV servers on 127.0.0.1 for tests, each a child process on a free port with everything
// it writes in a temporary folder: Apache httpd with mod_dav (as nobody when the test runs as
// root), `rclone serve webdav`, and any small script server. Header only, so that a suite uses it
// without a library of its own.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace tessary {

// A port on 127.0.0.1 that was free a moment ago.
inline std::uint16_t free_loopback_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("no free loopback port");
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

// A loopback port that refuses every connection for as long as the object lives: bound (so no one
// else can take it) but never listening.
class RefusingPort {
 public:
  RefusingPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("no loopback port");
    }
    port_ = ntohs(address.sin_port);
  }
  ~RefusingPort() { ::close(fd_); }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// A child process that is stopped (SIGTERM, then waited for) when the object goes.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& log) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int rc = ::posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  }
  ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
  ChildProcess& operator=(ChildProcess&& other) noexcept {
    stop();
    pid_ = other.pid_;
    other.pid_ = -1;
    return *this;
  }
  ~ChildProcess() { stop(); }

  // Waits for the child to end by itself; its exit status, or -1.
  int wait() {
    int status = 0;
    if (pid_ <= 0 || ::waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  bool running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }
  pid_t pid() const { return pid_; }
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// Whether the child itself listens on the loopback port: another process may have taken the port
// between its choice and the child's start, and would answer in the child's place.
inline bool child_listens(const ChildProcess& child, std::uint16_t port) {
  std::ifstream tcp("/proc/net/tcp");
  std::string line;
  std::getline(tcp, line);  // the column names
  std::string listening;    // the listening socket's inode
  while (std::getline(tcp, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >>
        inode;
    char expected[16];
    std::snprintf(expected, sizeof expected, "0100007F:%04X", port);
    if (local == expected && state == "0A") listening = "socket:[" + inode + "]";
  }
  if (listening.empty()) return false;
  std::error_code error;
  const std::filesystem::path fds = "/proc/" + std::to_string(child.pid()) + "/fd";
  std::filesystem::directory_iterator entries(fds, error);
  // Without the right to look into a child that changed its user, anyone listening will do.
  if (error) return error == std::errc::permission_denied;
  for (const auto& fd : entries) {
    if (std::filesystem::read_symlink(fd.path(), error) == listening) return true;
  }
  return false;
}

// Starts the server that `argv_for(port)` names on a free loopback port and waits until it listens
// there (a start-up, not a measurement: on a loaded machine Apache has taken more than 10 s to
// listen). A port that someone else took first costs a try on another.
template <typename Argv>
inline void start_on_free_port(ChildProcess& child, std::uint16_t& port, Argv argv_for,
                               const std::filesystem::path& log,
                               std::uint16_t (*choose_port)() = free_loopback_port) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    port = choose_port();
    child = ChildProcess(argv_for(port), log);
    for (int i = 0; i < 2400 && child.running(); ++i) {
      if (child_listens(child, port)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    child.stop();
  }
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  throw std::runtime_error("server did not start: " + text);
}

inline void write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Apache httpd with mod_dav on a free loopback port: the DAV folder is served at /dav/ with Basic
// authorisation for one user. As root the server runs as nobody, who owns the folder.
class ApacheDavServer {
 public:
  ApacheDavServer(const std::string& user, const std::string& password)
      // Run as root, the server drops to nobody, who must reach its folder: the test run's own
      // temporary folder is private, /tmp is not.
      : dir_("tessary-apache", ::geteuid() == 0 ? "/tmp" : "") {
    namespace fs = std::filesystem;
    const fs::path root = dir_ / "root";
    fs::create_directories(root / "dav");
    fs::create_directories(dir_ / "lock");
    const fs::path log = dir_ / "server.log";
    ChildProcess htpasswd({"htpasswd", "-cbB", (dir_ / "passwd").string(), user, password}, log);
    if (htpasswd.wait() != 0) throw std::runtime_error("htpasswd failed");
    const std::string modules = "/usr/lib/apache2/modules/";
    std::string conf;
    for (const char* module : {"mpm_event", "authn_core", "authz_core", "auth_basic", "authn_file",
                               "authz_user", "dav", "dav_fs"}) {
      conf +=
          std::string("LoadModule ") + module + "_module " + modules + "mod_" + module + ".so\n";
    }
    conf += "ServerName 127.0.0.1\n";
    conf += "PidFile " + (dir_ / "httpd.pid").string() + "\n";
    conf += "ErrorLog " + log.string() + "\nLogLevel warn\n";
    conf += "DefaultRuntimeDir " + dir_.path().string() + "\n";
    conf += "DocumentRoot " + root.string() + "\n";
    conf += "DavLockDB " + (dir_ / "lock" / "DavLock").string() + "\n";
    conf += "<Directory " + root.string() + ">\n  Require all granted\n</Directory>\n";
    conf += "<Location /dav/>\n  Dav On\n  AuthType Basic\n  AuthName dav\n  AuthUserFile " +
            (dir_ / "passwd").string() + "\n  Require valid-user\n</Location>\n";
    std::vector<std::string> argv;
    if (::geteuid() == 0) {
      const passwd* nobody = ::getpwnam("nobody");
      if (!nobody) throw std::runtime_error("no user nobody");
      fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
      for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
        (void)::chown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid);
      }
      (void)::chown(dir_.path().c_str(), nobody->pw_uid, nobody->pw_gid);
      argv = {"setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
              "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"};
    }
    for (const char* a : {"/usr/sbin/apache2", "-f"}) argv.emplace_back(a);
    argv.push_back((dir_ / "httpd.conf").string());
    argv.emplace_back("-DFOREGROUND");
    const auto argv_for = [&](std::uint16_t port) {
      write_text(dir_ / "httpd.conf",
                 conf + "Listen 127.0.0.1:" + std::to_string(port) + "\n");
      return argv;
    };
    start_on_free_port(child_, port_, argv_for, log);
  }

  std::uint16_t port() const { return port_; }
  // The DAV folder's address, ending in "/".
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/dav/"; }
  std::filesystem::path folder() const { return dir_ / "root" / "dav"; }

 private:
  TempDir dir_;
  std::uint16_t port_ = 0;
  ChildProcess child_;
};

// `rclone serve webdav` of a temporary folder on a free loopback port, one user, an empty config.
class RcloneDavServer {
 public:
  RcloneDavServer(const std::string& user, const std::string& password)
      : dir_("tessary-rclone") {
    std::filesystem::create_directories(dir_ / "data");
    write_text(dir_ / "rclone.conf", "");
    const auto argv_for = [&](std::uint16_t port) {
      return std::vector<std::string>{"rclone", "serve", "webdav", (dir_ / "data").string(),
                                      "--addr", "127.0.0.1:" + std::to_string(port), "--user", user,
                                      "--pass", password, "--config",
                                      (dir_ / "rclone.conf").string()};
    };
    start_on_free_port(child_, port_, argv_for, dir_ / "server.log");
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  std::filesystem::path folder() const { return dir_ / "data"; }

 private:
  TempDir dir_;
  std::uint16_t port_ = 0;
  ChildProcess child_;
};

// A script server: `python3 <script> <port> <log file>` on a free loopback port.
class ScriptServer {
 public:
  explicit ScriptServer(const std::filesystem::path& script)
      : dir_("tessary-script") {
    const auto argv_for = [&](std::uint16_t port) {
      return std::vector<std::string>{"python3", script.string(), std::to_string(port),
                                      (dir_ / "requests.log").string()};
    };
    start_on_free_port(child_, port_, argv_for, dir_ / "server.log");
  }
  std::string url(const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::uint16_t port() const { return port_; }
  // What the script wrote about the requests it answered.
  std::string requests() const {
    std::ifstream in(dir_ / "requests.log");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

 private:
  TempDir dir_;
  std::uint16_t port_ = 0;
  ChildProcess child_;
};

}  // namespace tessary
