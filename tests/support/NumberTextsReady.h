#pragma once

// Number texts made once with memory on the calling thread before a
// shortage sweep: ICU's process-wide state, the pattern's shared formatter
// and the thread's parser. ICU can end the process when an allocation fails
// while it makes these (ZELUNUString.h), so a sweep that must survive every
// failure begins after them.

#include <gtest/gtest.h>

#include "zorvsupport/StatusCodes.h"
#include "zorvsupport/platform/ZELUNUString.h"

namespace zorvtest {

// The real-number pattern of the text forms.
inline char const* const kRealPattern = "##############0.0################";

inline void numberTextsReady(ZELUNUString const& pattern = ZELUNUString(kRealPattern))
{
    ZELUNUString text;
    ASSERT_EQ(text.formatPattern(1.5, pattern, false), ZORV_3_13_0_::DataSet::kSuccess);
    long status = -1;
    text.parsePattern(pattern, status, nullptr, false);
    ASSERT_EQ(status, ZORV_3_13_0_::DataSet::kSuccess);
}

}  // namespace zorvtest
