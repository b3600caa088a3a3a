// Decay histograms as delimited text, the export of most TCSPC programs.
#pragma once

#include <string>
#include <string_view>

#include "decays/decay_curve.h"

namespace morlan {

// Reads the count columns of `bytes`; `file` names the curves (FILE:COLUMN)
// and the refusals.
//
// Lines end at LF (a CR before it is dropped). A data line is one whose
// fields are all decimal numbers; blank lines, and lines before the first
// data line, are skipped, the last of those (a leading "#", "%" or "//"
// removed) is the header when it has one name per column. After the first
// data line, only blank lines and lines starting with "#", "%" or "//" may
// stand between data lines. Fields are separated by tabs, or semicolons
// (with a decimal comma allowed), or commas, or runs of blanks: the first
// of these that splits the first data line into numbers holds for the file.
// A trailing empty field is ignored.
//
// The first column is a time axis when the header names it as one ("time",
// "t", or a unit): its unit is the header's ns, ps, µs (or us) or s, ns when
// it names none. It is a channel index, and dropped, when the header calls
// it "channel", "chn", "ch", "bin" or "index". Without a header it is time
// in ns when it rises in equal steps other than the channel numbers
// 0, 1, 2 ... or 1, 2, 3 ... (those are an index, dropped). A time axis must
// rise in equal steps (within 5 % of a step); its step is the channel width.
// Every other column is a curve, named by its header field, or by its
// 1-based column number in the file when there is no header.
//
// Refused (naming the file and line): no data line; a data line with another
// number of fields than the first, or a field that is not a number; a
// negative or non-finite count; a time axis that does not rise evenly; no
// count column.
DecayRead ReadDelimitedText(std::string_view bytes, const std::string& file);

}  // namespace morlan
