// Chief header of the SWF core: bit engine, records, container and tag framing.
#pragma once

#include "swf/core/BitsEngine.h"
#include "swf/core/SWFErrors.h"
#include "swf/core/SWFRecords.h"
#include "swf/core/SWFStream.h"
