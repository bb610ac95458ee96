// An allocation-failure injector for whole programs (Linux, glibc), loaded
// with LD_PRELOAD. It stands in for malloc, calloc, realloc and the aligned
// allocations, and so for every operator new and every allocation the C
// library makes on the program's behalf (streams, buffers). From the
// program's main() on it counts them; with ALLOCFAIL_AT=N the N-th fails
// (null, errno ENOMEM), with ALLOCFAIL_PERSIST=1 every one after it too.
// ALLOCFAIL_COUNT=FILE writes the number of allocations counted to FILE
// when the program ends.
//
// What the program allocates before main() (its static objects, the C
// library's start) is not counted: no program can handle that.
#include <cerrno>
#include <cstddef>
#include <cstdlib>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
}

namespace {

bool armed = false;
bool persist = false;
unsigned long long counted = 0;
unsigned long long failat = 0;
const char* countfile = nullptr;

bool failnow()
{
    if (!armed)
        return false;
    ++counted;
    if (failat != 0 && (counted == failat || (persist && counted > failat))) {
        errno = ENOMEM;
        return true;
    }
    return false;
}

unsigned long long number(const char* text)
{
    return text ? std::strtoull(text, nullptr, 10) : 0;
}

// Writes the count without the C library's streams, which allocate.
void writecount()
{
    if (!countfile)
        return;
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    unsigned long long n = counted;
    do {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n);
    int fd = open(countfile, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        ssize_t ignored = write(fd, p, static_cast<std::size_t>(end - p));
        (void)ignored;
        close(fd);
    }
}

__attribute__((destructor)) void atend()
{
    armed = false;
    writecount();
}

using Main = int (*)(int, char**, char**);
Main programmain = nullptr;

int countedmain(int argc, char** argv, char** env)
{
    failat = number(std::getenv("ALLOCFAIL_AT"));
    persist = number(std::getenv("ALLOCFAIL_PERSIST")) != 0;
    countfile = std::getenv("ALLOCFAIL_COUNT");
    armed = true;
    return programmain(argc, argv, env);
}

} // namespace

extern "C" {

void* malloc(std::size_t n)
{
    return failnow() ? nullptr : __libc_malloc(n);
}

void* calloc(std::size_t count, std::size_t size)
{
    return failnow() ? nullptr : __libc_calloc(count, size);
}

void* realloc(void* p, std::size_t n)
{
    return failnow() ? nullptr : __libc_realloc(p, n);
}

void* memalign(std::size_t alignment, std::size_t n)
{
    return failnow() ? nullptr : __libc_memalign(alignment, n);
}

void* aligned_alloc(std::size_t alignment, std::size_t n)
{
    return memalign(alignment, n);
}

int posix_memalign(void** result, std::size_t alignment, std::size_t n)
{
    void* p = memalign(alignment, n);
    if (!p)
        return ENOMEM;
    *result = p;
    return 0;
}

// The program's main() is reached through the C library's start, which
// the injector passes its own counting main() instead.
int __libc_start_main(Main main, int argc, char** argv, void (*init)(), void (*fini)(), void (*rtldfini)(),
                      void* stackend)
{
    using Start = int (*)(Main, int, char**, void (*)(), void (*)(), void (*)(), void*);
    auto start = reinterpret_cast<Start>(dlsym(RTLD_NEXT, "__libc_start_main"));
    programmain = main;
    return start(countedmain, argc, argv, init, fini, rtldfini, stackend);
}

} // extern "C"
