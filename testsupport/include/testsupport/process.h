// Running a program of the build as a user would, without a shell: the
// arguments reach it exactly as given (UTF-8, any characters), with no
// standard input, and what it writes on standard output and standard error
// is collected byte for byte.
//
// On POSIX systems the program is started with fork() and execve(); on
// Windows with CreateProcessW() and a command line quoted the way the C
// runtime splits it again, so that names outside ASCII arrive intact.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "testsupport/tempdir.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace testsupport {

struct Run {
    std::string program;           // the executable (a path)
    std::vector<std::string> args; // UTF-8, without the program's name
    std::string workdir;           // UTF-8; empty: the current directory
    // Variables set (NAME, value) in the program's environment only.
    std::vector<std::pair<std::string, std::string>> environment;
};

struct Ran {
    int status = -1; // the exit status; -1 when it could not start or was killed
    std::string out, err;
};

namespace processdetail {

inline std::string slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

#ifdef _WIN32
inline std::wstring wide(const std::string& utf8)
{
    return std::filesystem::u8path(utf8).wstring();
}

// One argument as the C runtime's command-line splitting gives it back:
// quoted, with the backslashes before a quote (and before the closing one)
// doubled.
inline std::wstring quoted(const std::wstring& arg)
{
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos)
        return arg;
    std::wstring q = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        q.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        q += c;
    }
    q.append(2 * backslashes, L'\\');
    return q + L"\"";
}

inline HANDLE inheritable(const std::wstring& name, DWORD access, DWORD disposition)
{
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    return CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}
#endif

} // namespace processdetail

inline Ran run(const Run& r)
{
    TempDir outputs;
    const std::filesystem::path outfile = outputs.path() / "stdout", errfile = outputs.path() / "stderr";
    Ran result;
#ifdef _WIN32
    using namespace processdetail;
    std::wstring commandline = quoted(wide(r.program));
    for (const std::string& a : r.args)
        commandline += L" " + quoted(wide(a));

    // The variables are set here for the child to inherit, then put back.
    std::vector<std::pair<std::wstring, std::pair<bool, std::wstring>>> saved;
    for (const auto& [name, value] : r.environment) {
        std::wstring n = wide(name);
        wchar_t buf[32768];
        DWORD len = GetEnvironmentVariableW(n.c_str(), buf, 32768);
        saved.push_back({n, {len > 0 && len < 32768, std::wstring(buf, len < 32768 ? len : 0)}});
        SetEnvironmentVariableW(n.c_str(), wide(value).c_str());
    }

    HANDLE in = inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
    HANDLE out = inheritable(outfile.wstring(), GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE err = inheritable(errfile.wstring(), GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi = {};
    std::wstring dir = r.workdir.empty() ? std::wstring() : wide(r.workdir);
    std::wstring program = wide(r.program);
    if (CreateProcessW(program.c_str(), &commandline[0], nullptr, nullptr, TRUE, 0, nullptr,
                       dir.empty() ? nullptr : dir.c_str(), &si, &pi)) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(pi.hProcess, &code))
            result.status = static_cast<int>(code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    for (HANDLE h : {in, out, err})
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    for (const auto& [name, old] : saved)
        SetEnvironmentVariableW(name.c_str(), old.first ? old.second.c_str() : nullptr);
#else
    std::vector<std::string> args{r.program};
    args.insert(args.end(), r.args.begin(), r.args.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    // The environment with the variables replaced, made before fork().
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool replaced = false;
        for (const auto& var : r.environment)
            replaced = replaced || entry.compare(0, var.first.size() + 1, var.first + "=") == 0;
        if (!replaced)
            env.push_back(entry);
    }
    for (const auto& [name, value] : r.environment)
        env.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);

    pid_t child = fork();
    if (child == 0) {
        // Only calls that are safe between fork() and exec().
        int in = open("/dev/null", O_RDONLY);
        int out = open(outfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(126);
        if (!r.workdir.empty() && chdir(r.workdir.c_str()) != 0)
            _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int raw = 0;
    if (child > 0 && waitpid(child, &raw, 0) == child && WIFEXITED(raw))
        result.status = WEXITSTATUS(raw);
#endif
    result.out = processdetail::slurp(outfile);
    result.err = processdetail::slurp(errfile);
    return result;
}

} // namespace testsupport
