/* OnUpdate counts its calls in a struct global and stores half the count beside it. */
struct { count = 0; last = 0.0; } stats;
export void OnUpdate() { stats.count = stats.count + 1; stats.last = stats.count * 0.5; }
