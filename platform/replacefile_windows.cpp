#include "platform/replacefile.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <io.h>

#include "windowsapi.h"

#include "utf16.h"
#include "windowserror.h"

namespace platform {

namespace {

std::wstring directoryof(const std::wstring& path)
{
    std::wstring::size_type slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return path.size() >= 2 && path[1] == L':' ? path.substr(0, 2) : L".";
    if (slash == 0 || (slash == 2 && path[1] == L':'))
        return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

int lasterrno()
{
    return errnofromwindows(GetLastError());
}

// The file that a symbolic link or junction finally names.
bool finalpath(const std::wstring& path, std::wstring& out)
{
    HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    wchar_t buf[32768];
    DWORD n = GetFinalPathNameByHandleW(h, buf, 32768, FILE_NAME_NORMALIZED);
    CloseHandle(h);
    if (n == 0 || n >= 32768)
        return false;
    out.assign(buf, n);
    return true;
}

// The absolute form of a name. The file functions take relative names and
// names like "/music/song.sng" (the root of the current drive), but
// ReplaceFileW does not resolve them the same way in every version of the
// system: it is given only full names.
bool fullpath(const std::wstring& path, std::wstring& out)
{
    DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0)
        return false;
    std::wstring buf(n, L'\0');
    DWORD m = GetFullPathNameW(path.c_str(), n, &buf[0], nullptr);
    if (m == 0 || m >= n)
        return false;
    buf.resize(m);
    out = buf;
    return true;
}

// Devices (NUL, CON, COM1, ...) are not files on a disk.
bool isdevice(const std::wstring& path)
{
    HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool device = GetFileType(h) != FILE_TYPE_DISK;
    CloseHandle(h);
    return device;
}

// The attributes a replaced file passes on to its successor (read-only
// files are not replaced).
constexpr DWORD keptattributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// EACCES when another process has the file open in a way that forbids
// deleting or renaming over it, else 0.
int inuse(const std::wstring& path)
{
    HANDLE h = CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return 0;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION ? EACCES : 0;
}

// Puts the finished file `from` in the place of `to`. Returns 0 or an error
// number; on failure `to` is as it was.
int movetotarget(const std::wstring& from, const std::wstring& to, bool replacing)
{
    if (replacing) {
        // ReplaceFileW keeps the replaced file's attributes and access
        // rights. It fails while another program has the file open without
        // allowing it to be deleted; the file is kept then.
        if (ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
            return 0;
        DWORD e = GetLastError();
        // The old file is gone: removed since open(), or removed by
        // ReplaceFileW, which then could not move the new one in. The
        // finished file takes its place as a new file.
        if (e != ERROR_FILE_NOT_FOUND && e != ERROR_UNABLE_TO_MOVE_REPLACEMENT)
            return errnofromwindows(e);
    }
    // Without MOVEFILE_REPLACE_EXISTING: a file that has appeared under the
    // name since open() is not overwritten.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH))
        return 0;
    return lasterrno();
}

} // namespace

bool ReplacingFile::start(const char* target, bool maketemporary)
{
    abandon();
    error_ = 0;
    replacing_ = false;
    if (!target || !*target)
        return fail(ENOENT);

    std::wstring path;
    if (!widen(target, path))
        return fail(EILSEQ);
    if (!fullpath(path, path))
        return fail(lasterrno());

    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD e = GetLastError();
        if (e != ERROR_FILE_NOT_FOUND) {
            if (isdevice(path)) {
                file_ = openfile(target, "wb");
                return file_ ? true : fail(errno);
            }
            return fail(errnofromwindows(e));
        }
    } else {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return fail(EISDIR);
        if (isdevice(path)) {
            file_ = openfile(target, "wb");
            return file_ ? true : fail(errno);
        }
        // Read-only is how a Windows user protects a file from being
        // overwritten; the system's own programs refuse such a file too.
        if (attributes & FILE_ATTRIBUTE_READONLY)
            return fail(EACCES);
        // A link is followed: the file it names is replaced, the link stays.
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && !finalpath(path, path))
            return fail(lasterrno());
        // A file that another program holds open (a player, an editor)
        // cannot be replaced until that program lets go: said now, before
        // anything is written, rather than after the whole file.
        if (int e = inuse(path))
            return fail(e);
        replacing_ = true;
        mode_ = attributes & keptattributes;
    }

    finalpath_ = narrow(path);
    if (!maketemporary) {
        const DWORD folder = GetFileAttributesW(directoryof(path).c_str());
        if (folder == INVALID_FILE_ATTRIBUTES || !(folder & FILE_ATTRIBUTE_DIRECTORY))
            return fail(ENOENT);
        pending_ = true;
        return true;
    }
    return opentemporary();
}

bool ReplacingFile::opentemporary()
{
    std::wstring path;
    if (!widen(finalpath_, path))
        return fail(EILSEQ);
    // The temporary file goes beside the target, so that the rename stays
    // on one volume. It keeps the permissions the directory gives new files.
    wchar_t temp[MAX_PATH + 1];
    std::wstring dir = directoryof(path);
    if (GetTempFileNameW(dir.c_str(), L"tpk", 0, temp) == 0) {
        DWORD e = GetLastError();
        return fail(e == ERROR_DIRECTORY ? ENOENT : errnofromwindows(e));
    }
    try {
        temppath_ = narrow(temp);
    } catch (...) {
        DeleteFileW(temp); // not known by name yet
        throw;
    }
    file_.reset(_wfopen(temp, L"wb"));
    if (!file_)
        return fail(errno);
    return true;
}

bool ReplacingFile::commit(Sync)
{
    if (!file_)
        return fail(error_ ? error_ : EBADF);
    if (std::fflush(file_.get()) != 0 || std::ferror(file_.get()))
        return fail(errno);
    // The data must be on the disk before the name moves over to it: for
    // every file, as a whole run cannot be put on the disk at once here.
    if (!temppath_.empty() && _commit(_fileno(file_.get())) != 0)
        return fail(errno);
    std::FILE* f = file_.release();
    if (std::fclose(f) != 0)
        return fail(errno);

    if (!temppath_.empty()) {
        std::wstring from, to;
        widen(temppath_, from);
        widen(finalpath_, to);
        // ReplaceFileW carries the attributes over on Windows itself, but not
        // in every implementation of it (wine's does not).
        if (replacing_ && mode_ != 0)
            SetFileAttributesW(from.c_str(), mode_);
        if (int e = movetotarget(from, to, replacing_))
            return fail(e);
        temppath_.clear();
    }
    return true;
}

void ReplacingFile::abandon()
{
    pending_ = false;
    file_.reset();
    if (!temppath_.empty()) {
        // The wide name on the stack: abandon() also runs when memory has run
        // out, and in the destructor, which must not throw. The name came
        // from GetTempFileNameW, so it fits.
        wchar_t name[MAX_PATH + 1];
        int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, temppath_.data(),
                                    static_cast<int>(temppath_.size()), name, MAX_PATH);
        if (n > 0) {
            name[n] = L'\0';
            DeleteFileW(name);
        }
        temppath_.clear();
    }
}

int syncfolder(const char*)
{
    return 0;
}

} // namespace platform
