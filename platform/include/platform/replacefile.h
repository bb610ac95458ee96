// Writing a file without putting what is already there at risk.
#pragma once

#include <cstdio>
#include <string>

#include "platform/fileio.h"

namespace platform {

// Output to a file name given by the user.
//
// open() prepares the output for a target name. A regular file, or a name
// that does not exist yet, is written to a new temporary file (mode 0600) in
// the same directory; commit() renames it over the target once everything
// has been written, and abandon() (or the destructor) removes it and leaves
// the target exactly as it was. A symbolic link is followed: the file it
// points to is replaced and the link stays. Not so a link that another
// user may have planted: in a shared folder (sticky and writable by others,
// such as /tmp) a link is followed only when it belongs to the user running
// the program or to the folder's owner, the rule by which the system
// protects such links; the other links, at the target name or on the way
// to the folder of the temporary file, are refused with `plantedlink`. A
// target that exists but is not
// a regular file (a device such as /dev/null, a pipe) cannot be replaced and
// is written directly.
//
// A replaced file keeps its permission bits (and, where the system allows,
// its owner); a new file gets the permissions a plainly created file would
// have, 0666 less the umask.
//
// On Windows a replaced file keeps its attributes and access rights, and a
// new one gets those of a file created in its folder. A read-only file, and
// a file that another program holds open so that it cannot be replaced,
// are refused (EACCES) by open().
//
// A file that is made in memory first takes the other way: prepare() checks
// everything open() does and creates nothing (a device or a pipe is opened,
// as it creates nothing either); put() then makes the temporary file,
// writes the whole file in one go and commits it. The temporary file
// exists only while the file is written.
//
// Failures return false and leave the system's error number in error(), or
// `plantedlink`; running out of memory is ENOMEM, with nothing left behind.
// errortext() gives the words for either.
// When a replacing file's data must be on the disk. `now`: before the
// rename, so that a crash right after it cannot leave an empty file. `later`:
// the same for a file that replaces one (what the user had stays safe); a
// new file is left to one syncfolder() after a run that makes many.
enum class Sync { now, later };

// The error of a link that another user may have planted (see above),
// which no system error number names.
constexpr int plantedlink = -1;

// The words for an error number of a ReplacingFile: the system's text, or
// "a link owned by another user in a shared folder".
const char* errortext(int error);

class ReplacingFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool open(const char* target);
    // open() up to the temporary file, which put() makes.
    bool prepare(const char* target);
    // After prepare() (or open()): writes `count` bytes as the whole file
    // and commits it with `sync`.
    bool put(const void* bytes, std::size_t count, Sync sync = Sync::now);
    // The stream to write to; null before a successful open().
    std::FILE* stream() const { return file_.get(); }
    // Flushes and closes the output and, for a temporary file, gives it its
    // permissions and renames it over the target.
    bool commit(Sync sync = Sync::now);
    // Closes the output and removes the temporary file, if any.
    void abandon();

    int error() const { return error_; }
    // After a successful open(): the target is not a regular file and is
    // written directly, from start to end (it may not be able to seek).
    bool direct() const { return file_ && temppath_.empty(); }

private:
    // open() without the care for memory running out; one for each system.
    // `maketemporary`: false for prepare().
    bool start(const char* target, bool maketemporary);
    bool opentemporary();
    bool guarded(const char* target, bool maketemporary);
    bool fail(int error);

    FilePtr file_;
    std::string finalpath_; // the file that is replaced or created
    std::string temppath_;  // empty when the target is written directly
    bool replacing_ = false; // the target exists; its mode and owner are kept
    unsigned mode_ = 0;      // permission bits (POSIX) or attributes (Windows) to keep
    long owner_ = -1;
    long group_ = -1;
    int error_ = 0;
    bool pending_ = false; // prepared: the temporary file is still to be made
};

// Removes the temporary file that a ReplacingFile is writing, if there is
// one, at once: for a program that has to end without unwinding (see
// sngconv/memorywatch.h). Allocates nothing. On Windows it does nothing.
void removeunfinishedfile();

// Puts on the disk what the files made in folder `utf8dir` hold, and the
// folder's entries: once, after files were committed with Sync::later.
// Returns 0 or the system's error number. On Windows every file is on the
// disk when it is committed, and this does nothing.
int syncfolder(const char* utf8dir);

} // namespace platform
