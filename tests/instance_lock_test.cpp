// instance_lock_test.cpp - the single-copy lock: where it lives, that copies started at the same instant
// exclude each other whatever the umask, and that whatever another user plants in the shared temporary
// folder, two takes still exclude each other and no planted link is followed.
//
// A temporary folder of the test's own stands in for /tmp (TMPDIR); the real /tmp is used only where the
// lock falls back on it, under a title of the test process's own, and what is made there is removed
// again. What depends on permissions runs in child processes as ordinary users: root, whom no permission
// refuses, turns them into nobody and, for another user, a second unprivileged id; any other user runs
// them as itself, and rows that need a second user or a folder of another user (chown) are skipped then.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <functional>
#include <memory>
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

// The places the lock may live in, as the tests set them up: the runtime folder, the stand-in temporary
// folder, and the real /tmp, which takes the lock when TMPDIR names a folder we cannot write.
enum class Where { Runtime, Temporary, Tmp };

// The title the takes use. Under the real /tmp one of this test process's own keeps its lock apart from
// any other run's, and says what to remove afterwards.
std::string TitleIn(Where where) {
  return where == Where::Tmp ? "QuellithTest" + std::to_string(getpid()) : std::string("Quellith");
}

// Sets a default ACL on the folder, or removes it (nullptr); false when setfacl is missing or the file
// system keeps no ACLs.
bool SetDefaultAcl(const std::string& folder, const char* acl) {
  const std::string command = acl ? "setfacl -d -m " + std::string(acl) + " " : std::string("setfacl -k ");
  return std::system((command + folder + " 2>/dev/null").c_str()) == 0;
}

// The environment of one case, all put back afterwards: TMPDIR names the stand-in temporary folder, unless
// the case names a folder we cannot write;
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
    sealed = dir_.path() + "/sealed";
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
      case Where::Temporary: return PrivateName(user);
      case Where::Tmp: return "/tmp/" + TitleIn(Where::Tmp) + "-" + std::to_string(user);
    }
    return "";
  }
  // The lock file in the place.
  std::string LockFileIn(Where where, uid_t user = geteuid()) const {
    return FolderIn(where, user) + "/" + TitleIn(where) + ".lock";
  }
  // Makes the place ready for the user's takes with nothing of the lock in it yet: a runtime folder of
  // the user's, or for /tmp a TMPDIR that the user cannot write (another user's folder, or for any user
  // but root a folder of its own without write).
  bool MakeReady(Where where, uid_t user) const {
    switch (where) {
      case Where::Runtime:
        return mkdir(runtime.c_str(), 0700) == 0 && chown(runtime.c_str(), user, user) == 0 &&
               setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1) == 0;
      case Where::Temporary: return true;
      case Where::Tmp:
        return mkdir(sealed.c_str(), 0555) == 0 &&
               (geteuid() != 0 || chown(sealed.c_str(), kOtherUser, kOtherUser) == 0) &&
               setenv("TMPDIR", sealed.c_str(), 1) == 0;
    }
    return false;
  }
  // Empties the temporary folder and removes the other places and what the takes made under /tmp, and
  // names the temporary folder again and nothing else.
  void Clear() const {
    for (const auto& entry : fs::directory_iterator(tmp)) RemoveAll(entry.path());
    for (const std::string& place : {runtime, cache, home, sealed}) RemoveAll(place);
    const std::string ours = TitleIn(Where::Tmp) + "-";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/tmp", ec))
      if (entry.path().filename().string().rfind(ours, 0) == 0) RemoveAll(entry.path());
    for (const char* name : {"XDG_RUNTIME_DIR", "HOME", "XDG_CACHE_HOME"}) unsetenv(name);
    setenv("TMPDIR", tmp.c_str(), 1);
  }
  // What is in the temporary folder.
  int EntriesInTemporaryFolder() const {
    return static_cast<int>(std::distance(fs::directory_iterator(tmp), fs::directory_iterator()));
  }

  std::string tmp, runtime, cache, home, sealed;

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
enum class Outcome { Held, Unguarded, Refused, UmaskLeft, Broken };
std::ostream& operator<<(std::ostream& out, Outcome o) {
  const char* names[] = {"held", "ran unguarded", "refused", "left the caller's umask changed",
                         "broken (the child failed)"};
  return out << names[static_cast<int>(o)];
}

