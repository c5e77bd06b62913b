// instance_lock_test.cpp - the single-copy lock: where it lives, and that whatever another user plants
// in the shared temporary folder, two takes still exclude each other and no planted link is followed.
//
// A temporary folder of the test's own stands in for /tmp (TMPDIR). What depends on permissions runs in
// child processes as ordinary users: root, whom no permission refuses, turns them into nobody and, for
// another user, a second unprivileged id; any other user runs them as itself, and rows that need a second
// user or a folder of another user (chown) are skipped then.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/instance_lock.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kOtherUser = 65533;  // an unprivileged id of no one in particular

// The user the takes in child processes run as: nobody for root, else the test's own user.
uid_t OrdinaryUser() { return geteuid() == 0 ? 65534 : geteuid(); }
// The user who plants things in the temporary folder: another user for root, else the test's own user.
uid_t Planter() { return geteuid() == 0 ? kOtherUser : geteuid(); }

// Turns this (child) process into the user; nothing to do when it is that user already.
bool BecomeUser(uid_t user) {
  if (user == geteuid()) return true;
  return setgroups(0, nullptr) == 0 && setgid(user) == 0 && setuid(user) == 0;
}

// Removes the path and everything in it, first opening up the folders that a take under a strict umask,
// or a case, may have left closed even to their owner.
void RemoveAll(const fs::path& path) {
  std::error_code ec;
  if (fs::symlink_status(path, ec).type() == fs::file_type::directory) {
    chmod(path.c_str(), 0700);
    for (const auto& entry : fs::directory_iterator(path, ec)) RemoveAll(entry.path());
  }
  fs::remove(path, ec);
}

// Runs the step in a child process as the user; gives whether it succeeded.
bool AsUser(uid_t user, const std::function<bool()>& step) {
  const pid_t child = fork();
  if (child == 0) _exit(BecomeUser(user) && step() ? 0 : 1);
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The places the lock may live in, as the tests set them up.
enum class Where { Runtime, Cache, HomeCache, Temporary };

// The environment of one case, all put back afterwards: TMPDIR names the stand-in temporary folder;
// XDG_RUNTIME_DIR, HOME and XDG_CACHE_HOME are not set unless the case sets them, to folders of the
// test's own beside the temporary folder, so the real home is never touched. The test's folder is open
// to search, so that the ordinary users of the child processes reach what is in it.
class InstanceLock : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kSettings) {
      const char* value = std::getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    tmp = dir_.path() + "/tmp";
    runtime = dir_.path() + "/run";
    cache = dir_.path() + "/cache";
    home = dir_.path() + "/home";
    ASSERT_TRUE(fs::create_directory(tmp));
    fs::permissions(tmp, fs::perms::all | fs::perms::sticky_bit);  // shared, as /tmp is
    setenv("TMPDIR", tmp.c_str(), 1);
  }
  void TearDown() override {
    Clear();
    for (size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i])
        setenv(kSettings[i], saved_[i]->c_str(), 1);
      else
        unsetenv(kSettings[i]);
    }
  }
  // The folder the private lock folder of the user is first looked for in the temporary folder.
  std::string PrivateName(uid_t user = geteuid()) const { return tmp + "/Quellith-" + std::to_string(user); }
  // The folder that holds the lock in the place.
  std::string FolderIn(Where where, uid_t user = geteuid()) const {
    switch (where) {
      case Where::Runtime: return runtime;
      case Where::Cache: return cache;
      case Where::HomeCache: return home + "/.cache";
      case Where::Temporary: return PrivateName(user);
    }
    return "";
  }
  // Empties the temporary folder and removes the other places, and unsets what names them.
  void Clear() const {
    for (const auto& entry : fs::directory_iterator(tmp)) RemoveAll(entry.path());
    for (const std::string& place : {runtime, cache, home}) RemoveAll(place);
    for (const char* name : {"XDG_RUNTIME_DIR", "HOME", "XDG_CACHE_HOME"}) unsetenv(name);
  }
  // What is in the temporary folder.
  int EntriesInTemporaryFolder() const {
    return static_cast<int>(std::distance(fs::directory_iterator(tmp), fs::directory_iterator()));
  }

  std::string tmp, runtime, cache, home;

 private:
  static constexpr const char* kSettings[] = {"TMPDIR", "XDG_RUNTIME_DIR", "HOME", "XDG_CACHE_HOME"};
  std::vector<std::optional<std::string>> saved_;
  TempWorkDir dir_;
};

// The folder holding the file behind fd.
std::string FolderOf(int fd) {
  std::error_code ec;
  return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).parent_path().string();
}

