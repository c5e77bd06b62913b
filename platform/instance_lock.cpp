// instance_lock.cpp - the single-copy lock (see instance_lock.h).
//
// The folders of the temporary folder's row and every lock file are opened relative to the folder that
// holds them (openat), never through a link; the runtime folder, the user's own setting, by its path.
// Each is checked on what was opened (fstat), so no entry can be swapped between the check and the use.
// The whole take runs under the umask 077, so whatever it makes is made with its final mode, and puts
// the caller's umask back at its end.
#include "platform/instance_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/kit_core.h"

namespace {

// How many names the private folder in the temporary folder may take before the guard is given up.
constexpr int kFolderNames = 16;
// How a folder of the row and a lock file are opened: never through a link, never waiting (on a FIFO).
constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
constexpr int kOpenFile = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

std::string LockName(const std::string& title) {
  std::string name;
  for (char c : title) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
    name += plain ? c : '_';
    if (name.size() >= 128) break;
  }
  if (name.empty() || name[0] == '.') name.insert(0, "kit");  // never hidden, never "." or ".."
  return name;
}

bool IsAbsoluteDirectory(const char* path) {
  if (!path || path[0] != '/') return false;
  struct stat st {};
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// A private folder: one we own and may read, write and search, and no one else may read, enter or write
// into. (Under POSIX ACLs the group bits are the mask, so anything granted to anyone else shows there.)
bool IsOurFolder(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 0777) == 0700;
}

enum class Take { Held, Busy, Unusable };

