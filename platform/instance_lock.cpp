// instance_lock.cpp - the single-copy lock (see instance_lock.h).
//
// Every folder and the lock file are opened relative to the folder that holds them (openat), each
// checked on what was opened (fstat), so no entry can be swapped between the check and the use.
#include "platform/instance_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/kit_core.h"

namespace {

// How many names the private folder in the temporary folder may take before the guard is given up.
constexpr int kFolderNames = 16;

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

// A folder we own, may read, write and search, and that no one else may enter or write into.
bool IsPrivateFolder(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 0777) == 0700;
}

// Opens the folder `name` in `parent`, never through a link, making it first when missing. A folder it
// makes gets mode 0700 whatever the umask, set by name (never through a link) right after making it: a
// umask without the owner's read would keep it from being opened. *made tells whether this call made it.
int OpenOrMakeFolder(int parent, const char* name, bool* made) {
  *made = mkdirat(parent, name, 0700) == 0;  // fails when something is there already
  if (*made) (void)fchmodat(parent, name, 0700, AT_SYMLINK_NOFOLLOW);  // the check on what is opened follows
  return openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
}

enum class Take { Held, Busy, Unusable };

// Opens the lock file in the folder and locks it. When missing it is made with mode 0600 whatever the
// umask, set before it is locked, so every copy that finds it can open it. flock needs no more than a
// read-only descriptor.
Take LockIn(int folder, const std::string& file, int* fd) {
  constexpr int kOpen = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  int f = openat(folder, file.c_str(), kOpen | O_CREAT | O_EXCL, 0600);
  if (f >= 0)
    (void)fchmod(f, 0600);
  else if (errno == EEXIST)
    f = openat(folder, file.c_str(), kOpen);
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
  const Take take = IsPrivateFolder(folder) ? LockIn(folder, file, fd) : Take::Unusable;
  close(folder);
  return take;
}

// The lock in the first of the private folder's names that is, or can be made, a private folder of ours.
Take LockInTemporaryFolder(const std::string& name, const std::string& file, int* fd) {
  const char* tmp = std::getenv("TMPDIR");
  const int base = open(IsAbsoluteDirectory(tmp) ? tmp : "/tmp", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (base < 0) return Take::Unusable;
  const std::string stem = name + "-" + std::to_string(static_cast<unsigned long>(geteuid()));
  Take take = Take::Unusable;
  for (int k = 0; k < kFolderNames && take == Take::Unusable; ++k) {
    const std::string candidate = k == 0 ? stem : stem + "." + std::to_string(k);
    bool made = false;
    const int folder = OpenOrMakeFolder(base, candidate.c_str(), &made);
    if (folder >= 0) {  // else not a folder, or a link
      if (IsPrivateFolder(folder)) take = LockIn(folder, file, fd);
      close(folder);
    }
    if (made && take != Take::Held) unlinkat(base, candidate.c_str(), AT_REMOVEDIR);  // only when empty
  }
  close(base);
  return take;
}

}  // namespace

int TakeInstanceLock(const std::string& title, int* fd) {
  *fd = -1;
  const std::string name = LockName(title);
  const std::string file = name + ".lock";
  Take take = LockInRuntimeFolder(file, fd);
  if (take == Take::Unusable) take = LockInTemporaryFolder(name, file, fd);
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