// What a take in another process gave.
enum class Outcome { Held, Unguarded, Refused, Broken };
std::ostream& operator<<(std::ostream& out, Outcome o) {
  const char* names[] = {"held", "ran unguarded", "refused", "broken (the child failed)"};
  return out << names[static_cast<int>(o)];
}

// A take in a child process run as the user under the umask. The child keeps what it took until this
// object goes, so that other takes meet it. It reports and waits on one socket pair: a byte each way.
class ChildTake {
 public:
  ChildTake(uid_t user, mode_t mask) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      close(ends[0]);
      umask(mask);
      char got = 'b';
      if (BecomeUser(user)) {
        int fd = -1;
        const int may = TakeInstanceLock("Quellith", &fd);
        got = may == 0 ? (fd == -1 ? 'r' : 'b') : fd >= 0 ? 'h' : 'u';
      }
      char end;
      _exit(send(ends[1], &got, 1, MSG_NOSIGNAL) == 1 && recv(ends[1], &end, 1, 0) >= 0 ? 0 : 1);
    }
    close(ends[1]);
    end_ = ends[0];
    char got = 'b';
    if (child_ > 0 && recv(end_, &got, 1, 0) == 1) {
      outcome = got == 'h' ? Outcome::Held : got == 'u' ? Outcome::Unguarded : got == 'r' ? Outcome::Refused
                                                                                          : Outcome::Broken;
    }
  }
  ~ChildTake() {
    // A byte rather than the end of the socket: children forked later hold copies of this end.
    (void)!send(end_, "", 1, MSG_NOSIGNAL);
    close(end_);
    if (child_ > 0) waitpid(child_, nullptr, 0);
  }
  ChildTake(const ChildTake&) = delete;
  ChildTake& operator=(const ChildTake&) = delete;

  Outcome outcome = Outcome::Broken;

 private:
  pid_t child_ = -1;
  int end_ = -1;
};

// Takes the lock and checks it: held in a folder of ours that no one else may write into, where
// expected when given; a second take in this process and one in another process are refused; once
// released it can be taken again. Gives the folder that held it.
std::string CheckExclusive(const std::string& expectedFolder) {
  int first = -1;
  EXPECT_EQ(TakeInstanceLock("Quellith", &first), 1);
  EXPECT_GE(first, 0) << "running without the guard";
  const std::string folder = first >= 0 ? FolderOf(first) : "";
  if (first >= 0) {
    struct stat st {};
    EXPECT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << folder << " is no folder (a link?)";
    EXPECT_EQ(st.st_uid, geteuid()) << folder;
    EXPECT_EQ(st.st_mode & 0700, 0700u) << folder << " is closed to us";
    EXPECT_EQ(st.st_mode & 022, 0u) << folder << " is open to others' writing";
    if (!expectedFolder.empty()) {
      EXPECT_EQ(folder, expectedFolder);
    }
  }

  int second = -1;
  EXPECT_EQ(TakeInstanceLock("Quellith", &second), 0) << "a second take in the same process";
  EXPECT_EQ(second, -1);
  ReleaseInstanceLock(&second);
  EXPECT_EQ(ChildTake(geteuid(), 022).outcome, Outcome::Refused) << "a take in another process";

  ReleaseInstanceLock(&first);
  EXPECT_EQ(first, -1);
  int again = -1;
  EXPECT_EQ(TakeInstanceLock("Quellith", &again), 1);
  EXPECT_GE(again, 0) << "taken again once released";
  ReleaseInstanceLock(&again);
  return folder;
}

// What another user may plant in the shared temporary folder under a name the program could use.
enum class Plant { Nothing, File, Fifo, LinkToFolder, LinkToNowhere, OpenFolder, OthersFolder };

bool PlantAt(Plant plant, const std::string& at, const std::string& victim) {
  switch (plant) {
    case Plant::Nothing: return true;
    case Plant::File: return WriteFile(at, "planted");
    case Plant::Fifo: return mkfifo(at.c_str(), 0666) == 0;
    case Plant::LinkToFolder:
      return (fs::is_directory(victim) || mkdir(victim.c_str(), 0700) == 0) && symlink(victim.c_str(), at.c_str()) == 0;
    case Plant::LinkToNowhere: return symlink(victim.c_str(), at.c_str()) == 0;
    case Plant::OpenFolder: return mkdir(at.c_str(), 0777) == 0 && chmod(at.c_str(), 0777) == 0;
    case Plant::OthersFolder: return mkdir(at.c_str(), 0700) == 0 && chown(at.c_str(), kOtherUser, kOtherUser) == 0;
  }
  return false;
}