// Opens the lock file in the folder and locks it, making it first (mode 0600) when missing, so that
// every copy that finds it can open it. flock needs no more than a read-only descriptor.
Take LockIn(int folder, const std::string& file, int* fd) {
  int f = openat(folder, file.c_str(), kOpenFile | O_CREAT | O_EXCL, 0600);
  if (f < 0 && errno == EEXIST) f = openat(folder, file.c_str(), kOpenFile);
  if (f < 0) return Take::Unusable;
  struct stat st {};
  if (fstat(f, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
    close(f);
    return Take::Unusable;
  }
  if (flock(f, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    close(f);
    return err == EWOULDBLOCK ? Take::Busy : Take::Unusable;
  }
  *fd = f;
  return Take::Held;
}

// The lock in XDG_RUNTIME_DIR. The path is the user's own setting, so links in it are followed.
Take LockInRuntimeFolder(const std::string& file, int* fd) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return Take::Unusable;
  const int folder = open(runtime, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (folder < 0) return Take::Unusable;
  const Take take = IsOurFolder(folder) ? LockIn(folder, file, fd) : Take::Unusable;
  close(folder);
  return take;
}

// The name of the row's k-th folder in the temporary folder: "<name>-<uid>", then ".1", ".2", ...
std::string RowName(const std::string& stem, int k) { return k == 0 ? stem : stem + "." + std::to_string(k); }

// The lock in the folder `name` in `parent`, when that is, or can be made (mode 0700), a private folder
// of ours; never through a link. A default ACL of the parent decides a new folder's mode in place of the
// umask, and may leave it without its owner's bits or with others' (setfacl -d -m u::rw-): a folder made
// here is then given 0700 on what was opened. A copy that found it before that passes it by for the
// next name, and the row's second look keeps the two from both running. A folder made here and not used
// is removed again (only when empty: another take may have put its lock in it).
Take LockUnder(int parent, const std::string& name, const std::string& file, int* fd) {
  const bool made = mkdirat(parent, name.c_str(), 0700) == 0;  // fails when something is there already
  const int folder = openat(parent, name.c_str(), kOpenFolder);
  Take take = Take::Unusable;
  if (folder >= 0) {  // else not a folder, or a link
    struct stat st {};
    if (made && fstat(folder, &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 0777) != 0700)
      (void)fchmod(folder, 0700);
    if (IsOurFolder(folder)) take = LockIn(folder, file, fd);
    close(folder);
  }
  if (made && take != Take::Held) unlinkat(parent, name.c_str(), AT_REMOVEDIR);
  return take;
}

// Whether another take holds the lock file in the folder. A shared lock is tried for the instant of the
// look only, so two copies looking at once do not see each other. A lock file that cannot be opened is
// held by no one: whoever holds it opened it read-only as this same user.
bool HeldIn(int folder, const std::string& file) {
  const int f = openat(folder, file.c_str(), kOpenFile);
  if (f < 0) return false;
  struct stat st {};
  const bool held = fstat(f, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
                    flock(f, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(f);  // and with it the shared lock
  return held;
}

// Whether the lock in a private folder of ours under any name of the row but the skipped one is held.
bool HeldInRow(int base, const std::string& stem, const std::string& file, int skip) {
  for (int k = 0; k < kFolderNames; ++k) {
    if (k == skip) continue;
    const int folder = openat(base, RowName(stem, k).c_str(), kOpenFolder);
    if (folder < 0) continue;
    const bool held = IsOurFolder(folder) && HeldIn(folder, file);
    close(folder);
    if (held) return true;
  }
  return false;
}

// The lock in the temporary folder at `path`, under the first name of the row that is, or can be made,
// a private folder of ours. Another user may take names of the row and let them go at any time, so one
// take may settle on another name than the next. So a take is refused while the lock under any other
// name of the row is held: looked at before taking, so that nothing is made while a copy runs, and again
// after taking, so that of two takes at the same instant the later sees the earlier. Takes are ordered by
// their flock, and the later one looks after the earlier holds its lock, in a folder that no one else can
// remove or rename in a temporary folder with the sticky bit. Both takes may be refused then, never both
// let run.
Take LockInRow(const char* path, const std::string& name, const std::string& file, int* fd) {
  const int base = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (base < 0) return Take::Unusable;
  const std::string stem = name + "-" + std::to_string(static_cast<unsigned long>(geteuid()));
  Take take = HeldInRow(base, stem, file, -1) ? Take::Busy : Take::Unusable;
  int k = 0;  // the name taken
  while (take == Take::Unusable && k < kFolderNames) {
    take = LockUnder(base, RowName(stem, k), file, fd);
    if (take == Take::Unusable) ++k;
  }
  if (take == Take::Held && HeldInRow(base, stem, file, k)) {
    ReleaseInstanceLock(fd);
    take = Take::Busy;
  }
  close(base);
  return take;
}

// The lock in the row of $TMPDIR when that names a folder, else in /tmp's; and in /tmp's too when none
// can be had in $TMPDIR's (a folder we may not write, every name taken), rather than no guard at all.
Take LockInTemporaryFolder(const std::string& name, const std::string& file, int* fd) {
  const char* tmp = std::getenv("TMPDIR");
  const char* first = IsAbsoluteDirectory(tmp) ? tmp : "/tmp";
  const Take take = LockInRow(first, name, file, fd);
  return take == Take::Unusable && std::strcmp(first, "/tmp") != 0 ? LockInRow("/tmp", name, file, fd) : take;
}

}  // namespace

int TakeInstanceLock(const std::string& title, int* fd) {
  *fd = -1;
  const std::string name = LockName(title);
  const std::string file = name + ".lock";
  // A folder and a lock file are made with their final modes, 0700 and 0600, whatever the umask: a mode
  // set after making would leave a moment in which another copy starting at the same instant finds them
  // without their owner's bits and passes the place by. The umask is the process's own, and the take
  // runs before any thread starts.
  const mode_t mask = umask(077);
  Take take = LockInRuntimeFolder(file, fd);
  if (take == Take::Unusable) take = LockInTemporaryFolder(name, file, fd);
  umask(mask);
  if (take == Take::Busy) return 0;
  if (take == Take::Unusable && Kit().logEnabled)
    std::fprintf(stderr, "%s: no private folder for the lock file; running without the single-copy guard\n",
                 Kit().title.c_str());
  return 1;
}

void ReleaseInstanceLock(int* fd) {
  if (*fd < 0) return;
  flock(*fd, LOCK_UN);
  close(*fd);
  *fd = -1;
}
