#include "zorvsupport/types/BandTypeFormatter.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/timezone.h>

#include "zorvsupport/StatusCodes.h"
#include "zorvsupport/platform/ForkLocks.h"
#include "zorvsupport/platform/MemoryProbe.h"
#include "zorvsupport/platform/ThreadSlot.h"
#include "zorvsupport/platform/ZELUNUString.h"
#include "zorvsupport/platform/ZELUNUnit.h"
#include "zorvsupport/types/StringTable.h"

namespace ZORV_3_13_0_ {
namespace DataSet {

namespace {

// One shared ICU format and the calendar that the threads' calendars are
// cloned from. The format is made once and only read afterwards (its const
// calls, which ICU allows on several threads at once); a calendar changes
// whenever it is set, so each thread writes through one of its own. All
// members are constant-initialised, so the slots are usable whenever a
// formatter first runs; the formats are deleted when the library is
// unloaded. A mutex rather than std::call_once: a creation that throws must
// leave the slot free for the next attempt, and the standard library's
// call_once hangs every later call after an exception. The mutex is taken
// only until the slot is filled; fork() takes it too (ForkLocks), so a
// child finds it free and no slot half filled.
struct DateFormatSlot {
    std::mutex mutex;
    std::atomic<icu::DateFormat const*> made{nullptr};
    std::unique_ptr<icu::DateFormat> format;
    std::unique_ptr<icu::Calendar> calendar;
};

enum class DateKind { kDate, kTime, kDateTime };
constexpr int kDateKinds = 3;

DateFormatSlot gSlots[kDateKinds];

DateFormatSlot& slotOf(DateKind kind)
{
    return gSlots[static_cast<int>(kind)];
}

// The slots' mutexes, for fork(); no thread ever holds two of them.
struct DateSlotLocks {
    static void lock()
    {
        for (DateFormatSlot& slot : gSlots) slot.mutex.lock();
    }
    static void unlock()
    {
        for (DateFormatSlot& slot : gSlots) slot.mutex.unlock();
    }
};

// Medium style in ICU's default locale.
std::unique_ptr<icu::DateFormat> makeDateFormat(DateKind kind)
{
    icu::Locale const& locale = icu::Locale::getDefault();
    std::unique_ptr<icu::DateFormat> format;
    switch (kind) {
    case DateKind::kDate: format.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, locale)); break;
    case DateKind::kTime: format.reset(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, locale)); break;
    case DateKind::kDateTime:
        format.reset(
            icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kMedium, locale));
        break;
    }
    if (!format) throw std::bad_alloc();
    return format;
}

// GMT as a zone of its own (ICU's setTimeZone would keep the local zone,
// silently, when its copy fails): a fixed zero offset without daylight
// saving, made without ICU's shared zones.
icu::TimeZone* gmt()
{
    icu::TimeZone* zone = new icu::SimpleTimeZone(0, icu::UnicodeString(u"GMT"));
    // ICU's operator new returns null instead of throwing.
    if (!zone) throw std::bad_alloc();
    return zone;
}

// `date` written by `format` through `calendar` into `out`; throws
// std::bad_alloc for a shortage ICU reports or a text that could not grow.
void writeDate(icu::DateFormat const& format, icu::Calendar& calendar, double date, icu::UnicodeString& out)
{
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(date, status);
    if (U_SUCCESS(status)) format.format(calendar, out, nullptr, status);
    if (status == U_MEMORY_ALLOCATION_ERROR || out.isBogus()) throw std::bad_alloc();
}

