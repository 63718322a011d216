// The text layer of the CBOE, Google and Pifin replies: how each reply is cut into lines and
// each line into fields. Lines and fields are views into the reply; nothing is converted here,
// so one pass over the reply splits it whole.
#pragma once

#include <string_view>
#include <vector>

namespace cvdl::web {

// CBOE: the reply up to its last CR LF (that CR LF and what follows it dropped; a reply without
// CR LF stays whole), split at CR LF.
std::vector<std::string_view> CboeLines(std::string_view reply);

// Google: the reply without a leading UTF-8 byte-order mark and without one final LF (or
// CR LF), where they are present, split at LF. A CR before an inner LF stays in its line.
std::vector<std::string_view> GoogleLines(std::string_view reply);
// Whether "Date,Open," (any letter case) stands within the first 30 characters.
bool HasGoogleHeader(std::string_view reply);

// Pifin: the reply without the line ends (CR and LF) at its end, split at LF. An empty reply
// is one empty line.
std::vector<std::string_view> PifinLines(std::string_view reply);
// Whether the line starts with "Date", TAB, "Open" (exact case).
bool HasPifinHeader(std::string_view first_line);

// The fields of a line split at every `separator`; an empty line has none.
void SplitFields(std::string_view line, char separator, std::vector<std::string_view>& fields);
// The same split at every comma and every TAB (Google replaces its commas by TABs).
void SplitCommasAndTabs(std::string_view line, std::vector<std::string_view>& fields);

}  // namespace cvdl::web
