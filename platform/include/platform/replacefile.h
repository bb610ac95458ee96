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
// points to is replaced and the link stays. A target that exists but is not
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
// Failures return false and leave the system's error number in error();
// running out of memory is ENOMEM, with nothing left behind.
class ReplacingFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool open(const char* target);
    // The stream to write to; null before a successful open().
    std::FILE* stream() const { return file_.get(); }
    // Flushes and closes the output and, for a temporary file, gives it its
    // permissions and renames it over the target.
    bool commit();
    // Closes the output and removes the temporary file, if any.
    void abandon();

    int error() const { return error_; }
    // After a successful open(): the target is not a regular file and is
    // written directly, from start to end (it may not be able to seek).
    bool direct() const { return file_ && temppath_.empty(); }

private:
    // open() without the care for memory running out; one for each system.
    bool start(const char* target);
    bool fail(int error);

    FilePtr file_;
    std::string finalpath_; // the file that is replaced or created
    std::string temppath_;  // empty when the target is written directly
    bool replacing_ = false; // the target exists; its mode and owner are kept
    unsigned mode_ = 0;      // permission bits (POSIX) or attributes (Windows) to keep
    long owner_ = -1;
    long group_ = -1;
    int error_ = 0;
};

// Removes the temporary file that a ReplacingFile is writing, if there is
// one, at once: for a program that has to end without unwinding (see
// sngconv/memorywatch.h). Allocates nothing. On Windows it does nothing.
void removeunfinishedfile();

} // namespace platform
