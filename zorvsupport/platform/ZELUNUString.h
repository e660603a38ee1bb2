#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include <unicode/unistr.h>

#include "zorvsupport/Export.h"
#include "zorvsupport/platform/ZELUNArray.h"

// The string class of every interface: an ICU UnicodeString plus a cache for
// the narrow text handed out by c_str(). Narrow text is ISO-8859-1 in both
// directions, so every byte survives a round trip; units above U+00FF have no
// narrow form and become '?'. Narrow or UTF-8 text of 2^31 bytes or more
// gives the bogus string: empty, with isBogus() true.
//
// Memory: the members declared here, and the free operator+ below, throw
// std::bad_alloc when memory runs out; they never hand out ICU's bogus string
// for a shortage. The number texts have the limits stated with them: ICU's
// number code can end the process. The other members inherited from
// UnicodeString keep ICU's behaviour (a string that cannot grow turns bogus).
class ZORV_EXPORT ZELUNUString : public icu::UnicodeString {
public:
    ZELUNUString() = default;
    ZELUNUString(char const* narrow);
    ZELUNUString(std::string const& narrow);
    // Bytes in a named encoding ("utf-8", "ISO-8859-1", ...); a length of -1
    // takes the bytes up to the first NUL. An encoding that ICU does not
    // know gives the bogus string.
    ZELUNUString(char const* bytes, int32_t length, char const* encoding);
    ZELUNUString(ZELUNArray<char> const& bytes, char const* encoding);
    ZELUNUString(icu::UnicodeString const& other);
    ZELUNUString(ZELUNUString const& other);
    ZELUNUString(ZELUNUString&& other) noexcept : icu::UnicodeString(std::move(other)) {}
    ~ZELUNUString() override;

    ZELUNUString& operator=(ZELUNUString const& other);
    ZELUNUString& operator=(ZELUNUString&& other) noexcept;
    ZELUNUString& operator=(char const* narrow);

    // Appends a text or one UTF-16 unit.
    using icu::UnicodeString::append;
    ZELUNUString& append(icu::UnicodeString const& text);
    ZELUNUString& append(char16_t unit);
    // Replaces the whole text by one UTF-16 unit.
    using icu::UnicodeString::setTo;
    ZELUNUString& setTo(char16_t unit);
    // `target` becomes the units [start, start + length) (clipped to the text).
    using icu::UnicodeString::extract;
    void extract(int32_t start, int32_t length, ZELUNUString& target) const;

    static ZELUNUString fromUtf8(char const* bytes, std::size_t length);
    static ZELUNUString fromUtf8(std::string const& bytes) { return fromUtf8(bytes.data(), bytes.size()); }

    // UTF-8 text (no terminator beyond std::string's own).
    std::string toUtf8() const;
    // ISO-8859-1 text; units above U+00FF become '?'.
    std::string toNarrow() const;
    // True when every unit has a narrow (ISO-8859-1) form.
    bool isNarrow() const;
    // NUL-terminated narrow text, valid until the string changes or dies.
    char const* c_str() const;
    // NUL-terminated UTF-8 text, valid until the string changes or dies.
    char const* utf_8() const;

