#pragma once

// The engine (PROJ) called directly, as the benchmarks' baseline: one
// thread's context and the operation between two systems, made as the
// library makes them (offline, silent, normalised to x east, y north). The
// operation is null when the engine has none.

#include <proj.h>

struct DirectEngine {
    PJ_CONTEXT* context = nullptr;
    PJ* operation = nullptr;

    DirectEngine(char const* from, char const* to)
    {
        context = proj_context_create();
        proj_log_level(context, PJ_LOG_NONE);
        proj_context_set_enable_network(context, 0);
        PJ* a = proj_create(context, from);
        PJ* b = proj_create(context, to);
        PJ* raw = proj_create_crs_to_crs_from_pj(context, a, b, nullptr, nullptr);
        operation = raw ? proj_normalize_for_visualization(context, raw) : nullptr;
        proj_destroy(raw);
        proj_destroy(a);
        proj_destroy(b);
    }
    ~DirectEngine()
    {
        proj_destroy(operation);
        proj_context_destroy(context);
    }
    DirectEngine(DirectEngine const&) = delete;
    DirectEngine& operator=(DirectEngine const&) = delete;
};
