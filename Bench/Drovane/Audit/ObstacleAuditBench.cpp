// Cost of the obstacle-course audit's heavy steps: one frame of a driving trial (sample, route observation and
// pilot; target 0.5 ms), the static map checks (one tick of the 4 s Night dwell; target 2 s) and a live report with
// 10,000 sample rows (target 16 ms, one frame).
#include <benchmark/benchmark.h>

// ---- One frame of a driving trial ----

// ---- Static map checks ----

// ---- Live report with a long run's samples ----
