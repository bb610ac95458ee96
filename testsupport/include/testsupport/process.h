// Running a program of the build as a user would, without a shell: the
// arguments reach it exactly as given (UTF-8, any characters), with no
// standard input unless bytes are given for it (through a pipe), and what it
// writes on standard output and standard error is collected byte for byte
// (standard output through a file or a pipe; on POSIX systems standard
// error may be a pseudo-terminal instead, as if the user watched it).
//
// On POSIX systems the program is started with fork() and execve(); on
// Windows with CreateProcessW() and a command line quoted the way the C
// runtime splits it again, so that names outside ASCII arrive intact.
#pragma once

#include <optional>
#include <string>
#include <thread>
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
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
extern char** environ;
#endif

namespace testsupport {

struct Run {
    Run() = default;
    Run(std::string program_, std::vector<std::string> args_, std::string workdir_ = {},
        std::vector<std::pair<std::string, std::string>> environment_ = {})
        : program(std::move(program_)), args(std::move(args_)), workdir(std::move(workdir_)),
          environment(std::move(environment_))
    {
    }

    std::string program;           // the executable (a path)
    std::vector<std::string> args; // UTF-8, without the program's name
    std::string workdir;           // UTF-8; empty: the current directory
    // Variables set (NAME, value) in the program's environment only.
    std::vector<std::pair<std::string, std::string>> environment;
    // Bytes the program reads on standard input, through a pipe; none: the
    // null device.
    std::optional<std::string> input;
    // Standard output is a pipe instead of a file.
    bool outputpipe = false;
#ifndef _WIN32
    // Standard error is a pseudo-terminal (in raw mode: the bytes arrive as
    // written, "\n" is not made "\r\n"); Ran::err holds what it received.
    bool errorterminal = false;
    // Standard output goes to the same terminal (with errorterminal), as when
    // a user watches both: Ran::err holds them as they arrived, Ran::out
    // stays empty.
    bool outputterminal = false;
    // Resource limits (RLIMIT_FSIZE, RLIMIT_AS, ...) set in the program's
    // process only: soft and hard limit both the given value.
    std::vector<std::pair<decltype(RLIMIT_FSIZE), long long>> limits;
    // Standard output goes to this file or device (such as /dev/full)
    // instead of being collected.
    std::string outputpath;
    // Standard descriptors (0, 1, 2) that are closed when the program starts.
    std::vector<int> closed;
    // Runs the program as this user (and group), from a root test.
    long user = -1, group = -1;
#endif
};

#ifndef _WIN32
// Whether a pseudo-terminal can be opened here (Run::errorterminal needs
// one): not in a container without /dev/pts, for example.
inline bool canopenterminal()
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return false;
    bool ok = grantpt(master) == 0 && unlockpt(master) == 0;
    const char* name = ok ? ptsname(master) : nullptr;
    const int slave = name ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    ok = slave >= 0;
    if (slave >= 0)
        close(slave);
    close(master);
    return ok;
}
#endif

struct Ran {
    int status = -1; // the exit status; -1 when it could not start or was killed
    int signal = 0;  // POSIX: the signal that ended the program, if one did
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

