#pragma once

#include <unicode/datefmt.h>

#include "zorvsupport/Export.h"
#include "zorvsupport/types/BandType.h"
#include "zorvsupport/types/Formatter.h"

class ZELUNUnit;
class ZELUNUString;

namespace ZORV_3_13_0_ {
namespace DataSet {

// The text a user sees for one value of a band: "N/A" for a missing or
// no-data value, the text of string bands, the string-table entry of index
// bands, dates and times through ICU date formats, and numbers scaled by a
// factor and converted into a display unit.
//
// Dates, times and date-times use three ICU formats shared by the whole
// process: medium style, ICU's default locale at their first use, GMT. Each
// is created once, on the first formatting that needs it (under a mutex, and
// tried again by the next formatting when it fails), and is only read
// afterwards, through ICU's const calls; each thread writes through calendars
// of its own. Formatters may be used on several threads at once without a
// lock. Each date is written once.
//
// A thread's calendars are kept under a pthread key that the library makes
// at the process's first date. While every pthread key of the process is
// taken (PTHREAD_KEYS_MAX, held by the host) and that key is not made yet,
// toString of a date throws std::bad_alloc, the answer of a shortage, though
// memory is there; a call once a key is free makes it. Numbers go through
// the double format and need no key.
//
// fork(): the formats' mutexes are taken by fork() (in handlers the library
// registers with pthread_atfork; fork() waits while another thread creates
// a format) and released in the parent and the child, so a child never
// waits for them. A process that could not register those handlers, and a
// child whose fork did not run them (glibc drops every handler of a process
// when one registration fails for want of memory), leave the mutexes alone
// and create a format not yet created for the calling thread alone. ICU's
// own locks get no such care: creating a format takes them, and in a child
// forked while another thread of the parent held one that may wait for ever
// (ZELUNUString.h).
//
// A shortage of memory that the library sees or ICU reports (a failing
// status, a text that could not grow) throws std::bad_alloc. What ICU 72 does
// without a sign when one of its allocations fails:
// - While it writes a date, ICU leaves out a number field (day, year, hour,
//   minute, second) whose number formatter fails, and reports success: the
//   text then lacks those digits ("Feb , 2009") and toString answers 0.
// - While it creates a format, ICU falls back to a default pattern when the
//   locale's medium pattern cannot be loaded, and it compiles the number
//   formatters of the fields on their third use, keeping a half-built one
//   when memory fails there. So a format is begun only while a probe of
//   memory succeeds, kept only when two creations in a row agree, and tried
//   on four dates (which must agree) before it is used; the probe must
//   succeed again after. These are heuristics: a failure they miss leaves
//   the fallback pattern, or a format that may end the process (SIGSEGV)
//   when it writes, for the rest of the process.
// - The process's first ICU format makes ICU's process-wide state, where a
//   failed allocation may end or hang the process (ZELUNUString.h).
class ZORV_EXPORT BandTypeFormatter : public Formatter {
public:
    // `displayUnit` may be null and is not owned: it must outlive the
    // formatter. `precision` is that of the held double format (taken as
    // unsigned, then clamped by the format); `scale` multiplies every number.
    BandTypeFormatter(BandType const& bandType, ZELUNUnit const* displayUnit, int precision, double scale);
    ~BandTypeFormatter() override;

    // In this order: `text` is cleared; a value of another DataType than the
    // band type gives kErrFormatTypeMismatch; a view without a value, and a
    // value equal to the no-data value, give "N/A"; then by category:
    // string bands (uint16 tuple, up to the first 0 unit), string-table bands
    // (kErrNoStringTable without a table, else the table's entry and status),
    // date, time and date-time bands (float64 milliseconds since 1970 UTC);
    // a data type that does not fit the category gives kErrNotFormattable.
    // Every other category is formatted by Formatter::toString with this
    // class's number conversions.
    long toString(ConstVariantRef value, ZELUNUString& text) const override;

protected:
    // value * scale, converted from the band's unit into the display unit
    // when both are known, written by the double format.
    long formatDouble(double value, ZELUNUString& text) const override;
    // Plain decimal text without scale and unit. Otherwise scaled and
    // converted like formatDouble; a result within 0.5 * 10^-precision of a
    // whole number prints as that integer (kErrFormatOverflow, text empty,
    // when it lies outside the 64-bit range or is NaN), any other through the
    // double format.
    long formatInt(long long value, ZELUNUString& text) const override;
    // The shared format for the band type's category: the date format for
    // kDate, the time format for kTime, the date-time format otherwise. A
    // format an override returns instead is written through its own
    // calendar by ICU's const format call, on every thread that formats, and
    // must stay unchanged while formatters use it.
    virtual icu::DateFormat const& getOrCreateDateFormat() const;

private:
    long scaleAndConvert(double& value) const;

    BandType m_bandType;
    ZELUNUnit const* m_displayUnit;
    double m_scale;
};

}  // namespace DataSet
}  // namespace ZORV_3_13_0_