// Fills a slot: the format of a kind, written in GMT, and a calendar of the
// same type in GMT. ICU answers a shortage while it makes a format quietly,
// with a format of its fallback pattern; and it compiles the number
// formatters of a format's fields on their third use, keeping a half-built
// one when memory fails there. So the format is begun only while a probe of
// memory succeeds, taken only when two creations in a row agree, and tried
// on four dates, which must agree, before it is kept; the probe must still
// succeed after all of it. These are heuristics (BandTypeFormatter.h).
void fill(DateFormatSlot& slot, DateKind kind)
{
    constexpr int kAttempts = 4;
    if (!ZELUNMemory::available()) throw std::bad_alloc();
    std::unique_ptr<icu::DateFormat> format = makeDateFormat(kind);
    for (int i = 0;; ++i) {
        if (i == kAttempts) throw std::bad_alloc();
        std::unique_ptr<icu::DateFormat> again = makeDateFormat(kind);
        if (!ZELUNMemory::available()) throw std::bad_alloc();
        if (*again == *format) break;
        format = std::move(again);
    }
    format->adoptTimeZone(gmt());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(gmt(), icu::Locale::getDefault(), status));
    // A calendar of another type than the format's would be cloned for
    // every date.
    if (!calendar || U_FAILURE(status) || std::strcmp(calendar->getType(), format->getCalendar()->getType()) != 0)
        throw std::bad_alloc();
    icu::UnicodeString first;
    for (int i = 0; i < kAttempts; ++i) {
        icu::UnicodeString text;
        writeDate(*format, *calendar, 0.0, text);
        if (text.isEmpty() || (i > 0 && text != first)) throw std::bad_alloc();
        if (i == 0) first = text;
    }
    if (!ZELUNMemory::available()) throw std::bad_alloc();
    slot.format = std::move(format);
    slot.calendar = std::move(calendar);
}

// What one thread keeps: the calendars it writes dates through, one for
// each kind, and formats of its own where the shared slots' lock may not be
// taken.
struct ThreadCalendars {
    std::unique_ptr<icu::Calendar> calendars[kDateKinds];
    DateFormatSlot own[kDateKinds];
};

ZELUNThread::ThreadSlot<ThreadCalendars>& threadCalendars()
{
    static ZELUNThread::ThreadSlot<ThreadCalendars> slot;
    return slot;
}

// The shared format of a kind, made on its first use. Where the slots' lock
// may not be taken (ForkLocks: a child made without the fork handlers, or a
// process that could not register them) and the slot is not filled yet,
// the calling thread's own format of the kind.
icu::DateFormat const& sharedDateFormat(DateKind kind)
{
    DateFormatSlot& slot = slotOf(kind);
    if (icu::DateFormat const* made = slot.made.load(std::memory_order_acquire)) return *made;
    if (!ZELUNFork::ForkLocks<DateSlotLocks>::usable()) {
        ThreadCalendars* own = threadCalendars().get();
        if (!own) throw std::bad_alloc();
        DateFormatSlot& mine = own->own[static_cast<int>(kind)];
        if (!mine.format) fill(mine, kind);
        return *mine.format;
    }
    std::lock_guard<std::mutex> lock(slot.mutex);
    if (!slot.format) {
        fill(slot, kind);
        slot.made.store(slot.format.get(), std::memory_order_release);
    }
    return *slot.format;
}

// The calling thread's calendar for a filled slot: a clone of the slot's,
// made on the thread's first date of that kind.
icu::Calendar& threadCalendar(DateKind kind)
{
    ThreadCalendars* calendars = threadCalendars().get();
    if (!calendars) throw std::bad_alloc();
    std::unique_ptr<icu::Calendar>& calendar = calendars->calendars[static_cast<int>(kind)];
    if (!calendar) {
        std::unique_ptr<icu::Calendar> copy(slotOf(kind).calendar->clone());
        if (!copy) throw std::bad_alloc();
        // ICU's copy loses its zone, silently, when the zone's copy fails;
        // the copy gets a zone of its own either way.
        copy->adoptTimeZone(gmt());
        calendar = std::move(copy);
    }
    return *calendar;
}

// The text of `date`, appended to `text`: written once. A format of the
// library's slots writes through the thread's calendar; one of a derived
// formatter's own through ICU's const format call, which clones the
// format's calendar.
void appendDate(icu::DateFormat const& format, double date, ZELUNUString& text)
{
    icu::UnicodeString out;
    bool ours = false;
    for (int k = 0; k < kDateKinds && !ours; ++k) {
        if (gSlots[k].made.load(std::memory_order_acquire) != &format) continue;
        writeDate(format, threadCalendar(static_cast<DateKind>(k)), date, out);
        ours = true;
    }
    if (!ours) {
        UErrorCode status = U_ZERO_ERROR;
        format.format(date, out, nullptr, status);
        if (status == U_MEMORY_ALLOCATION_ERROR || out.isBogus()) throw std::bad_alloc();
    }
    if (text.isEmpty())
        static_cast<icu::UnicodeString&>(text) = std::move(out);
    else
        text.append(out);
}

ZELUNUString const& notAvailableText()
{
    static ZELUNUString const text("N/A");
    return text;
}

}  // namespace