    // Pipes: the child's end is inherited, ours is not.
    auto makepipe = [](HANDLE& read, HANDLE& write, bool childreads) {
        SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
        if (!CreatePipe(&read, &write, &sa, 0)) {
            read = write = INVALID_HANDLE_VALUE;
            return;
        }
        SetHandleInformation(childreads ? write : read, HANDLE_FLAG_INHERIT, 0);
    };
    HANDLE in = INVALID_HANDLE_VALUE, infeed = INVALID_HANDLE_VALUE;
    HANDLE out = INVALID_HANDLE_VALUE, outdrain = INVALID_HANDLE_VALUE;
    if (r.input)
        makepipe(in, infeed, true);
    else
        in = inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
    if (r.outputpipe)
        makepipe(outdrain, out, false);
    else
        out = inheritable(outfile.wstring(), GENERIC_WRITE, CREATE_ALWAYS);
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
    const bool started = CreateProcessW(program.c_str(), &commandline[0], nullptr, nullptr, TRUE, 0, nullptr,
                                        dir.empty() ? nullptr : dir.c_str(), &si, &pi);
    // Only the child holds its ends now, so that the pipes end with it.
    for (HANDLE* h : {&in, &out, &err})
        if (*h != INVALID_HANDLE_VALUE) {
            CloseHandle(*h);
            *h = INVALID_HANDLE_VALUE;
        }
    std::thread feeder([&] {
        if (infeed == INVALID_HANDLE_VALUE)
            return;
        const std::string& bytes = *r.input;
        std::size_t done = 0;
        DWORD n = 0;
        while (done < bytes.size() &&
               WriteFile(infeed, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &n, nullptr))
            done += n;
        CloseHandle(infeed);
    });
    std::string piped;
    if (outdrain != INVALID_HANDLE_VALUE) {
        char buf[65536];
        DWORD n = 0;
        while (ReadFile(outdrain, buf, sizeof buf, &n, nullptr) && n > 0)
            piped.append(buf, n);
        CloseHandle(outdrain);
    }
    feeder.join();
    if (started) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(pi.hProcess, &code))
            result.status = static_cast<int>(code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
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

    // Pipes and the terminal, made before fork(); none of their descriptors
    // outlives an exec() but the ones made standard streams.
    int inpipe[2] = {-1, -1}, outpipe[2] = {-1, -1};
    if (r.input && pipe2(inpipe, O_CLOEXEC) != 0)
        return result;
    if (r.outputpipe && pipe2(outpipe, O_CLOEXEC) != 0)
        return result;
    int master = -1, slave = -1;
    if (r.errorterminal) {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return result;
        const char* name = ptsname(master);
        slave = name ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
        struct termios raw;
        if (slave < 0 || tcgetattr(slave, &raw) != 0)
            return result;
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
    }

    pid_t child = fork();
    if (child == 0) {
        // Only calls that are safe between fork() and exec().
        struct sigaction dfl = {};
        dfl.sa_handler = SIG_DFL;
        // As a shell would start it (a test runner may ignore some of them).
        for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGXFSZ})
            sigaction(s, &dfl, nullptr);
        int in = r.input ? inpipe[0] : open("/dev/null", O_RDONLY);
        int out = r.errorterminal && r.outputterminal ? slave
                  : r.outputpipe                         ? outpipe[1]
                  : !r.outputpath.empty()                ? open(r.outputpath.c_str(), O_WRONLY)
                                                         : open(outfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = r.errorterminal ? slave : open(errfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(126);
        if (!r.workdir.empty() && chdir(r.workdir.c_str()) != 0)
            _exit(126);
        for (const auto& [resource, value] : r.limits) {
            const rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
            if (setrlimit(resource, &limit) != 0)
                _exit(126);
        }
        if ((r.group >= 0 && setgid(static_cast<gid_t>(r.group)) != 0) ||
            (r.user >= 0 && setuid(static_cast<uid_t>(r.user)) != 0))
            _exit(126);
        for (int fd : r.closed)
            close(fd);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    for (int* fd : {&inpipe[0], &outpipe[1], &slave})
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    // A program that stops reading early must not end the test with
    // SIGPIPE: the feeder writes with the signal blocked in its thread.
    std::thread feeder([&] {
        if (inpipe[1] < 0)
            return;
        sigset_t pipesignal;
        sigemptyset(&pipesignal);
        sigaddset(&pipesignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipesignal, nullptr);
        const std::string& bytes = *r.input;
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = write(inpipe[1], bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        close(inpipe[1]);
        // A SIGPIPE made pending here is dropped with the thread's mask.
        struct timespec none = {0, 0};
        siginfo_t info;
        while (sigtimedwait(&pipesignal, &info, &none) > 0) {
        }
    });
    auto drain = [](int fd, std::string& into) {
        char buf[65536];
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0)
            into.append(buf, static_cast<std::size_t>(n));
        close(fd); // at the end of the file, or EIO from a terminal whose other side is closed
    };
    std::string piped, onterminal;
    std::thread terminalreader([&] {
        if (master >= 0)
            drain(master, onterminal);
    });
    if (outpipe[0] >= 0)
        drain(outpipe[0], piped);
    int raw = 0;
    if (child > 0 && waitpid(child, &raw, 0) == child) {
        if (WIFEXITED(raw))
            result.status = WEXITSTATUS(raw);
        else if (WIFSIGNALED(raw))
            result.signal = WTERMSIG(raw);
    }
    feeder.join();
    terminalreader.join();
#endif
    result.out = r.outputpipe ? piped : processdetail::slurp(outfile);
#ifndef _WIN32
    if (r.errorterminal) {
        result.err = onterminal;
        if (r.outputterminal)
            result.out.clear();
        return result;
    }
#endif
    result.err = processdetail::slurp(errfile);
    return result;
}

} // namespace testsupport