// Unmounts /proc in a mount namespace of this process's own, as on a system that has none mounted.
bool LeaveProc() {
  return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         umount2("/proc", MNT_DETACH) == 0 && access("/proc/self", F_OK) != 0;
}

// A step run in a child process as the user under the umask, once the barrier (the read end of a pipe,
// or -1 for none) gives it a byte: children waiting on one barrier are let go at the same instant. The
// step gives one byte to report; the child then keeps what it took until this object goes, so that other
// takes meet it. It reports and waits on one socket pair: a byte each way. With `withoutProc` (root
// only) the child first leaves /proc behind, in a mount namespace of its own.
class Child {
 public:
  Child(uid_t user, mode_t mask, const std::function<char()>& step, int barrier = -1, bool withoutProc = false) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      close(ends[0]);
      umask(mask);
      char go = 0;
      const bool ready = (!withoutProc || LeaveProc()) && BecomeUser(user);
      const char got = ready && (barrier < 0 || read(barrier, &go, 1) == 1) ? step() : 'b';
      char end;
      _exit(send(ends[1], &got, 1, MSG_NOSIGNAL) == 1 && recv(ends[1], &end, 1, 0) >= 0 ? 0 : 1);
    }
    close(ends[1]);
    end_ = ends[0];
  }
  ~Child() {
    // A byte rather than the end of the socket: children forked later hold copies of this end.
    (void)!send(end_, "", 1, MSG_NOSIGNAL);
    close(end_);
    if (child_ > 0) waitpid(child_, nullptr, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // What the step reported, waited for the first time; 'b' when the child failed.
  char Report() {
    if (report_ == 0 && (child_ <= 0 || recv(end_, &report_, 1, 0) != 1)) report_ = 'b';
    return report_;
  }

 private:
  pid_t child_ = -1;
  int end_ = -1;
  char report_ = 0;
};

// Runs the step in a child process as the user; gives whether it succeeded.
bool AsUser(uid_t user, const std::function<bool()>& step) {
  return Child(user, 022, [&] { return step() ? 'y' : 'n'; }).Report() == 'y';
}

// A take of the lock, as a child's step: 'h' held, 'u' ran unguarded, 'r' refused, 'm' the caller's
// umask not put back, 'b' broken. (The child has no other thread, so the umask is read by setting it.)
char TakeStep(const std::string& title) {
  const mode_t mask = umask(0);
  umask(mask);
  int fd = -1;
  const int may = TakeInstanceLock(title, &fd);
  if (umask(mask) != mask) return 'm';
  return may == 0 ? (fd == -1 ? 'r' : 'b') : fd >= 0 ? 'h' : 'u';
}

// A take in a child process (see Child).
class ChildTake : public Child {
 public:
  ChildTake(uid_t user, mode_t mask, int barrier = -1, bool withoutProc = false,
            const std::string& title = TitleIn(Where::Temporary))
      : Child(user, mask, [title] { return TakeStep(title); }, barrier, withoutProc) {}
  Outcome Result() {
    switch (Report()) {
      case 'h': return Outcome::Held;
      case 'u': return Outcome::Unguarded;
      case 'r': return Outcome::Refused;
      case 'm': return Outcome::UmaskLeft;
      default: return Outcome::Broken;
    }
  }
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
  EXPECT_EQ(ChildTake(geteuid(), 022).Result(), Outcome::Refused) << "a take in another process";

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

// Where the lock lives: XDG_RUNTIME_DIR when it is a private folder of ours, else the temporary folder. A
// runtime folder that qualifies but where the lock file cannot be made (something else in its way)
// passes the lock on. Nothing is made in the home or in a cache folder a setting names, whoever owns it:
// root started with a user's HOME (after su without -, or a sudo that keeps HOME) leaves nothing of its
// own there, and a cache folder in a shared place or one a cache cleaner empties decides nothing.
TEST_F(InstanceLock, TheLockLivesInThePrivateRuntimeFolderElseTheTemporaryFolder) {
  struct Folder {
    const char* value = nullptr;  // the setting: "@" stands for the test's folder for it; nullptr: not set
    mode_t mode = 0;              // the folder's mode; 0: no folder made
    bool others = false;          // the folder is another user's (needs root)
    bool blocked = false;         // a folder stands where the lock file would go
  };
  struct Case {
    const char* name;
    Folder runtime, cache, home;
    Where where;
  };
  const Case cases[] = {
      {"a private runtime folder of ours", {"@", 0700}, {}, {}, Where::Runtime},
      {"no place but the temporary folder", {}, {}, {}, Where::Temporary},
      {"a relative runtime path", {"run", 0700}, {}, {}, Where::Temporary},
      {"a missing runtime folder", {"@", 0}, {}, {}, Where::Temporary},
      {"a runtime folder open to others", {"@", 0755}, {}, {}, Where::Temporary},
      {"a runtime folder we may not write", {"@", 0500}, {}, {}, Where::Temporary},
      {"another user's runtime folder", {"@", 0700, true}, {}, {}, Where::Temporary},
      {"a runtime folder without room for the lock file", {"@", 0700, false, true}, {}, {"@", 0700}, Where::Temporary},
      {"a private runtime folder, a home and a cache folder", {"@", 0700}, {"@", 0700}, {"@", 0700}, Where::Runtime},
      {"a home of ours without a cache folder", {}, {}, {"@", 0700}, Where::Temporary},
      {"another user's home without a cache folder", {}, {}, {"@", 0755, true}, Where::Temporary},
      {"another user's private home", {}, {}, {"@", 0700, true}, Where::Temporary},
      {"a private cache folder of ours", {}, {"@", 0700}, {"@", 0700}, Where::Temporary},
      {"a cache folder named but missing", {"@", 0755}, {"@", 0}, {}, Where::Temporary},
      {"a cache folder in a folder everyone may write", {}, {"tmp", 0}, {}, Where::Temporary},
  };
  const auto Prepare = [this](const char* setting, const std::string& path, const Folder& f) {
    if (f.mode != 0) {
      if (mkdir(path.c_str(), 0700) != 0) return false;
      if (f.blocked && mkdir((path + "/Quellith.lock").c_str(), 0700) != 0) return false;
      if (chmod(path.c_str(), f.mode) != 0) return false;
      if (f.others && chown(path.c_str(), kOtherUser, kOtherUser) != 0) return false;
    }
    if (!f.value) return true;
    const std::string value = f.value;
    return setenv(setting, value == "@" ? path.c_str() : value == "tmp" ? (tmp + "/cache").c_str() : f.value, 1) == 0;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if ((c.runtime.others || c.home.others) && geteuid() != 0) continue;  // chown needs root
    Clear();
    ASSERT_TRUE(Prepare("XDG_RUNTIME_DIR", runtime, c.runtime));
    ASSERT_TRUE(Prepare("XDG_CACHE_HOME", cache, c.cache));
    ASSERT_TRUE(Prepare("HOME", home, c.home));
    CheckExclusive(FolderIn(c.where));
    std::error_code ec;
    for (const std::string& folder : {home, cache}) {
      EXPECT_TRUE(!fs::exists(folder, ec) || fs::is_empty(folder, ec)) << "something was made in " << folder;
    }
    if (c.cache.value && std::string(c.cache.value) == "tmp") {
      EXPECT_FALSE(fs::exists(tmp + "/cache", ec)) << "a cache folder was made in the temporary folder";
    }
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
      std::string name = PrivateName(OrdinaryUser());
      if (k > 0) name.append(".").append(std::to_string(k));
      names.push_back(name);
    }
    for (const std::string& at : names) {
      ASSERT_TRUE(AsUser(Planter(), [&] { return PlantAt(c.plant, at, tmp + "/victim"); }));
    }
    {
      ChildTake first(OrdinaryUser(), 022);
      ASSERT_EQ(first.Result(), Outcome::Held);
      ASSERT_TRUE(AsUser(Planter(), [&] { return fs::remove(names[c.removed]); }));
      ChildTake second(OrdinaryUser(), 022);
      EXPECT_EQ(second.Result(), Outcome::Refused);
    }
    ChildTake again(OrdinaryUser(), 022);
    EXPECT_EQ(again.Result(), Outcome::Held) << "the lock is taken again once the first copy ended";
  }
}

// Another user's folder under a name of the row, with a lock file of theirs in it that they hold: our
// copy still runs, since only the locks in folders of our own count.
TEST_F(InstanceLock, AnotherUsersHeldLockInTheRowNeverRefusesOurCopy) {
  if (Planter() == OrdinaryUser()) GTEST_SKIP() << "needs a second user, so root";
  for (const int k : {0, 1}) {
    SCOPED_TRACE(k == 0 ? "under the row's first name" : "under the row's next name");
    Clear();
    const std::string folder = PrivateName(OrdinaryUser()) + (k == 0 ? std::string() : ".1");
    Child holder(Planter(), 022, [&] {
      const int fd = mkdir(folder.c_str(), 0700) == 0 ? open((folder + "/Quellith.lock").c_str(), O_CREAT | O_RDONLY, 0600) : -1;
      return fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'h' : 'b';  // held until the child ends
    });
    ASSERT_EQ(holder.Report(), 'h');
    ChildTake ours(OrdinaryUser(), 022);
    EXPECT_EQ(ours.Result(), Outcome::Held);
  }
}

// Whatever leaves what a take makes without its owner's bits (a strict umask, a default ACL of the
// temporary folder), and a TMPDIR we cannot write: the next copy still opens the lock, with /proc
// mounted or not. A take from another process while one holds it is refused, at most the one folder is
// made in the temporary folder, and each take puts the caller's umask back. The rows with a default ACL
// need setfacl and a file system with ACLs.
TEST_F(InstanceLock, WhateverTheUmaskTheAclOrTheTemporaryFolderASecondCopyIsRefused) {
  struct Case {
    const char* name;
    mode_t mask;
    Where where;             // made ready as MakeReady does for the user
    const char* defaultAcl;  // of the stand-in temporary folder; nullptr: none
  };
  const Case cases[] = {
      {"0177: a folder made without search", 0177, Where::Temporary, nullptr},
      {"0377: a lock file made without write", 0377, Where::Runtime, nullptr},
      {"0777: a lock file made without any permission", 0777, Where::Runtime, nullptr},
      {"0777: a folder and a lock file made without any permission", 0777, Where::Temporary, nullptr},
      {"a default ACL that leaves a new folder without search", 022, Where::Temporary, "u::rw-"},
      {"a TMPDIR we cannot write: the row in /tmp", 022, Where::Tmp, nullptr},
      {"0777, and a TMPDIR we cannot write", 0777, Where::Tmp, nullptr},
  };
  const uid_t user = OrdinaryUser();
  for (const Case& c : cases) {
    for (const bool withoutProc : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (withoutProc ? ", without /proc" : ""));
      if (withoutProc && geteuid() != 0) continue;  // a mount namespace needs root
      Clear();
      ASSERT_TRUE(MakeReady(c.where, user));
      if (c.defaultAcl && !SetDefaultAcl(tmp, c.defaultAcl)) {
        std::printf("note: skipped (no setfacl, or no ACLs here): %s\n", c.name);
        break;
      }
      {
        ChildTake first(user, c.mask, -1, withoutProc, TitleIn(c.where));
        EXPECT_EQ(first.Result(), Outcome::Held);
        ChildTake second(user, c.mask, -1, withoutProc, TitleIn(c.where));
        EXPECT_EQ(second.Result(), Outcome::Refused);
      }
      if (c.defaultAcl) {
        EXPECT_TRUE(SetDefaultAcl(tmp, nullptr));
      }
      const std::string lock = LockFileIn(c.where, user);
      std::error_code ec;
      EXPECT_TRUE(fs::exists(lock, ec)) << lock;
      EXPECT_EQ(EntriesInTemporaryFolder(), c.where == Where::Temporary ? 1 : 0);
    }
  }
}

