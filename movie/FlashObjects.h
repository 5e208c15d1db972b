// Chief header of the builder objects: the movie and everything a program adds to it.
#pragma once

#include "movie/FlashImage.h"
#include "movie/FlashMovie.h"
#include "movie/FlashObject.h"
