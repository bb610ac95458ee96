#include "platform/replacefile.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "interrupt.h"

namespace platform {

namespace {

std::string directoryof(const std::string& path)
{
    std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Whether a link with this owner in `folder` may be followed: anywhere
// but in a shared folder (sticky, writable by others), only when it is the
// user's own or the folder owner's, as the system's own protection of such
// links has it. A program that follows links itself has to apply it.
bool mayfollow(const struct stat& link, const std::string& folder)
{
    struct stat dir;
    if (stat(folder.c_str(), &dir) != 0)
        return true; // the path fails on its own
    const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
    return !shared || link.st_uid == geteuid() || link.st_uid == dir.st_uid;
}

// Every link on the way along `path`, its last part too, by the rule above:
// 0, or plantedlink for one that may not be followed.
int checklinks(const std::string& path)
{
    for (std::string::size_type end = path.find_first_not_of('/'); end != std::string::npos;) {
        end = path.find('/', end);
        const std::string part = path.substr(0, end);
        struct stat st;
        if (lstat(part.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && !mayfollow(st, directoryof(part)))
            return plantedlink;
        if (end != std::string::npos)
            end = path.find_first_not_of('/', end);
    }
    return 0;
}

// Follows symbolic links from `path` to the file they finally name, which
// need not exist yet. Returns 0 or an error number; plantedlink for a link
// on the way (to the file or to its folder) that may not be followed.
int followlinks(std::string& path)
{
    for (int hops = 0; hops < 40; ++hops) {
        if (int e = checklinks(path))
            return e;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0)
            return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(st.st_mode))
            return 0;
        std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        ssize_t n = readlink(path.c_str(), buf.data(), buf.size());
        if (n < 0)
            return errno;
        if (static_cast<std::size_t>(n) >= buf.size())
            return ENAMETOOLONG; // the link changed while it was read
        std::string link(buf.data(), static_cast<std::size_t>(n));
        path = (!link.empty() && link[0] == '/') ? link : directoryof(path) + "/" + link;
    }
    return ELOOP;
}

mode_t currentumask()
{
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

} // namespace

bool ReplacingFile::start(const char* target, bool maketemporary)
{
    abandon();
    error_ = 0;
    replacing_ = false;
    if (!target || !*target)
        return fail(ENOENT);

    // A device, a pipe or the like: there is nothing to replace. It is
    // opened by the name given, which the system resolves: a link such as
    // /dev/stdout may lead to a pipe that has no name of its own.
    if (int e = checklinks(target))
        return fail(e);
    struct stat st;
    if (stat(target, &st) == 0 && !S_ISREG(st.st_mode)) {
        file_ = openfile(target, "wb");
        return file_ ? true : fail(errno);
    }

    finalpath_ = target;
    if (int e = followlinks(finalpath_))
        return fail(e);

    if (stat(finalpath_.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            file_ = openfile(finalpath_.c_str(), "wb");
            return file_ ? true : fail(errno);
        }
        // A file the user may not write (made read-only to keep it) is not
        // replaced either: the rename would get round the file's own
        // protection, which writing it in place respects.
        if (access(finalpath_.c_str(), W_OK) != 0)
            return fail(errno);
        replacing_ = true;
        mode_ = st.st_mode & 07777;
        owner_ = static_cast<long>(st.st_uid);
        group_ = static_cast<long>(st.st_gid);
    } else if (errno != ENOENT) {
        return fail(errno);
    } else {
        mode_ = 0666 & ~currentumask();
    }

    if (!maketemporary) {
        // What making the temporary file would find now: a folder that is
        // missing or that the user may not write.
        if (faccessat(AT_FDCWD, directoryof(finalpath_).c_str(), W_OK | X_OK, AT_EACCESS) != 0)
            return fail(errno);
        pending_ = true;
        return true;
    }
    return opentemporary();
}

bool ReplacingFile::opentemporary()
{
    // The name is made in place, so that nothing needs memory once the file
    // exists.
    temppath_ = directoryof(finalpath_) + "/.tunepack-XXXXXX";
    int fd = -1;
    {
        // Ctrl+C or a kill from the moment it exists takes the temporary
        // file with it.
        InterruptsHeld held;
        fd = mkstemp(&temppath_[0]);
        if (fd >= 0)
            removeoninterrupt(temppath_.c_str());
    }
    if (fd < 0) {
        temppath_.clear();
        return fail(errno);
    }
    file_.reset(fdopen(fd, "wb"));
    if (!file_) {
        int e = errno;
        close(fd);
        return fail(e);
    }
    return true;
}

bool ReplacingFile::commit(Sync sync)
{
    if (!file_)
        return fail(error_ ? error_ : EBADF);
    if (std::fflush(file_.get()) != 0 || std::ferror(file_.get()))
        return fail(errno);

    if (!temppath_.empty()) {
        int fd = fileno(file_.get());
        // The owner first: changing it can clear the set-id bits that the
        // mode then puts back. Only a privileged user may give the file away,
        // so a failure here keeps the user as owner and is no error.
        if (replacing_ && fchown(fd, static_cast<uid_t>(owner_), static_cast<gid_t>(group_)) != 0) {
            // keep going
        }
        if (fchmod(fd, static_cast<mode_t>(mode_)) != 0)
            return fail(errno);
        // The data must be on the disk before the name moves over to it, or a
        // crash right after the rename could leave an empty file.
        if ((sync == Sync::now || replacing_) && fsync(fd) != 0 && errno != EINVAL)
            return fail(errno);
    }

    std::FILE* f = file_.release();
    if (std::fclose(f) != 0)
        return fail(errno);

    if (!temppath_.empty()) {
        if (std::rename(temppath_.c_str(), finalpath_.c_str()) != 0)
            return fail(errno);
        temppath_.clear();
        forgetremoval();
    }
    return true;
}

void ReplacingFile::abandon()
{
    pending_ = false;
    file_.reset();
    if (!temppath_.empty()) {
        std::remove(temppath_.c_str());
        temppath_.clear();
        forgetremoval();
    }
}

int syncfolder(const char* utf8dir)
{
    const int fd = ::open(utf8dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = 0;
#ifdef __linux__
    // The files' data and the folder's entries, on the file system that
    // holds the folder, in one call.
    if (syncfs(fd) != 0)
        error = errno;
#else
    sync();
#endif
    if (error == 0 && fsync(fd) != 0 && errno != EINVAL)
        error = errno;
    close(fd);
    return error;
}

} // namespace platform
