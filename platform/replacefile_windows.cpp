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

} // namespace

bool ReplacingFile::open(const char* target)
{
    abandon();
    error_ = 0;
    replacing_ = false;
    if (!target || !*target)
        return fail(ENOENT);

    std::wstring path;
    if (!widen(target, path))
        return fail(EILSEQ);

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
        // A link is followed: the file it names is replaced, the link stays.
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && !finalpath(path, path))
            return fail(lasterrno());
        replacing_ = true;
    }

    // The temporary file goes beside the target, so that the rename stays
    // on one volume. It keeps the permissions the directory gives new files.
    wchar_t temp[MAX_PATH + 1];
    std::wstring dir = directoryof(path);
    if (GetTempFileNameW(dir.c_str(), L"tpk", 0, temp) == 0) {
        DWORD e = GetLastError();
        return fail(e == ERROR_DIRECTORY ? ENOENT : errnofromwindows(e));
    }
    temppath_ = narrow(temp);
    finalpath_ = narrow(path);
    file_.reset(_wfopen(temp, L"wb"));
    if (!file_)
        return fail(errno);
    return true;
}

bool ReplacingFile::commit()
{
    if (!file_)
        return fail(error_ ? error_ : EBADF);
    if (std::fflush(file_.get()) != 0 || std::ferror(file_.get()))
        return fail(errno);
    // The data must be on the disk before the name moves over to it.
    if (!temppath_.empty() && _commit(_fileno(file_.get())) != 0)
        return fail(errno);
    std::FILE* f = file_.release();
    if (std::fclose(f) != 0)
        return fail(errno);

    if (!temppath_.empty()) {
        std::wstring from, to;
        widen(temppath_, from);
        widen(finalpath_, to);
        // ReplaceFileW keeps the replaced file's attributes and access
        // rights; a new file keeps those it was created with.
        bool moved = replacing_ ? ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                               nullptr, nullptr) != 0
                                : MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
        if (!moved)
            return fail(lasterrno());
        temppath_.clear();
    }
    return true;
}

void ReplacingFile::abandon()
{
    file_.reset();
    if (!temppath_.empty()) {
        std::wstring name;
        if (widen(temppath_, name))
            DeleteFileW(name.c_str());
        temppath_.clear();
    }
}

} // namespace platform
