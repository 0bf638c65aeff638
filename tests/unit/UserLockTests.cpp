// The user's locks (one sound, one full-screen saver): held by one process at a time, and
// never in a place where another user can take them first.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "TempDir.h"
#include "interfaces/Application.h"

namespace fs = std::filesystem;

namespace {

// A name no other test or run has used.
std::string FreshName() { return "saver-test-lock-" + std::to_string(std::random_device{}()); }

// A lock held by "someone else": an open descriptor of its own, locked.
int HoldLock(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  EXPECT_GE(fd, 0) << file;
  EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  return fd;
}

class UserLock : public ::testing::Test {
 protected:
  void SetUp() override {
    Keep("HOME");
    Keep("XDG_RUNTIME_DIR");
    Keep("XDG_CACHE_HOME");
    ::setenv("HOME", home_.File("").c_str(), 1);
    ::unsetenv("XDG_RUNTIME_DIR");
    ::unsetenv("XDG_CACHE_HOME");
  }
  void TearDown() override {
    for (const auto& [name, value] : kept_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

  void Keep(const char* name) {
    const char* value = std::getenv(name);
    kept_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }

  fs::path CacheFolder() const { return fs::path(home_.File(".cache")) / "slidesaver"; }

  TempDir home_;
  std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

TEST_F(UserLock, IsHeldByOneTakerAtATimeInAFolderOnlyTheUserCanWrite) {
  const std::string name = FreshName();
  EXPECT_TRUE(TakeUserLock(name));
  EXPECT_FALSE(TakeUserLock(name));
  EXPECT_TRUE(TakeUserLock(name + "-other"));
  struct stat st {};
  ASSERT_EQ(::stat(CacheFolder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(fs::exists(CacheFolder() / (name + ".lock")));

  // The run-time folder is used when there is one.
  TempDir runtime;
  ::chmod(runtime.File("").c_str(), 0700);
  ::setenv("XDG_RUNTIME_DIR", runtime.File("").c_str(), 1);
  EXPECT_TRUE(TakeUserLock(name));
  EXPECT_FALSE(TakeUserLock(name));
  EXPECT_TRUE(fs::exists(fs::path(runtime.File(name + ".lock"))));
}

// What another user of the machine could have left, ready before the saver starts.
TEST_F(UserLock, IsNotStoppedByFilesThatOthersPlanted) {
  const std::string uid = std::to_string(::getuid());
  struct Case {
    const char* what;
    std::function<fs::path(const std::string& name)> plant;  // gives what to remove afterwards
    bool needsRoot = false;
  };
  const auto sharedName = [&](const std::string& name) { return fs::path("/tmp") / (name + "-" + uid + ".lock"); };
  const auto hostileCache = [&](const std::string& name, bool otherOwner) {
    fs::create_directories(CacheFolder());
    ::chmod(CacheFolder().c_str(), otherOwner ? 0700 : 0777);
    if (otherOwner) {
      EXPECT_EQ(::chown(CacheFolder().c_str(), 4242, 4242), 0);
    }
    HoldLock(CacheFolder() / (name + ".lock"));
    return CacheFolder();
  };
  const Case cases[] = {
      {"a lock held under a shared name in /tmp",
       [&](const std::string& name) {
         HoldLock(sharedName(name));
         return sharedName(name);
       }},
      {"a link under a shared name in /tmp",
       [&](const std::string& name) {
         fs::create_symlink("/nonexistent", sharedName(name));
         return sharedName(name);
       }},
      {"a held lock in a cache folder that others can write",
       [&](const std::string& name) { return hostileCache(name, false); }},
      {"a held lock in a cache folder of another user",
       [&](const std::string& name) { return hostileCache(name, true); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && ::geteuid() != 0) continue;  // only root can give a folder away
    const std::string name = FreshName();
    const fs::path planted = c.plant(name);
    EXPECT_TRUE(TakeUserLock(name));
    std::error_code ec;
    fs::remove_all(planted, ec);
  }
}

}  // namespace
