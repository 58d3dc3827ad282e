// What a thread that works in the background asks of the system, behind one header for every
// family of systems: to yield to the window's thread, and to give back the memory it freed.
#pragma once

namespace kw {

// The calling thread yields to the others where both want the processor. Where the priority
// cannot be lowered, the thread runs as it is.
void lowerThisThreadsPriority();

// Hands freed memory back to the system where the C library keeps it (glibc keeps what a
// thread freed for that thread); elsewhere nothing to do.
void returnFreedMemory();

} // namespace kw
