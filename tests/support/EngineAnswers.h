#pragma once

// The coordinate engine's own answers, asked directly, as the expected values
// of the coordinate tests: the operation made as the library makes it
// (proj_create_crs_to_crs, normalised so that x is east and y north) and a
// point converted as the library converts it (proj_trans with z 0 and no
// time; the array form through proj_trans_generic in place).

#include <proj.h>

#include <cmath>

namespace zorvtest {

// What the engine makes of one point between two systems.
struct EngineAnswer {
    enum Kind {
        kNoOperation,  // no operation between the systems
        kCannotRun,    // an operation that runs no point (PROJ_ERR_OTHER_NO_INVERSE_OP)
        kConverted,    // the point's image
        kPointFailed,  // the operation runs, but not for this point
    };
    Kind kind = kNoOperation;
    double x = 0, y = 0;            // kConverted: proj_trans's image
    bool arrayConverted = false;    // proj_trans_generic gave a finite image
    double arrayX = 0, arrayY = 0;  // and that image

    // Whether the library must refuse the pair.
    bool refused() const { return kind == kNoOperation || kind == kCannotRun; }
};

// One context of the engine, silent, for the thread that made it.
class EngineContext {
public:
    EngineContext() : m_context(proj_context_create()) { proj_log_level(m_context, PJ_LOG_NONE); }
    ~EngineContext() { proj_context_destroy(m_context); }
    EngineContext(EngineContext const&) = delete;
    EngineContext& operator=(EngineContext const&) = delete;

    PJ_CONTEXT* get() const { return m_context; }

    // The normalised operation from `from` to `to`, or null; the caller
    // destroys it.
    PJ* operation(char const* from, char const* to) const
    {
        PJ* const raw = proj_create_crs_to_crs(m_context, from, to, nullptr);
        if (!raw) return nullptr;
        PJ* const op = proj_normalize_for_visualization(m_context, raw);
        proj_destroy(raw);
        return op;
    }

    // The engine's answer for (x, y) through `op` (null: no operation).
    static EngineAnswer answer(PJ* op, double x, double y)
    {
        EngineAnswer a;
        if (!op) return a;
        PJ_COORD c;
        c.v[0] = x;
        c.v[1] = y;
        c.v[2] = 0.0;
        c.v[3] = HUGE_VAL;
        proj_errno_reset(op);
        c = proj_trans(op, PJ_FWD, c);
        int const error = proj_errno(op);
        proj_errno_reset(op);
        if (error == PROJ_ERR_OTHER_NO_INVERSE_OP) {
            a.kind = EngineAnswer::kCannotRun;
            return a;
        }
        if (error != 0 || !std::isfinite(c.v[0]) || !std::isfinite(c.v[1])) {
            a.kind = EngineAnswer::kPointFailed;
        } else {
            a.kind = EngineAnswer::kConverted;
            a.x = c.v[0];
            a.y = c.v[1];
        }
        double xy[2] = {x, y};
        proj_trans_generic(op, PJ_FWD, xy, 2 * sizeof(double), 1, xy + 1, 2 * sizeof(double), 1, nullptr, 0, 0,
                           nullptr, 0, 0);
        proj_errno_reset(op);
        a.arrayConverted = std::isfinite(xy[0]) && std::isfinite(xy[1]);
        a.arrayX = xy[0];
        a.arrayY = xy[1];
        return a;
    }

    EngineAnswer answer(char const* from, char const* to, double x, double y) const
    {
        PJ* const op = operation(from, to);
        EngineAnswer const a = answer(op, x, y);
        proj_destroy(op);
        return a;
    }

private:
    PJ_CONTEXT* m_context;
};

}  // namespace zorvtest
