#pragma once

namespace corvantis {

// Where Qt finds its fonts through fontconfig (not on Windows), fontconfig reads its configuration
// and the cache of every font folder the first time any text is laid out: longer than it takes
// to show an empty window. Started first thing on a thread of its own, that reading runs while Qt
// starts and the window builds the controls that draw no text; the first text waits for it. Both
// calls do nothing where there is no fontconfig, and waiting is harmless when nothing was started.
void StartReadingFontConfiguration();
void AwaitFontConfiguration();

}  // namespace corvantis