    // Number texts. Patterns are ICU decimal patterns applied with fixed
    // symbols: '.' as decimal point, no grouping, "NaN" for every NaN, "∞" and
    // "-∞" for the infinities, whatever the process or ICU default locale.
    // The flag is accepted for interface compatibility and has no effect here.
    // Statuses are the library's: 0, kErrNumberToTextFailed (pattern or
    // formatting failure) or kErrTextNotNumber (parse failure); a shortage
    // of memory that ICU reports or the library sees throws std::bad_alloc
    // instead.
    //
    // Threads: formatting goes through one ICU number formatter per pattern,
    // made once for the process and shared read-only (ICU documents these as
    // immutable and thread-safe); parsing through an ICU decimal format of
    // the calling thread's own. Each thread keeps what it uses for the four
    // patterns it used last, and takes no lock for them; its first
    // formatting with another pattern takes a process-wide mutex once, to
    // find or make that pattern's formatter (the process keeps the four made
    // last).
    //
    // A thread's entries are kept under a pthread key that the library makes
    // at the process's first number text. While every pthread key of the
    // process is taken (PTHREAD_KEYS_MAX, held by the host) and that key is
    // not made yet, both calls throw std::bad_alloc, the answer of a
    // shortage, though memory is there; a call once a key is free makes it,
    // and from then on it serves every thread.
    //
    // fork(): the formatters' mutex is taken by fork() (in handlers the
    // library registers with pthread_atfork; fork() waits while another
    // thread makes a formatter) and released in the parent and the child, so
    // a child never waits for it. A process that could not register those
    // handlers, and a child whose fork did not run them (glibc drops every
    // handler of a process when one registration fails for want of memory),
    // leave the mutex alone and make formatters of their own. ICU's own
    // locks get no such care: making a formatter or a parser takes them, and
    // in a child forked while another thread of the parent held one (inside
    // ICU: making a parser, a date format, an encoding's conversion, the
    // host's own ICU calls) that may wait for ever. Writing with a pattern
    // whose formatter the process or the calling thread keeps, and parsing
    // with one whose parser the thread keeps, take no lock of ICU's.
    //
    // What ICU 72 does when one of its allocations fails, beyond what the
    // library can see:
    // - ICU holds the decimal digits of a number in a block it allocates once
    //   there are more than 16 of them, and writes through the null block
    //   when that allocation fails: the process ends (SIGSEGV). This is
    //   formatPattern of a value of magnitude 10^16 or more, or of one whose
    //   shortest decimal form has 17 significant digits (0.1 + 0.2 =
    //   0.30000000000000004, and many doubles that are not short decimals),
    //   and parsePattern of a text whose number has more than 16 significant
    //   digits.
    // - ICU builds a format's parser on its first parse and compiles its
    //   formatter on its third formatting, and may write through a null
    //   pointer (SIGSEGV) when an allocation fails inside either. The library
    //   builds and tries a pattern's shared formatter when the process first
    //   formats with the pattern (again once four other patterns were made
    //   since), and a thread's parser when the thread first parses with the
    //   pattern (again once it used four others since).
    // - The process's first ICU format makes ICU's process-wide state (its
    //   locale table, the root locale's data). A failed allocation there may
    //   end the process (SIGSEGV), hang it (ICU waits on a lock it holds), or
    //   leave that state failed for good: every later build of a format then
    //   throws std::bad_alloc. A host that used ICU's locale data before has
    //   made that state already.
    // The library begins each of these builds only while a probe of memory
    // succeeds (blocks of a few sizes can be had), and throws std::bad_alloc
    // otherwise; the probe is a heuristic and cannot stop an allocation
    // failing once a build has begun.
    //
    // Replaces the text by the value formatted with `pattern`; on failure the
    // text is left as it was.
    long formatPattern(double value, ZELUNUString const& pattern, bool flag);
    // Parses a number written by `pattern` (an exponent is also read, and
    // numbers beyond the double range give infinity). A text longer than
    // 1100 units from the start of the parse is no number. With a null `pos` the
    // whole text must be the number; otherwise parsing starts at *pos, text may
    // follow the number and *pos is moved behind it. On failure returns 0.0,
    // sets kErrTextNotNumber and leaves *pos as it was; 0 on success.
    double parsePattern(ZELUNUString const& pattern, long& status, int* pos, bool flag) const;
    // Replaces the text by the value in decimal ASCII digits, '-' for negative
    // values; returns 0.
    long formatLong(int value, bool flag);
    // Parses an optional '+' or '-' and ASCII decimal digits, nothing before
    // them. With a null `pos` nothing may follow; otherwise parsing starts at
    // *pos and *pos is moved behind the digits. Values outside the int range
    // fail. On failure returns 0, sets kErrTextNotNumber and leaves *pos.
    int parseLong(long& status, int* pos, bool flag) const;

private:
    mutable std::string m_cache;
};

// The two texts one after the other.
ZORV_EXPORT ZELUNUString operator+(ZELUNUString const& a, ZELUNUString const& b);

namespace ZELUNPP_3_13_0 {
// Inserts the narrow (ISO-8859-1) text of the string.
ZORV_EXPORT std::ostream& operator<<(std::ostream& os, ZELUNUString const& s);
}  // namespace ZELUNPP_3_13_0
