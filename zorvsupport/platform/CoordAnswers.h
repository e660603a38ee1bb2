// Library-internal: what an answer of the coordinate engine means. Every
// step the library asks of the engine (reading a definition, comparing two
// systems, searching a pair's operation, listing its candidates,
// normalising, a test conversion, a conversion of points) is read here, by
// one table, and nowhere else.
#pragma once

namespace CoordAnswers {

// The engine's steps, by what they may touch: the first four read its
// database.
enum class Step {
    kRead,         // a definition read as a system
    kEquivalence,  // two systems compared with the database
    kSearch,       // a pair's operation searched
    kCandidates,   // a pair's candidate operations listed
    kNormalise,    // an operation set to x east, y north
    kTestRun,      // a made operation's first conversion
    kConversion,   // a conversion that touched files, checked by converting again
};

// What was seen during one step.
struct Signals {
    bool badAlloc = false;      // std::bad_alloc came out of the engine
    bool reported = false;      // the engine logged its own whole report of a shortage
    bool fileShortage = false;  // a file the library opened for the engine failed for want of a resource
    bool produced = false;      // the step gave its result (an object, "equivalent", a list, an
                                // operation that runs, two conversions that agree)
    bool touchedFiles = false;  // the engine looked a file up or used one during the step
    int error = 0;              // the engine's error number after the step
    int searchError = 0;        // for a test run: the number the search that made the operation left
};

// What the step came to.
enum class Meaning {
    kAnswer,           // its result is the engine's answer
    kShortageReported, // a shortage the engine reported (std::bad_alloc, its whole report) or the
                       // library's file layer met: nothing of the step is kept
    kShortageProbed,   // no result, and a probe found memory or file descriptors short right after
    kNoInverse,        // an operation that cannot run: its output system has no inverse
    kFileMissing,      // a grid file the operation needs cannot be found or read now
    kRefused,          // no result with resources there, for a cause the engine's error number names
    kNoResult,         // no result with resources there, and no cause named
};

// The table (its rows are at the definition). A shortage only where one
// was seen: a signal above, or a probe failing right after a step that gave
// no result or touched files; anything else is the engine's answer.
Meaning meaning(Step step, Signals const& seen);

inline bool shortage(Meaning m)
{
    return m == Meaning::kShortageReported || m == Meaning::kShortageProbed;
}

// Whether the thread's engine must be made anew after a step that came to
// `m`: when a shortage was reported while the engine read its database.
// Its context keeps what it read (which grid files it found, the objects of
// its database), and what it read short of a resource is not trusted.
bool restartsEngine(Step step, Meaning m);

// Whether a step may begin now: the engine (PROJ 9.1) does not survive
// some failed allocations inside its readers, its search and its
// normalisation (ZELUNCoordSystem.h), so none of them is begun while the
// memory probe fails. False is read as a shortage.
bool canBegin();

// Whether a message is, whole, one of the engine's own reports of a
// shortage (see the definition for the forms).
bool shortageReport(char const* message);

}  // namespace CoordAnswers
