#include "zorvsupport/platform/CoordAnswers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <proj.h>

#include "zorvsupport/platform/MemoryProbe.h"

namespace CoordAnswers {

namespace {

// Whether a file descriptor can be had now. The engine's database is
// opened by SQLite, not through the library's file layer, when a context
// first needs it; a process at its limit of open files fails that open, and
// the engine then answers as if its database said nothing. A heuristic, as
// the memory probe is: a descriptor freed or taken between the two is not
// seen.
bool descriptorAvailable()
{
    int const fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno != EMFILE && errno != ENFILE && errno != ENOMEM;
    ::close(fd);
    return true;
}

// Whether an error number names a cause: one with a sub-code of its class.
// A bare class number names none: PROJ_ERR_OTHER is what the engine's C
// layer sets for any exception it catches without a number of its own (a
// failed allocation among them), and the bare PROJ_ERR_INVALID_OP what it
// sets when it cannot allocate an operation's pipeline.
bool namesACause(int error)
{
    return error != 0 && error != PROJ_ERR_INVALID_OP && error != PROJ_ERR_COORD_TRANSFM &&
           (error & PROJ_ERR_OTHER) == 0;
}

bool readsDatabase(Step step)
{
    return step == Step::kRead || step == Step::kEquivalence || step == Step::kSearch || step == Step::kCandidates;
}

}  // namespace

// The table, row by row:
// - std::bad_alloc out of the engine, its whole report of a shortage, or a
//   file the library could not open for it for want of a resource: a
//   shortage, seen as it happened.
// - A result of a step during which the engine touched no file: its answer.
// - A result of a step during which it touched files (it may have loaded a
//   grid, or read its values, while memory ran short: it then goes on
//   through another candidate without a sign), or no result: a shortage
//   when memory is short right after it, or, for a step that reads the
//   database (which the engine opens as it needs it), file descriptors;
//   else the result is its answer.
// - No result with resources there: the engine's answer. For a comparison,
//   "not equivalent"; for a list of candidates, an empty one; otherwise a
//   refusal, with the cause its error number names: a grid file that cannot
//   be found or read (PROJ_ERR_INVALID_OP_FILE_NOT_FOUND_OR_INVALID, or an
//   operation that cannot run, PROJ_ERR_OTHER_NO_INVERSE_OP, made by a search
//   that left that number: the engine makes the operation of a definition
//   whose grid is missing without the grid's step), an operation whose
//   output system has no inverse (PROJ_ERR_OTHER_NO_INVERSE_OP otherwise),
//   another cause its number names (a sub-code of PROJ_ERR_INVALID_OP or
//   PROJ_ERR_COORD_TRANSFM), or none (no number, a bare class number,
//   PROJ_ERR_OTHER and its other sub-codes).
Meaning meaning(Step step, Signals const& seen)
{
    if (seen.badAlloc || seen.reported || seen.fileShortage) return Meaning::kShortageReported;
    if (seen.produced && !seen.touchedFiles) return Meaning::kAnswer;
    if (!ZELUNMemory::available() || (readsDatabase(step) && !descriptorAvailable())) return Meaning::kShortageProbed;
    if (seen.produced || step == Step::kEquivalence || step == Step::kCandidates) return Meaning::kAnswer;
    bool const fileMissing = seen.error == PROJ_ERR_INVALID_OP_FILE_NOT_FOUND_OR_INVALID ||
                             (seen.error == PROJ_ERR_OTHER_NO_INVERSE_OP &&
                              seen.searchError == PROJ_ERR_INVALID_OP_FILE_NOT_FOUND_OR_INVALID);
    if (fileMissing) return Meaning::kFileMissing;
    if (seen.error == PROJ_ERR_OTHER_NO_INVERSE_OP) return Meaning::kNoInverse;
    return namesACause(seen.error) ? Meaning::kRefused : Meaning::kNoResult;
}

bool restartsEngine(Step step, Meaning m)
{
    return m == Meaning::kShortageReported && readsDatabase(step);
}

bool canBegin()
{
    return ZELUNMemory::available();
}

namespace {

bool identifierChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// After "<function>: " at p (a name of the engine's functions), or null.
char const* afterFunctionName(char const* p)
{
    if (!identifierChar(*p) || (*p >= '0' && *p <= '9')) return nullptr;
    while (identifierChar(*p)) ++p;
    return p[0] == ':' && p[1] == ' ' ? p + 2 : nullptr;
}

// After the engine's wrapper of a failure to build an object of its
// database, "cannot build <kind> <code>: " (kind and code are the
// database's, without a colon), or null.
char const* afterBuildWrapper(char const* p)
{
    static char const kCannotBuild[] = "cannot build ";
    if (std::strncmp(p, kCannotBuild, sizeof kCannotBuild - 1) != 0) return nullptr;
    char const* const colon = std::strchr(p + sizeof kCannotBuild - 1, ':');
    return colon && colon[1] == ' ' ? colon + 2 : nullptr;
}

}  // namespace

// The engine's C interface reports an exception it caught as
// "<function>: <failure>". A shortage is such a report whose failure,
// inside any of the engine's wrappers ("<function>: ", "cannot build <kind>
// <code>: "), is "std::bad_alloc" or its database's "SQLite error on
// <statement>: out of memory" (SQLITE_NOMEM). Texts a host gives (paths,
// grid names, definitions) appear in other messages, or inside the
// statement, and make no whole message of this form.
bool shortageReport(char const* message)
{
    char const* p = afterFunctionName(message);
    if (!p) return false;
    for (char const* next; (next = afterFunctionName(p)) || (next = afterBuildWrapper(p));) p = next;
    if (std::strcmp(p, "std::bad_alloc") == 0) return true;
    static char const kDatabase[] = "SQLite error on ";
    static char const kNoMemory[] = ": out of memory";
    std::size_t const n = std::strlen(p);
    return std::strncmp(p, kDatabase, sizeof kDatabase - 1) == 0 && n >= sizeof kDatabase - 1 + sizeof kNoMemory - 1 &&
           std::strcmp(p + n - (sizeof kNoMemory - 1), kNoMemory) == 0;
}

}  // namespace CoordAnswers