BandTypeFormatter::BandTypeFormatter(BandType const& bandType, ZELUNUnit const* displayUnit, int precision,
                                     double scale)
    : m_bandType(bandType), m_displayUnit(displayUnit), m_scale(scale)
{
    ZELUNDoubleFormat format = getDoubleFormat();
    format.setPrecision(static_cast<unsigned>(precision));
    setDoubleFormat(format);
}

BandTypeFormatter::~BandTypeFormatter() = default;

long BandTypeFormatter::toString(ConstVariantRef value, ZELUNUString& text) const
{
    text.remove();
    DataType const& type = value.getDataType();
    if (!(type == m_bandType.getDataType())) return kErrFormatTypeMismatch;
    if (!value.valid() || value == m_bandType.getNoDataValue()) {
        text = notAvailableText();
        return kSuccess;
    }
    switch (m_bandType.getCategory()) {
    case BandType::kString: {
        unsigned const length = m_bandType.getDataType().getLength();
        unsigned short const* units = value.getTypedPtr(TTupleDataType<TDataType<DataType::kUInt16>>(length));
        if (units == nullptr) return kErrNotFormattable;
        for (unsigned i = 0; i < length && units[i] != 0; ++i) text.append(static_cast<char16_t>(units[i]));
        return kSuccess;
    }
    case BandType::kStringTable: {
        // The table is shared, not part of the band type's value, so reading
        // it through a const band type is sound.
        StringTable* table = const_cast<BandType&>(m_bandType).getStringTable();
        if (table == nullptr) return kErrNoStringTable;
        unsigned short const* index = value.getTypedPtr<TDataType<DataType::kUInt16>>();
        if (index == nullptr) return kErrNotFormattable;
        return table->getString(*index, text);
    }
    case BandType::kDate:
    case BandType::kTime:
    case BandType::kDateTime: {
        double const* date = value.getTypedPtr<TDataType<DataType::kFloat64>>();
        if (date == nullptr) return kErrNotFormattable;
        appendDate(getOrCreateDateFormat(), *date, text);
        return kSuccess;
    }
    default:
        return Formatter::toString(value, text);
    }
}

icu::DateFormat const& BandTypeFormatter::getOrCreateDateFormat() const
{
    switch (m_bandType.getCategory()) {
    case BandType::kDate: return sharedDateFormat(DateKind::kDate);
    case BandType::kTime: return sharedDateFormat(DateKind::kTime);
    default: return sharedDateFormat(DateKind::kDateTime);
    }
}

long BandTypeFormatter::scaleAndConvert(double& value) const
{
    value *= m_scale;
    if (m_displayUnit == nullptr) return kSuccess;
    ZELUNUnit const* bandUnit = ZELUNUnit::get(m_bandType.getUnitKey());
    if (bandUnit == nullptr) return kSuccess;
    long status = kSuccess;
    value = m_displayUnit->convert(value, bandUnit, status);
    return status;
}

long BandTypeFormatter::formatDouble(double value, ZELUNUString& text) const
{
    if (long st = scaleAndConvert(value)) return st;
    return Formatter::formatDouble(value, text);
}

long BandTypeFormatter::formatInt(long long value, ZELUNUString& text) const
{
    if (m_scale == 1.0 && m_displayUnit == nullptr) return Formatter::formatInt(value, text);
    double d = static_cast<double>(value);
    if (long st = scaleAndConvert(d)) return st;
    double const fraction = std::fabs(std::fmod(d, 1.0));
    double const tolerance = 0.5 / std::pow(10.0, static_cast<double>(getDoubleFormat().getPrecision()));
    if (tolerance < fraction) return Formatter::formatDouble(d, text);
    // Whole numbers in [-2^63, 2^63) truncate to the integer; everything
    // else, NaN and the infinities included, is out of range. Testing before
    // the cast keeps the conversion defined.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) {
        text.remove();
        return kErrFormatOverflow;
    }
    try {
        return Formatter::formatInt(static_cast<long long>(d), text);
    } catch (std::bad_alloc const&) {
        throw;
    } catch (...) {
        text.remove();
        return kErrFormatOverflow;
    }
}

long ConstVariantRef::getAsString(BandType const& bandType, ZELUNUString& text) const
{
    BandTypeFormatter const formatter(bandType, nullptr, 2, 1.0);
    return formatter.toString(*this, text);
}

}  // namespace DataSet
}  // namespace ZORV_3_13_0_