// The plant goes under every name of the temporary folder that can be told in advance: the private
// folder's first name and a lock file's name beside it; a second plant, when given, under the folder's
// next name.
TEST_F(InstanceLock, WhateverIsPlantedInTheTemporaryFolderTheGuardHolds) {
  const std::string victim = tmp + "/victim";  // where a planted link points
  struct Case {
    const char* name;
    Plant plant;
    Plant next;  // under the folder's next name
  };
  const Case cases[] = {
      {"nothing planted", Plant::Nothing, Plant::Nothing},
      {"a file", Plant::File, Plant::Nothing},
      {"a FIFO", Plant::Fifo, Plant::Nothing},
      {"a link to a private folder", Plant::LinkToFolder, Plant::Nothing},
      {"a link to nowhere", Plant::LinkToNowhere, Plant::Nothing},
      {"a folder open to everyone", Plant::OpenFolder, Plant::Nothing},
      {"another user's folder", Plant::OthersFolder, Plant::Nothing},
      {"another user's folder, and a link under the next name", Plant::OthersFolder, Plant::LinkToNowhere},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.plant == Plant::OthersFolder && geteuid() != 0) continue;  // chown needs root
    Clear();
    ASSERT_TRUE(PlantAt(c.plant, PrivateName(), victim));
    ASSERT_TRUE(PlantAt(c.plant, PrivateName() + ".lock", victim));
    ASSERT_TRUE(PlantAt(c.next, PrivateName() + ".1", victim));
    const std::string folder = CheckExclusive("");
    EXPECT_EQ(fs::path(folder).parent_path().string(), tmp);
    if (c.plant == Plant::Nothing) {
      EXPECT_EQ(folder, PrivateName());
    } else {
      EXPECT_NE(folder, PrivateName()) << "the planted entry was used";
    }
    // A planted link's target is left as it was: no folder made there, nothing made inside it.
    std::error_code ec;
    if (fs::is_directory(victim, ec)) {
      EXPECT_TRUE(fs::is_empty(victim, ec)) << "something was made behind a link";
    } else {
      EXPECT_FALSE(fs::exists(victim, ec)) << "a link was followed";
    }
  }
}

// Where the lock lives: XDG_RUNTIME_DIR when it is a private folder of ours; else the cache folder
// (XDG_CACHE_HOME when it is an absolute path, else $HOME/.cache, made when missing) when it is ours and
// closed to others' writing; else the temporary folder. A place that qualifies but where the lock file
// cannot be made (something else in its way) passes the lock on to the next.
TEST_F(InstanceLock, TheLockLivesInTheFirstPlaceThatIsOursAndClosed) {
  struct Folder {
    const char* value = nullptr;  // the setting: "@" stands for the test's folder for it; nullptr: not set
    mode_t mode = 0;              // the folder's mode; 0: no folder made
    bool others = false;          // the folder is another user's (needs root)
    bool blocked = false;         // a folder stands where the lock file would go
  };
  struct Case {
    const char* name;
    Folder runtime, cache;
    bool home;  // HOME names a folder of ours without .cache
    Where where;
  };
  const Case cases[] = {
      {"a private runtime folder of ours", {"@", 0700}, {}, false, Where::Runtime},
      {"no place but the temporary folder", {}, {}, false, Where::Temporary},
      {"a relative runtime path", {"run", 0700}, {}, false, Where::Temporary},
      {"a missing runtime folder", {"@", 0}, {}, false, Where::Temporary},
      {"a runtime folder open to others", {"@", 0755}, {}, false, Where::Temporary},
      {"a runtime folder we may not write", {"@", 0500}, {}, false, Where::Temporary},
      {"another user's runtime folder", {"@", 0700, true}, {}, false, Where::Temporary},
      {"a private runtime folder wins over the cache", {"@", 0700}, {"@", 0700}, true, Where::Runtime},
      {"a runtime folder without room for the lock file", {"@", 0700, false, true}, {}, true, Where::HomeCache},
      {"the cache folder when the runtime folder does not qualify", {"@", 0755}, {"@", 0700}, false, Where::Cache},
      {"a cache folder others may read", {}, {"@", 0755}, false, Where::Cache},
      {"a cache folder the group may write", {}, {"@", 0770}, false, Where::Temporary},
      {"a cache folder everyone may write", {}, {"@", 0757}, false, Where::Temporary},
      {"a cache folder we may not write", {}, {"@", 0500}, false, Where::Temporary},
      {"another user's cache folder", {}, {"@", 0700, true}, true, Where::Temporary},
      {"a cache folder without room for the lock file", {}, {"@", 0700, false, true}, false, Where::Temporary},
      {"a relative cache path: the home's", {}, {"cache", 0700}, true, Where::HomeCache},
      {"the home's cache folder, made", {}, {}, true, Where::HomeCache},
  };
  const auto Prepare = [](const char* setting, const std::string& path, const Folder& f) {
    if (f.mode != 0) {
      if (mkdir(path.c_str(), 0700) != 0) return false;
      if (f.blocked && mkdir((path + "/Quellith.lock").c_str(), 0700) != 0) return false;
      if (chmod(path.c_str(), f.mode) != 0) return false;
      if (f.others && chown(path.c_str(), kOtherUser, kOtherUser) != 0) return false;
    }
    if (f.value) setenv(setting, std::string(f.value) == "@" ? path.c_str() : f.value, 1);
    return true;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if ((c.runtime.others || c.cache.others) && geteuid() != 0) continue;  // chown needs root
    Clear();
    ASSERT_TRUE(Prepare("XDG_RUNTIME_DIR", runtime, c.runtime));
    ASSERT_TRUE(Prepare("XDG_CACHE_HOME", cache, c.cache));
    if (c.home) {
      ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
      setenv("HOME", home.c_str(), 1);
    }
    CheckExclusive(FolderIn(c.where));
  }
}

