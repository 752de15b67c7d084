#pragma once
// The C library's allocator, set for how this program allocates: every JSON value of a reply is
// a small block of its own, hundreds of thousands for a big list, all freed together.

namespace qb {

// No "fast bins" for small freed blocks (glibc): a freed block merges with its free neighbours
// at once, instead of all of them being swept together later, which happens when a big block
// (a reply's record array) is freed or asked for: that sweep was a third of decoding a large
// list. Call first thing in main, before the allocations it should govern. Elsewhere, and under
// the sanitizers' allocator, it does nothing.
void tuneAllocator();

} // namespace qb
