#pragma once

namespace orvanta {

// A frame, pause or length truncated toward zero, as the texts and the slider show it. Values
// beyond the int range saturate and NaN gives 0, where a plain cast would be undefined: frames
// and move ranges come from unit replies and operator input.
int TruncateToInt(double value);

}  // namespace orvanta
