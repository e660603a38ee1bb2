#pragma once

// Library-internal: whether memory is there now, for engines that fail
// quietly (or crash) when an allocation of theirs fails, so that their
// work is begun or accepted only while blocks can be had.

#include <cstddef>
#include <cstdlib>

namespace ZELUNMemory {

// True when a block of each of three orders of size can be had now, from
// the allocator the engines use: a small one (64 bytes), one of a few pages
// (8 KiB) and one of the largest order the coordinate engine asks for
// while it searches and reads its database (100,000 bytes; its page cache
// and message buffers are of that size). A probe of small blocks alone
// misses an allocator that fails only large ones.
//
// It is a heuristic: an allocator that fails only blocks larger than the
// largest probe, or only at some moments, passes it. The code that asks it
// reads it as "memory is short now" when it fails, and never as proof that
// an engine had all the memory it asked for.
inline bool available()
{
    static constexpr std::size_t kProbes[] = {64, 8 * 1024, 100000};
    for (std::size_t bytes : kProbes) {
        void* block = std::malloc(bytes);
        if (!block) return false;
        std::free(block);
    }
    return true;
}

}  // namespace ZELUNMemory
