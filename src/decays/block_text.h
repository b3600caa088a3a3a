// Decay histograms as "*BLOCK n" ... "*END" text: one curve per block, one
// count per line, no time axis.
#pragma once

#include <string>
#include <string_view>

#include "decays/decay_curve.h"

namespace morlan {

// Lines end at LF (a CR before it is dropped); "*BLOCK" and "*END" are
// matched without regard to case, blanks around them allowed. Lines outside
// blocks are skipped (a header); inside a block every non-blank line is one
// count. The curve of "*BLOCK n" is named FILE:n.
//
// Refused (naming the file and line): no block; a block without counts;
// a line in a block that is not one number; a negative or non-finite count;
// a "*BLOCK" inside a block or a file ending inside one ("*END" expected).
DecayRead ReadBlockText(std::string_view bytes, const std::string& file);

// True when some line of `bytes` starts with "*BLOCK".
bool LooksLikeBlockText(std::string_view bytes);

}  // namespace morlan
