// instance_lock.h - the single-copy lock: one running copy per window title and user.
//
// The lock is an flock on "<name>.lock", where the name is the title cut down to [A-Za-z0-9._-] (every
// other byte becomes '_', at most 128 bytes, never hidden), so no title can name another path. The file
// lives in the first of these places that qualifies, in a folder no other user can read, enter or write
// into:
//  - XDG_RUNTIME_DIR, when it is an absolute path to a folder we own with mode 0700 (links in the path
//    are followed: it is the user's own setting);
//  - else a private folder of our own in the temporary folder ($TMPDIR when it is an absolute path to a
//    folder, else /tmp) named "<name>-<uid>": made when missing and used only when it is a folder, not a
//    link, owned by us with mode 0700. In a shared temporary folder another user can plant a file, a
//    link, a FIFO or a folder of theirs under that name, and remove it again at any time; then the next
//    of a short, fixed row of names ("<name>-<uid>.1", ".2", ...) is used, and a take is refused while
//    the lock in any private folder of ours in the row is held (looked at before taking and again after),
//    so two copies meet whichever name each settled on. Two copies starting at the same instant while
//    names are planted or removed may then both be refused, never both let run. A planted link is never
//    followed, and nothing it points at is opened or created;
//  - else the same row in /tmp, when no name of $TMPDIR's row can be had (a folder we may not write).
// The lock makes and writes nothing in the home. A place that qualifies but where no lock file can be
// made passes the lock on to the next. What a take makes has its final mode from the moment it exists, a
// folder 0700 and the lock file 0600, whatever the umask: the take sets the process's umask to 077 for
// its length and puts the caller's back, so it must run before any other thread starts. (A default ACL
// of the temporary folder decides a new folder's mode in place of the umask; a folder that it leaves
// without 0700 is given that mode once made.) The lock file is opened read-only, all flock needs. Only
// when no place can be had (every name of the rows taken, temporary folders we cannot write) does the
// program run without the guard; that is logged while the kit's log is on.
// Limits: two copies meet only when they choose the same place, so they must start with the same
// settings, and what decides the place (the folders' owners and modes) must not change meanwhile; no
// other user can change it, as long as the temporary folder has its sticky bit, so that no one else
// can rename or remove what is in it. The one exception: a copy that found every name of $TMPDIR's row
// taken and went on to /tmp's does not see a copy that finds a name of $TMPDIR's row let go later.
#pragma once

#include <string>

// Takes the lock for the title. Gives 1 when this copy may run: *fd then holds the lock, or is -1 when
// no private place for it could be had and the copy runs unguarded. Gives 0, with *fd -1, when another
// copy (another process, or another take in this one) holds it.
int TakeInstanceLock(const std::string& title, int* fd);
// Releases a lock that TakeInstanceLock took and sets *fd to -1; does nothing when *fd is -1.
void ReleaseInstanceLock(int* fd);
