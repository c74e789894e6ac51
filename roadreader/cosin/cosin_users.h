// The COSIN user count: the number of COSIN readers that kxRoadOpen has made
// (0 at start). The first one loads the COSIN road library and initialises
// it; the library stays loaded while the count is above 0, which it is until
// ReleaseCosinUser brings it back (only ReleaseData and the exit handler call
// it). Process-wide; serialised across threads.
#pragma once

namespace KX::Road {

// One more user. With no user yet, first: the installation lookup
// (CosinLibNotFound, 101, when it fails), the library load with
// CosinMessageBridge as its message callback (CosinInitializeFailed, 102,
// when it cannot be loaded or lacks an entry point that the reader calls;
// the library is then unloaded again), criInit with its parameter block,
// and ReleaseCosinUser registered to run at exit (once per process). A
// failure leaves the count unchanged.
void AddCosinUser();

// One user fewer: the last one unloads the library; nothing at 0.
void ReleaseCosinUser();

int CosinUserCount();

}  // namespace KX::Road
