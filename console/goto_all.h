#pragma once

#include "console/console_context.h"

namespace orvanta {

// The Goto button of the Control, Step and Browse pages: every connected unit waiting in
// Goto Ready is sent Goto, each with "Tarlo %d sent Goto"; other units are passed over.
void GotoAll(ConsoleContext& context);

}  // namespace orvanta
