#pragma once

// The plain records shared by the library and its callers.
#include "SWFGeometry.h"
#include "SWFShapeRecords.h"
#include "SWFTagData.h"
#include "SWFWaveHeader.h"