// Copies of one user started at the same instant, with no one else about, in each place the lock may
// live while nothing of it is there yet (the runtime folder without its lock file, the temporary folder
// without the private folder, /tmp when TMPDIR names a folder we cannot write), under umasks that leave
// what is made without its owner's bits: exactly one runs, every time, never two and never none, and
// each puts its umask back (else it counts as broken). Each trial lets its copies go at one barrier.
// In half the trials the user's home is set, and nothing of the lock is made in it.
TEST_F(InstanceLock, CopiesStartedAtTheSameInstantRunOneAtATime) {
  constexpr int kTrials = 100;
  const uid_t user = OrdinaryUser();
  for (const Where where : {Where::Runtime, Where::Temporary, Where::Tmp}) {
    for (const mode_t mask : {mode_t{022}, mode_t{0177}, mode_t{0777}}) {
      for (const int copies : {2, 4}) {
        char name[80];
        const char* places[] = {"runtime folder", "temporary folder", "/tmp, TMPDIR not writable"};
        std::snprintf(name, sizeof name, "%s, umask %04o, %d copies", places[static_cast<int>(where)],
                      static_cast<unsigned>(mask), copies);
        SCOPED_TRACE(name);
        int one = 0, several = 0, none = 0, broken = 0;
        for (int trial = 0; trial < kTrials; ++trial) {
          Clear();
          // Every other trial, a home of the user's without a cache folder: nothing may be made in it.
          const bool withHome = trial % 2 == 0;
          if (withHome) {
            ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
            ASSERT_EQ(chown(home.c_str(), user, user), 0);
            setenv("HOME", home.c_str(), 1);
          }
          ASSERT_TRUE(MakeReady(where, user));
          int barrier[2];
          ASSERT_EQ(pipe(barrier), 0);
          std::vector<std::unique_ptr<ChildTake>> takes;
          for (int i = 0; i < copies; ++i)
            takes.push_back(std::make_unique<ChildTake>(user, mask, barrier[0], false, TitleIn(where)));
          const std::string go(static_cast<size_t>(copies), 'g');
          ASSERT_EQ(write(barrier[1], go.data(), go.size()), static_cast<ssize_t>(go.size()));
          int ran = 0;
          bool failed = false;
          for (auto& take : takes) {
            const Outcome o = take->Result();
            ran += o == Outcome::Held || o == Outcome::Unguarded;
            failed = failed || o == Outcome::Broken || o == Outcome::UmaskLeft;
          }
          takes.clear();  // the copies end together
          close(barrier[0]);
          close(barrier[1]);
          std::error_code ec;
          if (withHome) {
            EXPECT_TRUE(fs::is_empty(home, ec)) << "trial " << trial << ": something was made in the home";
          }
          if (failed) ++broken;
          else if (ran == 1) ++one;
          else if (ran == 0) ++none;
          else ++several;
        }
        std::printf("note: %s: one ran %d, several ran %d, none ran %d, broken %d (of %d)\n", name, one,
                    several, none, broken, kTrials);
        EXPECT_EQ(one, kTrials) << "several ran " << several << ", none ran " << none << ", broken " << broken;
      }
    }
  }
}

}  // namespace
