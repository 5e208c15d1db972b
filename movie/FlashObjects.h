// Chief header of the builder objects: the movie and everything a program adds to it.
#pragma once

#include "movie/FlashExternalMovie.h"
#include "movie/FlashFont.h"
#include "movie/FlashImage.h"
#include "movie/FlashMorphShape.h"
#include "movie/FlashMovie.h"
#include "movie/FlashObject.h"
#include "movie/FlashPlaceObject.h"
#include "movie/FlashShape.h"
#include "movie/FlashSprite.h"
#include "movie/FlashText.h"
#include "movie/FlashVisualObject.h"
