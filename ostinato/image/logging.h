// Logging at INFO without formatting messages that nobody will see, and cheaply when they
// are seen.
//
// Abseil's LOG(INFO) builds every message, streaming each value into its buffer, and
// drops it only at the end when INFO is below the minimum log level (--minloglevel=1 or
// more). OSTINATO_INFO evaluates nothing of the message in that case:
//
//   OSTINATO_INFO << "Found note " << note;
//   OSTINATO_INFO_IF(!quiet) << "Reading the sequence in slot " << slot;
//
// A logged line is LOG(INFO)'s, the same text with the same prefix on standard error, but
// when the tool has turned the direct path on (set_direct_info_lines in info_line.h) it is
// formatted and written without Abseil's machinery, at a fraction of the cost.
#ifndef OSTINATO_IMAGE_LOGGING_H_
#define OSTINATO_IMAGE_LOGGING_H_

#include "absl/log/globals.h"
#include "absl/log/log.h"
#include "ostinato/image/info_line.h"

namespace ostinato {

// Whether an INFO message would be logged: INFO is at or above the minimum log level.
inline bool info_logged() { return absl::MinLogLevel() <= absl::LogSeverityAtLeast::kInfo; }

}  // namespace ostinato

// An INFO line, streamed into as LOG(INFO) is; nothing of it is evaluated unless the line
// goes somewhere.
#define OSTINATO_INFO OSTINATO_INFO_IF(true)

// An INFO line when condition holds; neither the message nor, when INFO lines go nowhere,
// the condition is evaluated otherwise.
#define OSTINATO_INFO_IF(condition)                                                       \
  !(::ostinato::logging_internal::info_wanted() && (condition))                           \
      ? (void)0                                                                           \
      : ::ostinato::logging_internal::Voidify() &&                                        \
            ::ostinato::logging_internal::InfoLine(                                       \
                __FILE__,                                                                 \
                &__FILE__[std::integral_constant<                                         \
                    size_t, ::ostinato::logging_internal::basename_offset(__FILE__)>::value], \
                __LINE__)

#endif  // OSTINATO_IMAGE_LOGGING_H_
