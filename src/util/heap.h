#pragma once
// How the process keeps its heap between calls.

namespace vemba_util {

/// Each call reads, copies and writes the whole project in buffers of its
/// size: keeps such buffers in the heap, so that the next call reuses their
/// pages instead of mapping and faulting in fresh ones, and puts every
/// thread's memory in that one heap. Set for glibc (`mallopt`); elsewhere,
/// macOS among them, the C library offers no such setting and nothing is done.
void keep_large_buffers();

/// Gives the free memory of the heap back to the system, the buffers kept for
/// the next call among it: for after a burst that took far more than a call
/// does. glibc trims its heap (`malloc_trim`); macOS asks every malloc zone
/// to give back all it can (`malloc_zone_pressure_relief`); elsewhere
/// nothing is done.
void give_back_free_memory();

}  // namespace vemba_util