// Another user plants something under names of the private folder's row, a copy starts and settles on a
// later name, the other user removes some of the plants: a copy started then still meets the first one's
// lock, and once the first one has ended, a copy takes it again.
TEST_F(InstanceLock, APlantRemovedAfterACopyStartedLetsNoSecondCopyRun) {
  struct Case {
    const char* name;
    Plant plant;
    int planted;        // under the row's first so many names
    int removed;        // which of them is removed again
    bool needsTwoUsers;  // the plant must be another user's
  };
  const Case cases[] = {
      {"another user's folder under the first name", Plant::OthersFolder, 1, 0, true},
      {"a folder open to everyone under the first name", Plant::OpenFolder, 1, 0, false},
      {"folders open to everyone under the first two names, the second removed", Plant::OpenFolder, 2, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsTwoUsers && Planter() == OrdinaryUser()) continue;
    Clear();
    std::vector<std::string> names;  // the plants' names, worked out here: the planting child is another user
    for (int k = 0; k < c.planted; ++k) {
      names.push_back(PrivateName(OrdinaryUser()) + (k == 0 ? "" : "." + std::to_string(k)));
    }
    for (const std::string& at : names) {
      ASSERT_TRUE(AsUser(Planter(), [&] { return PlantAt(c.plant, at, tmp + "/victim"); }));
    }
    {
      ChildTake first(OrdinaryUser(), 022);
      ASSERT_EQ(first.outcome, Outcome::Held);
      ASSERT_TRUE(AsUser(Planter(), [&] { return fs::remove(names[c.removed]); }));
      ChildTake second(OrdinaryUser(), 022);
      EXPECT_EQ(second.outcome, Outcome::Refused);
    }
    ChildTake again(OrdinaryUser(), 022);
    EXPECT_EQ(again.outcome, Outcome::Held) << "the lock is taken again once the first copy ended";
  }
}

// Under a strict umask the folders and the lock file that a take makes still get modes that let the
// next copy open the lock: a take from another process while one holds it is refused, and at most the
// one folder is made in the temporary folder.
TEST_F(InstanceLock, UnderAStrictUmaskASecondCopyIsRefused) {
  struct Case {
    const char* name;
    mode_t mask;
    Where where;  // the runtime folder or the home (without .cache) is the user's when named here
  };
  const Case cases[] = {
      {"0177: a folder made without search", 0177, Where::Temporary},
      {"0177: the home's cache folder made without search", 0177, Where::HomeCache},
      {"0377: a lock file made without write", 0377, Where::Runtime},
      {"0777: a folder and a lock file made without any permission", 0777, Where::Temporary},
  };
  const uid_t user = OrdinaryUser();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    if (c.where != Where::Temporary) {
      const std::string& given = c.where == Where::Runtime ? runtime : home;
      ASSERT_EQ(mkdir(given.c_str(), 0700), 0);
      ASSERT_EQ(chown(given.c_str(), user, user), 0);
      setenv(c.where == Where::Runtime ? "XDG_RUNTIME_DIR" : "HOME", given.c_str(), 1);
    }
    {
      ChildTake first(user, c.mask);
      EXPECT_EQ(first.outcome, Outcome::Held);
      ChildTake second(user, c.mask);
      EXPECT_EQ(second.outcome, Outcome::Refused);
    }
    const std::string lock = FolderIn(c.where, user) + "/Quellith.lock";
    std::error_code ec;
    EXPECT_TRUE(fs::exists(lock, ec)) << lock;
    EXPECT_EQ(EntriesInTemporaryFolder(), c.where == Where::Temporary ? 1 : 0);
  }
}

}  // namespace
