#pragma once

#include <cstddef>
#include <memory>

#include "zorvsupport/Export.h"
#include "zorvsupport/platform/ZELUNArray.h"
#include "zorvsupport/platform/ZELUNUString.h"

// Opaque: the shared immutable state of a coordinate system, defined by the
// library.
struct ZELUNCoordSystemState;

// A coordinate reference system given by its definition text: anything the
// projection engine reads as a CRS ("EPSG:4326", "EPSG:32633", WKT, PROJJSON,
// a PROJ string, with or without "+type=crs"). The system is valid when that
// text is at most kMaxDefinitionBytes of UTF-8, holds neither U+0000 nor an
// unpaired surrogate, and describes a geographic (2-D or 3-D) or projected
// CRS, or a bound or compound CRS whose horizontal part is one.
//
// Coordinates are always x = east (longitude or easting), y = north; angles
// are in the system's angular unit (degrees as a rule). The name is free text
// for people and never interpreted.
//
// A system is an immutable value: copies share one state and may be used on
// any thread. Transformations keep their engine objects per thread, cached
// by pairs of systems, so repeated calls between the same two systems cost
// one engine call per batch. A thread's engine is made at its first call
// and released when the thread ends. Stack: the engine's search for a
// pair's operation runs on the calling thread; a thread's first calls used
// about 11 KiB in a measurement (PROJ 9.1, optimised x86-64 build).
//
// Statuses of the transformations:
// - 0: every point converted.
// - kErrCoordSystemInvalid: either system is invalid.
// - kErrCoordTransformUnavailable: the engine has no operation between the
//   two systems now: it finds none, or the one it makes cannot run, and no
//   shortage was seen (below). Refusals of systems of different bodies are
//   kept on the thread at once; any other is asked of the engine twice in
//   the call, and kept (answered at once from then on) when the engine
//   names a cause that cannot change while the process runs: an output
//   system without an inverse (PROJ_ERR_OTHER_NO_INVERSE_OP), or another
//   cause its error number names (no operation whose area meets the
//   systems, say). A grid file that cannot be found or read, or a refusal
//   for which the engine names no cause (no number, or PROJ_ERR_OTHER,
//   which it sets for any failure it caught), holds for that call only: a
//   grid installed later is used by the next call on every thread.
// - kErrOutOfMemory: a resource failed, not the pair, as seen at that
//   moment: std::bad_alloc out of the engine, the engine's own whole report
//   of a shortage in its log, a failed allocation or file open (ENOMEM,
//   EMFILE, ENFILE) of the library's own, or a probe of memory (and, after
//   a step that reads the engine's database, of file descriptors) failing
//   right after a step that gave no result or touched files. Nothing of the
//   attempt is kept: a shortage in a conversion drops that pair's operation,
//   and one the engine reported while it read its database makes the
//   thread's engine anew; the next call with the resource back gives what
//   a call that never failed gives. Also when the thread's engine cannot be
//   made: for want of memory, or with every thread key taken (below); the
//   next call tries again.
// - kErrBadCoordPoint: a point of fewer than 2 values, or an array that
//   does not fit the address space.
// - kErrCoordTransformFailed: a point has no image (a non-finite input or
//   result, or a point outside the operation's domain).
// The library throws nothing out of the transformations. A constructor that
// runs short of memory, also inside the engine while it reads the
// definition, throws std::bad_alloc rather than make an invalid system; so
// does one on a thread whose engine cannot be made (as above).
//
// Grid files. The engine opens files through the library, which opens only
// regular files (a FIFO, a device or a directory in a file's place reads as
// absent, and no open blocks). It loads a datum shift's grid at the first
// conversion that needs it, and reads the grid's values it has not cached
// (an NTv2 line, a GeoTIFF block) as points need them. At both events it
// may lose the grid without a sign: it converts that point through its next
// candidate operation and, after a failed load, passes later points through
// the grid's step unchanged. Both events touch a file; reading cached values
// touches none and allocates nothing that could lose a value. So each point
// during whose conversion the engine touched a file is checked: converted
// once more from the same input, with memory probed after it. When the two
// differ, or memory is short, no result is taken from that conversion and
// that pair's operation is dropped: with memory short the call answers
// kErrOutOfMemory; with memory there the operation is made again, and a
// grid that fails to load again is taken as absent. So a grid file that is
// there but cannot be read converts as the engine converts with the file
// absent (through the next candidate operation, or refused as above when
// there is none), on every call and every thread, and prepareTransform
// answers as transform does. A point that touches no file costs what the
// engine costs.

