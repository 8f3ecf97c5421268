#pragma once

namespace thumbrix::host {

/// Keeps freed large blocks for reuse, on every thread. A picture and its grid take tens of
/// megabytes each; with the allocator's defaults every file maps fresh pages and faults them in,
/// which took as long as decoding. Call once at start-up, before any thread starts.
void keepLargeBlocksForReuse();

/// Hands memory kept for reuse back to the system, after a batch.
void releaseKeptMemory();

} // namespace thumbrix::host
