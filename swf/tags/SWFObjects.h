// Chief header of the tag objects.
#pragma once

#include "swf/tags/ActionTags.h"
#include "swf/tags/BitmapTags.h"
#include "swf/tags/ControlTags.h"
#include "swf/tags/DisplayListTags.h"
#include "swf/tags/FontTags.h"
#include "swf/tags/MD5Crypt.h"
#include "swf/tags/MorphShapeTags.h"
#include "swf/tags/SWFObject.h"
#include "swf/tags/ShapeTags.h"
#include "swf/tags/SoundTags.h"
#include "swf/tags/SpriteButtonTags.h"
#include "swf/tags/TagTable.h"
#include "swf/tags/TextTags.h"
#include "swf/tags/VideoTags.h"
