#pragma once

// Start-up timing for the benchmark bench_startup. Inactive unless the environment variable
// KESTU_STARTUP_PROBE holds the moment the process was started, in nanoseconds of the
// monotonic clock (CLOCK_MONOTONIC). Then it writes to standard output, once each:
//   "map <ms>"              when the main window is first exposed on the screen;
//   "early <ms>"            when a frame is painted before the home screen exists;
//   "paint <ms> <screen>"   when the first frame that shows the home screen has been painted;
//   "mark <name> <ms>"      when the start passes a named step (mark());
// and, when KESTU_STARTUP_PROBE_QUIT is set, ends the process after that paint.
class StartupProbe {
public:
    // Installs the probe when the environment asks for it; does nothing otherwise.
    static void installIfAsked();
    // Reports that the start has passed the step `name` (once per name), when the probe is on.
    static void mark(const char *name);
    // Milliseconds between `startNs` and now, on the monotonic clock.
    static double msSince(long long startNs);
    // Now, in nanoseconds of the monotonic clock.
    static long long nowNs();
};
