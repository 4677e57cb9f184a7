#pragma once
// Structure checks of picture data before system code that trusts it sees it.
#include <cstdint>

// Every record of the metafile lies inside it, counts, offsets and object
// indexes included, and the chain ends with EMR_EOF at the end of the data.
bool EnhMetafileIsSound(const uint8_t* bytes, uint32_t length);
// The GIF's blocks chain inside the data, with at least one image inside its screen.
bool GifIsSound(const uint8_t* bytes, int length);