// What the engine (PROJ 9.1) does when memory fails inside it, beyond what
// the library can see:
// - It may end the process or hang the calling thread when an allocation
//   fails inside its search for a pair's operation
//   (proj_create_crs_to_crs_from_pj: a null datum used, an assertion,
//   std::terminate, a self-deadlock on one of its mutexes), inside the
//   normalisation of that operation (a null object used, std::terminate, a
//   deadlock), inside its reader of PROJ strings (heap corruption), inside
//   a conversion that looks a grid up (std::terminate), and inside its
//   database's equivalence test that isEqual uses (std::terminate). The
//   library begins a search, a normalisation or that test only while a
//   probe of memory passes (blocks of 64 bytes, 8 KiB and 100,000 bytes: a
//   heuristic), but cannot stop an allocation failing after it began.
// - Some failed allocations are absorbed without any sign (no message, no
//   error, the same answer when asked again) and leave a candidate
//   operation out: inside its search, while it reads candidates from its
//   database, and while it writes a candidate's steps as it makes or
//   normalises the operation. The pair then converts through the next best
//   candidate, and the thread keeps that operation while the pair stays in
//   its cache. (Measured for EPSG:4326 to EPSG:4314: a Helmert shift in
//   place of the BETA2007 grid, 0.5 m off at 9 E 49 N.)
// - A single failed allocation while it forms the path of a grid named in a
//   definition by a name of 16 characters or more that its database does
//   not know, at the grid's first load, makes the grid look absent before
//   the engine touches any file: that thread's operation then converts
//   without the grid's shift, and keeps doing so while the pair stays in
//   its cache.
// - Its readers of WKT and PROJ strings can refuse a valid text as
//   malformed when an allocation fails inside them; every refused text is
//   therefore read a second time, and is invalid only when the engine
//   refuses it twice with memory there after.
// - It allocates the buffer a subgrid's values are read into at the first
//   read of that subgrid, before it touches the file. A single failed
//   allocation there makes that point convert through the next candidate
//   operation without touching a file, which the check of grid files
//   (above) does not see. For a grid of one subgrid that read comes in the
//   conversion that loads the grid, and is checked with it; in a grid of
//   several subgrids (NTv2 or GeoTIFF) the first point of each further
//   subgrid can convert so. The next point of that subgrid reads it as it
//   should.
//
// fork(): a child may go on converting only when no other thread of the
// parent was inside a call of this class (or of a class that converts
// coordinates) when it forked. Otherwise the engine's database may be
// locked by a thread that does not exist in the child, and the child's
// first pair that its thread has not made yet waits for ever; such a child
// may call only async-signal-safe functions until it calls exec. This class
// takes none of the library's own locks; those of the number texts and date
// formats are taken by fork() and released in parent and child, so they
// never hold a child up (ZELUNUString.h, BandTypeFormatter.h). The locks a
// child may find held are the engine's, and ICU's.
//
// Thread keys: each thread's engine is kept under a pthread key the library
// makes at the process's first coordinate use. While every pthread key of
// the process is taken (PTHREAD_KEYS_MAX, held by the host) and that key is
// not made yet, the constructors that read a definition throw
// std::bad_alloc, transform, transformBounds and prepareTransform answer
// kErrOutOfMemory, and isEqual with `equivalent` answers false, though
// memory is there; a call once a key is free makes it.
class ZORV_EXPORT ZELUNCoordSystem {
public:
    static constexpr unsigned kMaxDefinitionBytes = 65536;

