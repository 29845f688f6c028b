// The per-wheel region cache of the course-surface contact (course triangles near the footprint with the
// solver caches built on them). The vehicle model only holds it through a shared handle; the dispatcher
// that fills it defines it.
#pragma once

struct FKorvathRegionContactContext;
