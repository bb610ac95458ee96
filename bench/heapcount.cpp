// Replaces the global operator new and delete with versions that keep a
// size header in front of each block and count. Only this program links it.
#include "heapcount.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <sys/resource.h>

namespace {

std::atomic<std::size_t> inuse{0};
std::atomic<std::size_t> peak{0};

// Two words in front of each block keep its size and the offset back to
// malloc's pointer; the block itself is aligned as asked.
void* allocate(std::size_t size, std::size_t align)
{
    if (align < alignof(std::max_align_t))
        align = alignof(std::max_align_t);
    // malloc's blocks are aligned for any type: then the two words are all
    // that is added.
    constexpr std::size_t header = 2 * sizeof(std::size_t);
    const std::size_t extra = align == alignof(std::max_align_t) && header <= align ? align : header + align;
    void* raw = std::malloc(size + extra);
    if (!raw)
        return nullptr;
    const std::uintptr_t user = (reinterpret_cast<std::uintptr_t>(raw) + header + align - 1) / align * align;
    auto* meta = reinterpret_cast<std::size_t*>(user) - 2;
    meta[0] = size;
    meta[1] = user - reinterpret_cast<std::uintptr_t>(raw);
    const std::size_t now = inuse.fetch_add(size, std::memory_order_relaxed) + size;
    std::size_t high = peak.load(std::memory_order_relaxed);
    while (now > high && !peak.compare_exchange_weak(high, now, std::memory_order_relaxed)) {
    }
    return reinterpret_cast<void*>(user);
}

void release(void* p) noexcept
{
    if (!p)
        return;
    auto* meta = static_cast<std::size_t*>(p) - 2;
    inuse.fetch_sub(meta[0], std::memory_order_relaxed);
    std::free(static_cast<char*>(p) - meta[1]);
}

void* allocateorthrow(std::size_t size, std::size_t align)
{
    if (void* p = allocate(size, align))
        return p;
    throw std::bad_alloc();
}

} // namespace

namespace bench {

std::size_t heapinuse() { return inuse.load(); }
std::size_t heappeak() { return peak.load(); }
void resetpeak() { peak.store(inuse.load()); }

std::size_t maxresident()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return std::size_t(usage.ru_maxrss) * 1024; // kilobytes on Linux
}

} // namespace bench

void* operator new(std::size_t n) { return allocateorthrow(n, 0); }
void* operator new[](std::size_t n) { return allocateorthrow(n, 0); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n, 0); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) { return allocateorthrow(n, std::size_t(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocateorthrow(n, std::size_t(a)); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
