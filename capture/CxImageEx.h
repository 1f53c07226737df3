// The image-format layer of the capture side: its names (CxImageEx and the format classes,
// GetImageTypeFromName, GetImageTypeFromContent, GetImageTypeOfFile) are the raster kit's
// one probe, which the framework's dialog pictures use as well.
#pragma once

#include "platform/cximage/CxImageEx.h"