    ZELUNCoordSystem();  // undefined: not valid
    explicit ZELUNCoordSystem(ZELUNUString const& definition, ZELUNUString const& name = ZELUNUString());
    explicit ZELUNCoordSystem(char const* utf8Definition);
    ZELUNCoordSystem(ZELUNCoordSystem const& other);
    ZELUNCoordSystem& operator=(ZELUNCoordSystem const& other);
    ~ZELUNCoordSystem();

    bool isValid() const;
    ZELUNUString const& definition() const;  // exactly as given
    ZELUNUString const& name() const;
    void setName(ZELUNUString const& name);

    // Same definition text and same name.
    bool operator==(ZELUNCoordSystem const& other) const;
    bool operator!=(ZELUNCoordSystem const& other) const { return !(*this == other); }

    // Both valid and the same definition text; with `equivalent` also true
    // when the engine, with its database, finds the two CRSs equivalent, axis
    // order set aside (names the database knows as aliases of one datum
    // count as one). False when that cannot be told now for want of memory;
    // an answer once told is kept on the thread. Names never count.
    bool isEqual(ZELUNCoordSystem const& other, bool equivalent) const;

    // Makes ready, on the calling thread, what converting points into
    // `target` needs, without converting one: 0 when transform() can convert
    // points now (equivalent systems included), else kErrCoordSystemInvalid,
    // kErrCoordTransformUnavailable or kErrOutOfMemory as above. The answer
    // is cached with the pair, so asking again costs a lookup.
    long prepareTransform(ZELUNCoordSystem const& target) const;

    // Converts one point from this system into `target`: x and y are
    // converted, further values copied. `out` receives `in`'s count and may
    // be `in`; on failure it is unchanged.
    long transform(ZELUNCoordSystem const& target, ZELUNArray<double> const& in, ZELUNArray<double>& out) const;
    // One output point per input point, all or nothing: on failure `out` is
    // unchanged.
    long transform(ZELUNCoordSystem const& target, ZELUNArray<ZELUNArray<double>> const& in,
                   ZELUNArray<ZELUNArray<double>>& out) const;
    // In place: x = values[i * stride], y = values[i * stride + 1] for
    // i < count, stride >= 2, other values untouched. failed[i] (when given)
    // is 1 for a point that could not be converted (its x and y are then
    // unspecified), else 0. Returns 0, kErrCoordTransformFailed when some
    // points failed (only those are flagged), or a status of the whole call
    // (every point flagged; for kErrOutOfMemory, and for
    // kErrCoordTransformUnavailable when a grid could not be loaded during
    // the call, the values are unspecified).
    // A stride below 2, null values for a count above 0, or count * stride
    // doubles beyond the address space: kErrBadCoordPoint, nothing written
    // (flags included), before the systems are checked.
    long transform(ZELUNCoordSystem const& target, double* values, std::size_t count, std::size_t stride,
                   unsigned char* failed) const;

    // Millimetres on the ground per user unit: metres per unit x 1000 for
    // projected systems; radians per unit x semi-major axis x 1000 for
    // geographic ones (a nominal equatorial factor). 0 when invalid.
    double userToMmOnGroundFactor() const;
    double mmOnGroundToUserFactor() const;

    // One turn of longitude in the angular unit (360 for degrees) for a
    // geographic system; 0 for a projected or invalid one.
    double fullTurn() const;

    using State = ZELUNCoordSystemState;

private:
    friend class ZELUNCover;

    State const& state() const;
    // The bounds {minX, minY, maxX, maxY} of a box in this system replaced by
    // those of its image in `target`; unchanged on failure.
    long transformBounds(ZELUNCoordSystem const& target, double bounds[4]) const;

    std::shared_ptr<State const> m_state;  // null for the undefined system
};
