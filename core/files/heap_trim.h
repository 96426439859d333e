// Giving memory back to the system.
#pragma once

namespace corvantis {

// Returns memory the allocator holds but no longer uses to the system, where it can.
void TrimHeap();

}  // namespace corvantis
